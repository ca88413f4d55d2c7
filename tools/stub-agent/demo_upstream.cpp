/*
 * Runs a small HTTP server on the loopback address as coroutines on the caller's io_context. An
 * accept loop starts a separate coroutine for each connection, which reads one request head and
 * either writes one JSON response or switches to WebSocket and echoes frames until the peer closes
 * or an error occurs. A coroutine owns its socket, so returning from it closes the connection.
 */
#include "demo_upstream.hpp"

#include "websocket.hpp"

#include <asio/experimental/as_tuple.hpp>

#include <string>

namespace stub_agent::demo {
namespace {

using asio::experimental::as_tuple;
using asio::ip::tcp;
// Makes the awaited operations return their error code in a tuple instead of throwing it, so a
// dropped connection is an ordinary return.
constexpr auto use_tuple = as_tuple(asio::use_awaitable);

// The length counts the bytes of the body: {"detail":"Not found"} gives 22. "Connection: close"
// matches serve(), which answers one request per connection.
std::string response(int status, std::string_view reason, std::string_view body) {
    return "HTTP/1.1 " + std::to_string(status) + " " + std::string(reason) +
           "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
           "\r\nConnection: close\r\n\r\n" + std::string(body);
}

asio::awaitable<void> echo(tcp::socket socket, std::string buffer) {
    for (;;) {
        auto frame = co_await websocket::read_frame(socket, buffer);
        if (!frame) co_return;
        std::string out;
        if (frame->opcode == websocket::CLOSE) {
            // A close payload starts with a two-byte status code; that is sent back and the reason
            // text after it is dropped. An empty payload stays empty.
            out = websocket::encode(websocket::CLOSE, frame->payload.substr(0, 2), false);
        } else if (frame->opcode == websocket::PING) {
            out = websocket::encode(websocket::PONG, frame->payload, false);
        } else if (frame->opcode == websocket::TEXT || frame->opcode == websocket::BINARY) {
            out = websocket::encode(frame->opcode, frame->payload, false);
        } else {
            continue;
        }
        auto [error, written] = co_await asio::async_write(socket, asio::buffer(out), use_tuple);
        if (error || frame->opcode == websocket::CLOSE) co_return;
    }
}

asio::awaitable<void> serve(tcp::socket socket) {
    try {
        std::string buffer;
        auto [error, length] = co_await asio::async_read_until(socket, asio::dynamic_buffer(buffer, 1u << 16), "\r\n\r\n", use_tuple);
        if (error) co_return;
        std::string head = buffer.substr(0, length);
        // The read may take in bytes beyond the blank line. Once the head is cut off, the rest can
        // be the first WebSocket frames, so the buffer must go on to echo().
        buffer.erase(0, length);
        std::string target = head.substr(0, head.find("\r\n"));
        // "GET /api/health?x=1 HTTP/1.1" loses its method, then its version, then its query,
        // leaving "/api/health". The method is not looked at.
        std::string path = target.substr(target.find(' ') + 1);
        path = path.substr(0, path.find(' '));
        path = path.substr(0, path.find('?'));
        std::string out;
        if (path == "/api/ws/echo" && websocket::header(head, "sec-websocket-key")) {
            out = "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Accept: " +
                  websocket::accept_for(*websocket::header(head, "sec-websocket-key")) + "\r\n\r\n";
            auto [write_error, written] = co_await asio::async_write(socket, asio::buffer(out), use_tuple);
            if (!write_error) co_await echo(std::move(socket), std::move(buffer));
            co_return;
        }
        if (path == "/api/health") {
            out = response(200, "OK", R"({"ok":true,"service":"the stand-in agent's demo server"})");
        } else {
            out = response(404, "Not Found", R"({"detail":"Not found"})");
        }
        co_await asio::async_write(socket, asio::buffer(out), use_tuple);
    } catch (const std::exception&) {
        // One visitor's trouble ends only that visit.
    }
}

// Visits run detached, so a slow one does not hold up the next accept. An accept error ends the
// loop and, with it, the acceptor.
asio::awaitable<void> accept_loop(tcp::acceptor acceptor) {
    for (;;) {
        auto [error, socket] = co_await acceptor.async_accept(use_tuple);
        if (error) co_return;
        asio::co_spawn(acceptor.get_executor(), serve(std::move(socket)), asio::detached);
    }
}

}  // namespace

std::optional<std::uint16_t> start_upstream(asio::io_context& io) {
    asio::error_code error;
    tcp::acceptor acceptor(io);
    tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), 0);
    acceptor.open(endpoint.protocol(), error);
    if (!error) acceptor.bind(endpoint, error);
    if (!error) acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) return std::nullopt;
    // Binding to port 0 lets the system choose, so the real port is known only after bind, and it
    // must be read before the acceptor is moved away. Listening has already begun, so early
    // connections queue until the io_context runs.
    std::uint16_t port = acceptor.local_endpoint().port();
    asio::co_spawn(io, accept_loop(std::move(acceptor)), asio::detached);
    return port;
}

}  // namespace stub_agent::demo
