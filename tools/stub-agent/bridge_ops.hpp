#pragma once
// The bridged HTTP and WebSocket operations of the stand-in agent: it performs each
// "ovra.http" against one upstream server for real and streams the body back as
// "ovra.http.chunk" events ending with "ovra.http.end", and relays "ovra.ws.*" to a
// WebSocket on the same server. Calls that change teams need confirmation, as they do
// with the real agent. Single-threaded, on the agent's io_context.
#include "handlers.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace stub_agent::bridge {

struct Upstream {
    std::string host;
    std::uint16_t port = 0;
};

// "http://HOST:PORT" with nothing after the port but an optional "/".
std::optional<Upstream> parse_upstream(std::string_view url);

// Where bridged calls go; without one they are refused.
void set_upstream(Upstream upstream);

// The largest body staged with "ovra.http.body"; more is refused as too large.
constexpr std::size_t MAX_STAGED = 256u << 20;

// The body of a response travels in events of at most this many bytes before Base64.
constexpr std::size_t CHUNK = 512u << 10;

// The operations, to be merged into the agent's table.
const std::map<std::string, Handler, std::less<>>& handlers();

}  // namespace stub_agent::bridge
