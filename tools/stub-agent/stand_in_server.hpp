#pragma once
// In demo mode without --upstream, the stand-in agent starts the stand-in Ovra server
// (ui/tools/ovra-server) as its child and sends bridged calls there, so the window talks
// to the same server the front end's tests use.
#include <cstdint>
#include <optional>

namespace stub_agent::demo {

// Starts the server and waits for it to say where it listens; its port, or nothing when it
// could not start (the reason is printed). The server ends with this process: it holds
// the other end of a pipe on its standard input.
std::optional<std::uint16_t> start_stand_in_server();

}  // namespace stub_agent::demo
