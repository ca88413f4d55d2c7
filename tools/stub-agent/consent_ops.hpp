#pragma once
// The operations the app sends after a native question (and the context it reads for
// one): folders, local tool servers, the canvas's network grant, settings, sign-in and
// voice enrolment. Each answers the usual way of a small, healthy agent; a test that
// needs another answer scripts it with `reply`, which always comes first.
#include <filesystem>

#include "handlers.hpp"

namespace stub_agent::consent {

// The operations, to be merged into the agent's table.
const std::map<std::string, Handler, std::less<>>& handlers();

// The account as a new computer has it: signed out until a sign-in is accepted, and the
// Ovra address from the state directory's "config.json" (what the setup wrote).
void start_signed_out(std::filesystem::path state_dir);
bool signed_in();

}  // namespace stub_agent::consent
