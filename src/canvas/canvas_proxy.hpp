#pragma once
// The loopback HTTP proxy that carries every network connection of the main window's web
// view. It lets a connection out only while the canvas page armed last is still the page
// on the canvas and that page's granted request names the target, connects only to
// addresses of the class the grant allows, and cuts every connection within half a second
// once the page on the canvas changes. Anything else is refused with a fixed reply.
//
// Runs entirely on the shared async runtime: one task accepts, one task per connection
// (each on its own strand). No GTK, no configuration, no diagnostics.
#include "base/artifact.hpp"
#include "canvas/canvas_head.hpp"
#include "canvas/canvas_policy.hpp"
#include "base/json.hpp"
#include "base/runtime.hpp"

#include <asio.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace canvas_proxy {

// Returns the artifact currently on the canvas (shared, not copied), or none. Called from
// any runtime thread, so it must be thread-safe (the app passes `EdgeClient::artifact`).
using ArtifactSource = std::function<Artifact()>;

// Socket addresses for a host name; empty when it does not resolve. Must not block the
// runtime's threads. Address literals never reach it.
using Resolver = std::function<asio::awaitable<std::vector<asio::ip::tcp::endpoint>>(std::string host, std::uint16_t port)>;

struct ProxyOptions {
    std::chrono::milliseconds head_read_timeout{10'000};  // per read while the head arrives
    std::chrono::milliseconds connect_timeout{15'000};
    std::chrono::milliseconds watch_interval{500};
    std::chrono::milliseconds accept_retry{100};
    // After a fixed reply or a finished response, how long the client may take to close
    // its side before the socket is dropped (see `finish` in the source).
    std::chrono::milliseconds linger{1'000};
    Resolver resolver;  // empty: the system resolver
};

// The only bytes the proxy itself ever writes to a client.
inline constexpr std::string_view REFUSED = "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
inline constexpr std::string_view LENGTH_REQUIRED =
    "HTTP/1.1 411 Length Required\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
inline constexpr std::string_view BAD_GATEWAY = "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
inline constexpr std::string_view TUNNEL_OPEN = "HTTP/1.1 200 Connection Established\r\n\r\n";

// Longest head buffer without the end of the head before the client is dropped.
inline constexpr std::size_t max_head_bytes = 16'385;

// True once the accept loop runs; never reset. The canvas scheme serves no page before.
extern std::atomic<bool> PROXY_RUNNING;

// A write to a peer that has gone away must end that connection, not the process.
// The app calls this once at start; calling it again is harmless.
void ignore_sigpipe();

// Everything a connection needs, shared by all connections of one proxy.
struct Proxy {
    ArtifactSource current_artifact;
    ProxyOptions options;
};

// Binds 127.0.0.1:0, starts the accept loop on `executor` and returns the port; none
// when the listener could not be set up.
std::optional<std::uint16_t> start_canvas_proxy(asio::any_io_executor executor, ArtifactSource current_artifact,
                                                ProxyOptions options = {});
std::optional<std::uint16_t> start_canvas_proxy(Runtime& runtime, ArtifactSource current_artifact,
                                                ProxyOptions options = {});

// The accept loop; never ends.
asio::awaitable<void> serve(asio::ip::tcp::acceptor listener, std::shared_ptr<const Proxy> proxy);

// One client connection from its first byte to its close. Never throws.
asio::awaitable<void> handle(asio::ip::tcp::socket client, std::shared_ptr<const Proxy> proxy);

struct Head {
    std::string text;        // up to and including the first empty line, as valid UTF-8
    std::string early_body;  // bytes that arrived after it, unchanged
};

// Reads until the end of the head; none when the client stalls, closes, fails or sends
// too much without ending its head.
asio::awaitable<std::optional<Head>> read_head(asio::ip::tcp::socket& client, std::chrono::milliseconds per_read);

struct Vetted {
    std::optional<asio::ip::tcp::socket> upstream;  // connected, when vetting succeeded
    std::string_view reply;                          // otherwise REFUSED or BAD_GATEWAY
};

// Resolves the target, picks an address of the class `decision` allows and connects.
asio::awaitable<Vetted> vetted(const Proxy& proxy, const ProxyTarget& target, GrantDecision decision);

// The system resolver, on Asio's own resolver thread.
asio::awaitable<std::vector<asio::ip::tcp::endpoint>> system_resolve(std::string host, std::uint16_t port);

}  // namespace canvas_proxy
