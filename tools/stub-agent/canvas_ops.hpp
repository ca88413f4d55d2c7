#pragma once
// The stand-in agent's canvas files: "canvas.file" answers pieces of real files, so a
// test lays out a page on disk and the app reads it as it would from the agent.
//
// Files live in the directory named by OVRA_STUB_CANVAS_DIR, one folder per artifact id:
// DIR/<artifact_id>/<path>. A file "<path>.reply.json" beside one holds a JSON object
// whose members replace those of every reply for that file (a failure, an odd content
// type, a wrong size), so a test can script one file without touching the others.
#include "handlers.hpp"

namespace stub_agent::canvas {

// The operations, to be merged into the agent's table.
const std::map<std::string, Handler, std::less<>>& handlers();

}  // namespace stub_agent::canvas
