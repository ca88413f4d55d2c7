#pragma once
// The server the stand-in agent reaches in demo mode when no --upstream is given, so the
// window shows a bridged request and socket working: "/api/health" answers JSON, and
// "/api/ws/echo" is a WebSocket that sends every message back.
#include <asio.hpp>

#include <cstdint>
#include <optional>

namespace stub_agent::demo {

// Listens on 127.0.0.1 at a free port; the port, or nothing when it cannot listen.
std::optional<std::uint16_t> start_upstream(asio::io_context& io);

}  // namespace stub_agent::demo
