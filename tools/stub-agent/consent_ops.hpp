#pragma once
// The operations the app sends after a native question (and the context it reads for
// one): folders, local tool servers, the canvas's network grant, settings, sign-in and
// voice enrolment. Each answers the usual way of a small, healthy agent; a test that
// needs another answer scripts it with `reply`, which always comes first.
#include "handlers.hpp"

namespace stub_agent::consent {

// The operations, to be merged into the agent's table.
const std::map<std::string, Handler, std::less<>>& handlers();

}  // namespace stub_agent::consent
