#pragma once
// Request heads as the loopback proxy receives them from the web view: either a CONNECT
// tunnel request or a request whose target is an absolute "http://" URL. These are the
// text functions the proxy applies to a head before it decides anything: what the
// request wants to reach, whether it is a WebSocket upgrade, and the head rewritten for
// the upstream server.
//
// Pure and thread-safe: no I/O, no shared state.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace canvas_proxy {

// What one request asks the proxy to reach.
struct ProxyTarget {
    std::string host;        // ASCII lower case, no brackets, no trailing dots
    std::uint16_t port = 0;  // never 0 once parse_head accepted the head
    bool tls = false;        // a CONNECT tunnel; the proxy never sees the HTTP inside
    std::string line;        // request line for upstream in origin form; empty for CONNECT

    friend bool operator==(const ProxyTarget&, const ProxyTarget&) = default;
};

// The target of a head, or none when the proxy must refuse the request.
std::optional<ProxyTarget> parse_head(std::string_view head);

// "host:port" or "[v6]:port" split into a canonical host and a port.
std::optional<std::pair<std::string, std::uint16_t>> split_authority(std::string_view authority);

// The host without brackets and trailing dots, lower-cased; none when nothing usable is left.
std::optional<std::string> canonical_host(std::string_view text);

// True when a header line asks for exactly "Upgrade: websocket".
bool is_upgrade(std::string_view head);

// The head to send upstream: `line`, then the client's header lines except the proxy's
// own (and, unless this is an upgrade, the connection headers), then the end of the head.
std::string forwarded(std::string_view head, std::string_view line, bool upgrade);

// `bytes` as UTF-8, each maximal invalid sequence replaced by U+FFFD, so that what the
// proxy forwards is always well-formed text.
std::string utf8_lossy(std::string_view bytes);

// ASCII white space trimmed from both ends; ASCII letters lower-cased.
std::string_view trim(std::string_view text);
std::string ascii_lower(std::string_view text);

// Plain decimal digits as an unsigned 64-bit number; nothing for an empty text, any other
// character (a sign included) or an overflow.
std::optional<std::uint64_t> parse_length(std::string_view text);

}  // namespace canvas_proxy
