#include "canvas/canvas_proxy.hpp"

#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <variant>
#include <vector>

namespace canvas_proxy {

using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;

std::atomic<bool> PROXY_RUNNING{false};

namespace {

constexpr auto use_tuple = asio::experimental::as_tuple(asio::use_awaitable);
constexpr std::size_t head_read_size = 2048;
constexpr std::size_t drain_buffer_size = 8192;
constexpr std::size_t relay_buffer_initial = 16 * 1024;
constexpr std::size_t relay_buffer_max = 512 * 1024;
constexpr std::size_t yield_every = 4 * 1024 * 1024;

Artifact current(const Proxy& proxy) {
    // The source belongs to the agent link; whatever goes wrong there means "no page".
    try {
        return proxy.current_artifact ? proxy.current_artifact() : nullptr;
    } catch (...) {
        return nullptr;
    }
}


struct BodyLength {
    std::optional<std::uint64_t> length;
    std::string_view reply;  // when there is no length
};

// Request bodies are forwarded only with a length the proxy can count; chunked bodies
// never, so the proxy always knows where the one request it forwards ends.
BodyLength body_length(std::string_view head) {
    std::optional<std::uint64_t> length;
    auto line_end = head.find("\r\n");
    auto rest = line_end == std::string_view::npos ? std::string_view() : head.substr(line_end + 2);
    while (!rest.empty()) {
        auto next = rest.find("\r\n");
        auto line = rest.substr(0, next);
        rest = next == std::string_view::npos ? std::string_view() : rest.substr(next + 2);
        auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        auto name = ascii_lower(trim(line.substr(0, colon)));
        if (name == "transfer-encoding") return {std::nullopt, LENGTH_REQUIRED};
        if (name == "content-length") {
            // Digits only: a sign or a space inside the number could be read differently by
            // the upstream server, and then the two would disagree on where the body ends.
            auto value = parse_length(trim(line.substr(colon + 1)));
            if (!value || (length && *length != *value)) return {std::nullopt, REFUSED};
            length = value;
        }
    }
    return {length.value_or(0), {}};
}

// Writes at once while the socket has room and waits only when it has none: each trip
// through the scheduler may hand the connection to another thread, which costs more
// than the write itself.
asio::awaitable<bool> write_all(tcp::socket& socket, std::string_view bytes) {
    asio::error_code error;
    socket.non_blocking(true, error);
    if (error) co_return false;
    while (!bytes.empty()) {
        auto written = socket.write_some(asio::buffer(bytes), error);
        if (error == asio::error::would_block || error == asio::error::try_again) {
            auto [waited] = co_await socket.async_wait(tcp::socket::wait_write, use_tuple);
            if (waited) co_return false;
            continue;
        }
        if (error == asio::error::interrupted) continue;
        if (error) co_return false;
        bytes.remove_prefix(written);
    }
    co_return true;
}

void close(tcp::socket& socket) {
    asio::error_code ignored;
    socket.close(ignored);
}

asio::awaitable<void> drain(tcp::socket& socket) {
    std::array<char, drain_buffer_size> buffer;
    for (;;) {
        auto [error, read] = co_await socket.async_read_some(asio::buffer(buffer), use_tuple);
        (void)read;
        if (error) co_return;
    }
}

// Ends a client connection after the proxy's last byte was written. Closing a socket
// that still holds unread input makes the kernel send a reset, and a reset can destroy
// the reply the client has not read yet; so the proxy sends its end, discards what the
// client still sends (none of it is ever forwarded) until the client closes, and drops
// the socket after `linger` at the latest.
asio::awaitable<void> finish(tcp::socket& client, std::chrono::milliseconds linger) {
    asio::error_code ignored;
    client.shutdown(tcp::socket::shutdown_send, ignored);
    asio::steady_timer timer(client.get_executor());
    timer.expires_after(linger);
    co_await (drain(client) || timer.async_wait(use_tuple));
    close(client);
}

asio::awaitable<void> answer(tcp::socket& client, std::string_view reply, const Proxy& proxy) {
    const bool written = co_await write_all(client, reply);
    if (written) co_await finish(client, proxy.options.linger);
    close(client);
}

// Finishes when the page on the canvas is no longer the one this connection was
// admitted for; that cuts the connection.
asio::awaitable<void> watch(const Proxy& proxy, const std::string& admitted) {
    asio::steady_timer timer(co_await asio::this_coro::executor);
    for (;;) {
        timer.expires_after(proxy.options.watch_interval);
        auto [error] = co_await timer.async_wait(use_tuple);
        if (error) co_return;
        if (signature(current(proxy)) != admitted) co_return;
    }
}

constexpr std::uint64_t unlimited = UINT64_MAX;

// How one copy from `from` to `to` ended.
enum class Flow {
    Ended,   // `from` ended its side
    Done,    // the byte limit was reached
    Failed,  // an error on either socket, or the copy was cancelled
};

// A socket taken out of the runtime's reactor while the relay moves its bytes, and put
// back when the relay is done with it. While registered, every segment that arrives and
// every acknowledgement wakes the reactor, which then hands itself to another thread,
// whether or not anything waits on the socket; on a busy transfer that churn, not the
// copying, held a relay well below a direct connection. The relay registers a socket
// only for as long as it has to wait on it (`wait_ready`).
class Unregistered {
public:
    explicit Unregistered(tcp::socket& socket) : socket_(socket) {
        asio::error_code error;
        auto local = socket.local_endpoint(error);
        if (error) return;
        protocol_ = local.protocol();
        auto fd = socket.release(error);
        if (error) return;
        fd_ = fd;
        auto flags = ::fcntl(fd_, F_GETFL);
        if (flags < 0 || ::fcntl(fd_, F_SETFL, flags | O_NONBLOCK) != 0) ::shutdown(fd_, SHUT_RDWR);
    }
    ~Unregistered() {
        if (fd_ < 0) return;
        asio::error_code error;
        socket_.assign(protocol_, fd_, error);
        if (error) ::close(fd_);
    }
    Unregistered(const Unregistered&) = delete;
    Unregistered& operator=(const Unregistered&) = delete;

    // -1 when the socket could not be taken out; the relay then ends.
    int fd() const { return fd_; }

private:
    tcp::socket& socket_;
    tcp protocol_ = tcp::v4();
    int fd_ = -1;
};

// Waits until `fd` can be read (or written), through a registration that lasts only as
// long as the wait. A copy of the descriptor is registered, so that both directions of a
// connection can wait on one socket at once. False when the wait failed or the relay was
// cancelled.
asio::awaitable<bool> wait_ready(int fd, bool for_write) {
    auto state = co_await asio::this_coro::cancellation_state;
    if (state.cancelled() != asio::cancellation_type::none) co_return false;
    int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) co_return false;
    asio::posix::stream_descriptor waiter(co_await asio::this_coro::executor);
    asio::error_code error;
    waiter.assign(copy, error);
    if (error) {
        ::close(copy);
        co_return false;
    }
    // The registration reports a socket that is ready already, but another thread may
    // take that report before the wait below is queued; so look once more first.
    pollfd entry{fd, static_cast<short>(for_write ? POLLOUT : POLLIN), 0};
    if (::poll(&entry, 1, 0) == 1) co_return true;
    using Waiter = asio::posix::stream_descriptor;
    auto [waited] = co_await waiter.async_wait(for_write ? Waiter::wait_write : Waiter::wait_read, use_tuple);
    co_return !waited;
}

// Copies up to `limit` bytes from `from` to `to` (non-blocking descriptors out of the
// reactor). It calls the sockets directly while they have data and room and waits only
// when they have none, yielding now and then so that the other direction and the watch
// of the same connection get their turn. The buffer starts small, so that an idle or
// chatty connection costs little, and grows while reads keep filling it. (Splicing
// through a kernel pipe was measured too: sending the spliced pages cost the kernel more
// than copying through a buffer of this size.)
asio::awaitable<Flow> pump(int from, int to, std::uint64_t limit) {
    auto state = co_await asio::this_coro::cancellation_state;
    auto executor = co_await asio::this_coro::executor;
    std::vector<char> buffer(relay_buffer_initial);
    std::size_t since_yield = 0;
    while (limit > 0) {
        auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(limit, buffer.size()));
        auto read = ::recv(from, buffer.data(), wanted, 0);
        if (read == 0) co_return Flow::Ended;
        if (read < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN || !co_await wait_ready(from, false)) co_return Flow::Failed;
            continue;
        }
        const auto size = static_cast<std::size_t>(read);
        limit -= size;
        for (std::size_t sent = 0; sent < size;) {
            auto written = ::send(to, buffer.data() + sent, size - sent, MSG_NOSIGNAL);
            if (written >= 0) {
                sent += static_cast<std::size_t>(written);
                continue;
            }
            if (errno == EINTR) continue;
            if (errno != EAGAIN || !co_await wait_ready(to, true)) co_return Flow::Failed;
        }
        if (size == buffer.size() && buffer.size() < relay_buffer_max) buffer.resize(buffer.size() * 2);
        since_yield += size;
        if (since_yield >= yield_every) {
            since_yield = 0;
            co_await asio::post(executor, asio::use_awaitable);
            if (state.cancelled() != asio::cancellation_type::none) co_return Flow::Failed;
        }
    }
    co_return Flow::Done;
}

// One relay direction. At the end of `from`, the end is passed on to `to` and the other
// direction goes on; an error ends both (shutting both sockets down wakes the other
// direction wherever it waits).
asio::awaitable<void> one_way(int from, int to) {
    auto flow = co_await pump(from, to, unlimited);
    if (flow == Flow::Ended) {
        ::shutdown(to, SHUT_WR);
    } else {
        ::shutdown(from, SHUT_RDWR);
        ::shutdown(to, SHUT_RDWR);
    }
}

asio::awaitable<void> relay(tcp::socket& client, tcp::socket& upstream) {
    Unregistered near(client);
    Unregistered far(upstream);
    if (near.fd() < 0 || far.fd() < 0) co_return;
    co_await (one_way(near.fd(), far.fd()) && one_way(far.fd(), near.fd()));
}

// The rest of one plain request's body, then the whole response. True when the upstream
// server ended its response normally.
asio::awaitable<bool> exchange(tcp::socket& client, tcp::socket& upstream, std::uint64_t remaining) {
    Unregistered near(client);
    Unregistered far(upstream);
    if (near.fd() < 0 || far.fd() < 0) co_return false;
    if (remaining > 0) {
        // A client that ends early leaves it to the server to answer the short body.
        auto body = co_await pump(near.fd(), far.fd(), remaining);
        if (body == Flow::Failed) co_return false;
    }
    auto response = co_await pump(far.fd(), near.fd(), unlimited);
    co_return response == Flow::Ended;
}

enum class Kind { Tunnel, Upgrade, Plain };

asio::awaitable<void> connection(tcp::socket& client, const Proxy& proxy) {
    asio::error_code ignored;
    client.set_option(tcp::no_delay(true), ignored);

    auto head = co_await read_head(client, proxy.options.head_read_timeout);
    if (!head) co_return;

    auto target = parse_head(head->text);
    if (!target) {
        co_await answer(client, REFUSED, proxy);
        co_return;
    }

    auto artifact = current(proxy);
    const auto admitted = signature(artifact);
    if (!is_armed(admitted)) {
        co_await answer(client, REFUSED, proxy);
        co_return;
    }

    const Kind kind = target->tls ? Kind::Tunnel : is_upgrade(head->text) ? Kind::Upgrade : Kind::Plain;
    std::uint64_t body = 0;
    if (kind == Kind::Plain) {
        auto length = body_length(head->text);
        if (!length.length) {
            co_await answer(client, length.reply, proxy);
            co_return;
        }
        body = *length.length;
    }

    const auto decision = decide(artifact, *target);
    if (decision == GrantDecision::Refuse) {
        co_await answer(client, REFUSED, proxy);
        co_return;
    }

    auto vet = co_await vetted(proxy, *target, decision);
    if (!vet.upstream) {
        co_await answer(client, vet.reply, proxy);
        co_return;
    }
    auto& upstream = *vet.upstream;

    if (kind == Kind::Tunnel) {
        // Bytes the client sent before it saw the tunnel open belong to the server.
        const bool opened = co_await write_all(client, TUNNEL_OPEN);
        if (!opened) co_return;
        const bool passed = co_await write_all(upstream, head->early_body);
        if (!passed) co_return;
        co_await (relay(client, upstream) || watch(proxy, admitted));
    } else if (kind == Kind::Upgrade) {
        auto out = forwarded(head->text, target->line, true);
        out += head->early_body;
        const bool sent = co_await write_all(upstream, out);
        if (!sent) co_return;
        co_await (relay(client, upstream) || watch(proxy, admitted));
    } else {
        auto early = std::min<std::uint64_t>(head->early_body.size(), body);
        auto out = forwarded(head->text, target->line, false);
        out.append(head->early_body, 0, static_cast<std::size_t>(early));
        const bool sent = co_await write_all(upstream, out);
        if (!sent) co_return;
        auto outcome = co_await (exchange(client, upstream, body - early) || watch(proxy, admitted));
        if (outcome.index() == 0 && std::get<0>(outcome)) {
            close(upstream);
            co_await finish(client, proxy.options.linger);
        }
    }
    close(upstream);
}

}  // namespace

void ignore_sigpipe() {
    struct sigaction action {};
    action.sa_handler = SIG_IGN;
    sigemptyset(&action.sa_mask);
    sigaction(SIGPIPE, &action, nullptr);
}

asio::awaitable<std::optional<Head>> read_head(tcp::socket& client, std::chrono::milliseconds per_read) {
    std::string buffer;
    buffer.reserve(head_read_size);
    std::array<char, head_read_size> chunk;
    asio::steady_timer timer(client.get_executor());
    asio::error_code error;
    client.non_blocking(true, error);
    if (error) co_return std::nullopt;
    for (;;) {
        // Read what is there already; wait (at most `per_read`) only when nothing is.
        auto read = client.read_some(asio::buffer(chunk), error);
        if (error == asio::error::would_block || error == asio::error::try_again) {
            timer.expires_after(per_read);
            auto ready = co_await (client.async_wait(tcp::socket::wait_read, use_tuple) || timer.async_wait(use_tuple));
            if (ready.index() != 0 || std::get<0>(std::get<0>(ready))) co_return std::nullopt;  // stalled or failed
            continue;
        }
        if (error == asio::error::interrupted) continue;
        if (error || read == 0) co_return std::nullopt;
        // The end of the head may straddle two reads.
        auto search_from = buffer.size() < 3 ? 0 : buffer.size() - 3;
        buffer.append(chunk.data(), read);
        if (buffer.size() >= 4) {
            auto end = buffer.find("\r\n\r\n", search_from);
            if (end != std::string::npos) {
                Head head;
                head.text = utf8_lossy(std::string_view(buffer).substr(0, end + 4));
                head.early_body = buffer.substr(end + 4);
                co_return head;
            }
        }
        if (buffer.size() >= max_head_bytes) co_return std::nullopt;
    }
}

asio::awaitable<std::vector<tcp::endpoint>> system_resolve(std::string host, std::uint16_t port) {
    tcp::resolver resolver(co_await asio::this_coro::executor);
    auto [error, results] =
        co_await resolver.async_resolve(host, std::to_string(port), tcp::resolver::numeric_service, use_tuple);
    std::vector<tcp::endpoint> endpoints;
    if (error) co_return endpoints;
    for (const auto& entry : results) endpoints.push_back(entry.endpoint());
    co_return endpoints;
}

asio::awaitable<Vetted> vetted(const Proxy& proxy, const ProxyTarget& target, GrantDecision decision) {
    std::vector<tcp::endpoint> addresses;
    if (auto literal = parse_address(target.host)) {
        addresses.emplace_back(*literal, target.port);
    } else if (proxy.options.resolver) {
        addresses = co_await proxy.options.resolver(target.host, target.port);
    } else {
        addresses = co_await system_resolve(target.host, target.port);
    }

    // A granted name may still resolve to this machine or the local network; only a
    // grant that names a local host itself may reach one.
    auto chosen = std::find_if(addresses.begin(), addresses.end(), [&](const tcp::endpoint& endpoint) {
        return decision == GrantDecision::AllowLocal || is_public(endpoint.address());
    });
    if (decision == GrantDecision::Refuse || chosen == addresses.end()) co_return Vetted{std::nullopt, REFUSED};

    auto executor = co_await asio::this_coro::executor;
    tcp::socket upstream(executor);
    asio::steady_timer timer(executor);
    timer.expires_after(proxy.options.connect_timeout);
    auto result = co_await (upstream.async_connect(*chosen, use_tuple) || timer.async_wait(use_tuple));
    if (result.index() != 0 || std::get<0>(std::get<0>(result))) co_return Vetted{std::nullopt, BAD_GATEWAY};
    asio::error_code ignored;
    upstream.set_option(tcp::no_delay(true), ignored);
    co_return Vetted{std::move(upstream), {}};
}

asio::awaitable<void> handle(tcp::socket client, std::shared_ptr<const Proxy> proxy) {
    try {
        co_await connection(client, *proxy);
    } catch (...) {
        // A connection's failure ends that connection only.
    }
    close(client);
}

asio::awaitable<void> serve(tcp::acceptor listener, std::shared_ptr<const Proxy> proxy) {
    PROXY_RUNNING = true;
    try {
        asio::steady_timer pause(listener.get_executor());
        for (;;) {
            // Each connection runs on its own strand: its relay directions and its watch
            // share the two sockets.
            auto [error, socket] = co_await listener.async_accept(asio::make_strand(listener.get_executor()), use_tuple);
            if (error == asio::error::operation_aborted) co_return;  // the runtime is going away
            if (error) {
                // Out of descriptors and the like: give the system a moment.
                pause.expires_after(proxy->options.accept_retry);
                co_await pause.async_wait(use_tuple);
                continue;
            }
            auto executor = socket.get_executor();
            spawn_detached(executor, handle(std::move(socket), proxy));
        }
    } catch (...) {
        // Only allocation failures get here; the proxy then stops accepting.
    }
}

std::optional<std::uint16_t> start_canvas_proxy(asio::any_io_executor executor, ArtifactSource current_artifact,
                                                ProxyOptions options) {
    asio::error_code error;
    tcp::acceptor listener(executor);
    listener.open(tcp::v4(), error);
    if (!error) listener.bind(tcp::endpoint(asio::ip::address_v4::loopback(), 0), error);
    if (!error) listener.listen(asio::socket_base::max_listen_connections, error);
    if (error) return std::nullopt;
    auto local = listener.local_endpoint(error);
    if (error) return std::nullopt;
    listener.non_blocking(true, error);
    if (error) return std::nullopt;

    auto proxy = std::make_shared<const Proxy>(Proxy{std::move(current_artifact), std::move(options)});
    spawn_detached(executor, serve(std::move(listener), std::move(proxy)));
    return local.port();
}

std::optional<std::uint16_t> start_canvas_proxy(Runtime& runtime, ArtifactSource current_artifact, ProxyOptions options) {
    return start_canvas_proxy(runtime.executor(), std::move(current_artifact), std::move(options));
}

}  // namespace canvas_proxy
