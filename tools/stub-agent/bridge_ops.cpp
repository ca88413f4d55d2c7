/*
 * Carries HTTP calls and WebSocket conversations from a peer to one upstream server, turning JSON
 * requests into network traffic and the server's bytes into JSON replies and events. The table
 * from `handlers` leads to functions that either return their reply at once or start a coroutine,
 * return nothing and let it reply later. For HTTP, `perform` answers with the response head, then
 * `BodyPump` sends the body as chunk events before an end event. For sockets, `relay` reads frames
 * while `write_frames` empties an outbox. Running work is found by id text in shared maps that
 * have no lock, so handlers and coroutines must not run in parallel. `set_upstream` has to come
 * before the first call that needs the server.
 */
#include "bridge_ops.hpp"
#include "base/base64.hpp"

#include "websocket.hpp"

#include <asio/experimental/as_tuple.hpp>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cerrno>
#include <deque>
#include <limits>
#include <utility>
#include <vector>

#include <sys/socket.h>

namespace stub_agent::bridge {
namespace {

using asio::experimental::as_tuple;
using asio::ip::tcp;
// With this token a `co_await` yields the error code beside the result instead of throwing, so a
// socket closed by a cancel shows up as an ordinary value to check.
constexpr auto use_tuple = as_tuple(asio::use_awaitable);

// Empty until `set_upstream`. `http` and `ws_open` refuse while it is empty, because `connect`,
// `request_head` and `relay` dereference it without a check.
std::optional<Upstream> UPSTREAM;

// One bridged call on its way: the connection to the server, closed to cancel it.
struct Exchange {
    explicit Exchange(asio::any_io_executor executor) : socket(std::move(executor)) {}
    tcp::socket socket;
    // Set before the socket is closed, so that when the pending operation fails `perform` can tell
    // a cancel from a network error.
    bool cancelled = false;
};

// One bridged socket. `done` means the page or a reset ended it: say nothing more.
struct BridgedSocket {
    // The timer's deadline is the end of time, so a wait on it ends through `cancel()` and not by
    // expiring: it serves as a signal to the writer.
    explicit BridgedSocket(asio::any_io_executor executor)
        : socket(executor), wake(executor, std::chrono::steady_clock::time_point::max()) {}
    tcp::socket socket;
    asio::steady_timer wake;
    // Encoded frames in sending order. The front one stays here until its write completes, because
    // the write reads from its memory; adding at the back of a deque leaves that element in place.
    std::deque<std::string> outbox;
    // True once the handshake has succeeded. Before that `ws_send` refuses, and `ws_close` can
    // only mark the socket as done.
    bool open = false;
    // The page asked to close and a close frame is queued. No more messages are accepted, and the
    // server's own close frame is not answered with a second one.
    bool closing = false;
    bool done = false;
    // `relay` has ended. The writer still sends what is left in the outbox and then closes the
    // connection.
    bool finished = false;
    void push(std::string frame) {
        outbox.push_back(std::move(frame));
        // Wakes a waiting writer. If the writer is busy with a write this does nothing, and it
        // finds the new frame when it looks at the outbox again.
        wake.cancel();
    }
};

// Calls under way. A later call with the same id replaces the entry, so whoever removes one must
// first check that it is still its own.
std::map<std::string, std::shared_ptr<Exchange>> EXCHANGES;
// Decoded body bytes gathered by `http_body` until the `http` call with the same id takes them, or
// a cancel, a reset or the size limit drops them.
std::map<std::string, std::string> STAGED;
// Holds a socket from `ws_open` on, so also during the handshake, until `end_socket` or `reset`
// removes it.
std::map<std::string, std::shared_ptr<BridgedSocket>> SOCKETS;

json failure(std::string message) { return {{"ok", false}, {"error", std::move(message)}}; }

// Ids are matched by their text, as the page matches them.
std::optional<std::string> key_of(const json& request, const char* member) {
    auto found = request.find(member);
    if (found == request.end() || found->is_null()) return std::nullopt;
    // The number 7 and the string "7" both give the key 7 and so name the same call.
    return found->is_string() ? found->get<std::string>() : dump_compact(*found);
}

// A missing member and one of another type both read as empty, so callers have a single case to
// test.
std::string string_member(const json& request, const char* member) {
    auto found = request.find(member);
    return found != request.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::string lower(std::string text) {
    // The parameter is `unsigned char` because `std::tolower` is undefined for negative values
    // other than EOF, which a plain `char` above 127 may become.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

bool send(const std::weak_ptr<Peer>& weak, const json& line) {
    auto peer = weak.lock();
    if (!peer) return false;
    peer->send(line);
    return true;
}

// The slash in the prefix matters: "/api/teams/5" matches while "/api/teamsters" does not. An
// empty method is not among the reading ones, so it counts as a change.
bool changes_teams(const std::string& method, const std::string& path) {
    bool reads = method == "GET" || method == "HEAD" || method == "OPTIONS";
    return !reads && (path == "/api/teams" || path.starts_with("/api/teams/"));
}

std::string target_address(const std::string& path, const std::string& query) {
    return query.empty() ? path : path + "?" + query;
}

// The server's addresses, looked up once: the upstream never changes while the agent runs.
std::optional<tcp::resolver::results_type> ENDPOINTS;

// The result is the error text, so an empty optional means success and callers test for failure
// with `if (auto failed = ...)`.
asio::awaitable<std::optional<std::string>> connect(tcp::socket& socket) {
    if (!ENDPOINTS) {
        tcp::resolver resolver(socket.get_executor());
        auto [resolve_error, endpoints] =
            co_await resolver.async_resolve(UPSTREAM->host, std::to_string(UPSTREAM->port), use_tuple);
        if (resolve_error) co_return resolve_error.message();
        // Stored only after a successful lookup, so a failed one is tried again by the next
        // connection.
        ENDPOINTS = std::move(endpoints);
    }
    auto [connect_error, endpoint] = co_await asio::async_connect(socket, *ENDPOINTS, use_tuple);
    if (connect_error) co_return connect_error.message();
    asio::error_code ignored;
    // Small requests and frames go out at once instead of waiting to be merged. The connection
    // works without the option, so a failure to set it does not matter.
    socket.set_option(tcp::no_delay(true), ignored);
    co_return std::nullopt;
}

// Connections to the server whose last exchange ended cleanly, kept for the next call
// as a browser keeps them: a new connection per call costs more than a small call.
std::vector<tcp::socket> IDLE;
// When this many are waiting, a further connection is closed instead of kept.
constexpr std::size_t max_idle = 8;

// An idle connection the server has not closed meanwhile (a closed one reads as ready:
// end of stream, or bytes nobody asked for), or none.
std::optional<tcp::socket> take_idle() {
    while (!IDLE.empty()) {
        // The most recently kept connection comes first, as it has had the least time to be closed
        // by the server. One that fails the probe is closed when this local goes out of scope.
        tcp::socket socket = std::move(IDLE.back());
        IDLE.pop_back();
        char probe;
        ssize_t peeked = ::recv(socket.native_handle(), &probe, 1, MSG_PEEK | MSG_DONTWAIT);
        // Only "would block" means open and silent. A result of 0 is end of stream, and 1 is a
        // stray byte that would be taken for the start of the next answer.
        if (peeked < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return socket;
    }
    return std::nullopt;
}

// Takes the socket by value, so one that is not kept is closed when the parameter is destroyed.
void keep_idle(tcp::socket socket) {
    if (IDLE.size() >= max_idle || !socket.is_open()) return;
    IDLE.push_back(std::move(socket));
}

// --- HTTP ----------------------------------------------------------------------------------

struct Head {
    int status = 0;
    json headers = json::object();
    // Absent is not the same as zero: without a length or chunks the body runs until the
    // connection ends, while a length of 0 ends it at once.
    std::optional<std::uint64_t> length;
    bool chunked = false;
    bool keep_alive = false;  // HTTP/1.1 without "Connection: close"
};

std::optional<Head> parse_head(std::string_view head) {
    Head parsed;
    // In "HTTP/1.1 200 OK" the first space is at index 8, so the number is read from index 9 and
    // parsing stops at the space after 200.
    std::size_t space = head.find(' ');
    if (!head.starts_with("HTTP/1.") || space == std::string_view::npos) return std::nullopt;
    auto [end, error] = std::from_chars(head.data() + space + 1, head.data() + head.size(), parsed.status);
    if (error != std::errc() || parsed.status < 100 || parsed.status > 999) return std::nullopt;
    // Only the version can turn this on; a "Connection: close" header below turns it off again. An
    // HTTP/1.0 answer therefore stays at false.
    parsed.keep_alive = head.starts_with("HTTP/1.1 ");
    std::size_t start = head.find("\r\n");
    // `start` stands on the line break before the next header line. At the last line break `start
    // + 2` equals the size and the loop ends.
    while (start != std::string_view::npos && start + 2 < head.size()) {
        start += 2;
        std::size_t line_end = head.find("\r\n", start);
        std::string_view line = head.substr(start, line_end - start);
        start = line_end;
        std::size_t colon = line.find(':');
        // This also passes over the empty line that closes the head.
        if (colon == std::string_view::npos) continue;
        std::string name = lower(std::string(line.substr(0, colon)));
        std::string_view value = line.substr(colon + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
        if (name == "content-length") {
            std::uint64_t length = 0;
            auto [length_end, length_error] = std::from_chars(value.data(), value.data() + value.size(), length);
            // The whole value has to be a number. "12x", "-5" or one too large for 64 bits rejects
            // the entire head, since the end of the body could not be known.
            if (length_error != std::errc() || length_end != value.data() + value.size()) return std::nullopt;
            parsed.length = length;
        }
        if (name == "transfer-encoding" && lower(std::string(value)).find("chunked") != std::string::npos) parsed.chunked = true;
        if (name == "connection" && lower(std::string(value)).find("close") != std::string::npos) parsed.keep_alive = false;
        // Framing belongs to this hop; the page gets the body as it was meant.
        if (name == "transfer-encoding" || name == "connection" || name == "keep-alive") continue;
        auto& slot = parsed.headers[name];
        // A new name starts as null and takes the value as it is; a repeated one is joined, so "a"
        // and then "b" become "a, b".
        slot = slot.is_string() ? slot.get<std::string>() + ", " + std::string(value) : std::string(value);
    }
    return parsed;
}

std::string request_head(const json& request, const std::string& body) {
    std::string method = string_member(request, "method");
    if (method.empty()) method = "GET";
    std::string head = method + " " + target_address(string_member(request, "path"), string_member(request, "query")) +
                       " HTTP/1.1\r\nHost: " + UPSTREAM->host + ":" + std::to_string(UPSTREAM->port) + "\r\n";
    if (auto headers = request.find("headers"); headers != request.end() && headers->is_object()) {
        for (const auto& [name, value] : headers->items()) {
            std::string lowered = lower(name);
            // Host and Content-Length are written by this function from the real target and body.
            // Connection and Transfer-Encoding would change a framing that `perform` relies on.
            if (!value.is_string() || lowered == "host" || lowered == "content-length" || lowered == "connection" ||
                lowered == "transfer-encoding")
                continue;
            std::string text = value.get<std::string>();
            // A line break would end the header early and begin another, and a colon in the name
            // would move the point where the value starts, so such a header is left out.
            if (name.find_first_of("\r\n:") != std::string::npos || text.find_first_of("\r\n") != std::string::npos) continue;
            head += name + ": " + text + "\r\n";
        }
    }
    // A POST without a body still says "Content-Length: 0", so the server does not wait for one. A
    // GET or HEAD without a body sends no length.
    if (!body.empty() || (method != "GET" && method != "HEAD")) head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    head += "\r\n";
    return head;
}

// Streams one response body; answers the error text when it was cut short.
class BodyPump {
public:
    // `buffer` is what was read beyond the head, the first bytes of the body. The socket is only
    // referred to, so its owner must outlive the pump.
    BodyPump(tcp::socket& socket, std::string buffer, std::weak_ptr<Peer> peer, json request_id)
        : socket_(socket), buffer_(std::move(buffer)), peer_(std::move(peer)), id_(std::move(request_id)) {}

    // A body that ends with the connection: every byte read is the page's.
    asio::awaitable<std::optional<std::string>> until_end() {
        constexpr auto all = std::numeric_limits<std::uint64_t>::max();
        for (;;) {
            take_read(all);
            flush_if_ready();
            // The close is the only end mark this framing has, so a failed read counts as the end
            // of the body and not as one cut short.
            if (!co_await read_body(all)) {
                take_read(all);
                flush();
                co_return std::nullopt;
            }
        }
    }

    asio::awaitable<std::optional<std::string>> exactly(std::uint64_t remaining) {
        for (;;) {
            // With 10 bytes to come and 4 already in `buffer_`, this leaves 6, and the next read
            // asks for at most 6. The check for zero comes before the read, so an empty body ends
            // without waiting for the server.
            remaining -= take_read(remaining);
            if (remaining == 0) {
                flush();
                co_return std::nullopt;
            }
            flush_if_ready();
            if (!co_await read_body(remaining)) co_return cut_short();
        }
    }

    asio::awaitable<std::optional<std::string>> chunked() {
        for (;;) {
            std::size_t line_end;
            while ((line_end = buffer_.find("\r\n")) == std::string::npos) {
                // A size line is short, so more than 4096 bytes without a line break ends the body
                // instead of letting the buffer grow.
                if (buffer_.size() > 4096 || !co_await read_more()) co_return cut_short();
            }
            std::uint64_t size = 0;
            // Sizes are hexadecimal and parsing stops at the first other character: "1a;x=1" gives
            // 26 and the extension after the semicolon is ignored.
            auto [end, error] = std::from_chars(buffer_.data(), buffer_.data() + line_end, size, 16);
            if (error != std::errc()) co_return std::string("The server sent a broken chunked body.");
            buffer_.erase(0, line_end + 2);
            // The chunk of size zero is the last. What follows it, at least a line break, is left
            // unread, which is why `perform` does not keep a chunked connection for reuse.
            if (size == 0) {
                flush();
                co_return std::nullopt;
            }
            if (auto failed = co_await exactly_chunk(size)) co_return failed;
            // The line break after a chunk's data may arrive in a later read. It has to go before
            // the next size line is sought, or the search would stop at it with an empty size.
            while (buffer_.size() < 2) {
                if (!co_await read_more()) co_return cut_short();
            }
            buffer_.erase(0, 2);
        }
    }

    // Nothing of the connection was read past this body.
    bool drained() const { return buffer_.empty(); }

private:
    // Unlike `exactly`, this does not force a flush at the end, so while the socket has more to
    // read several small chunks are gathered into one event.
    asio::awaitable<std::optional<std::string>> exactly_chunk(std::uint64_t remaining) {
        for (;;) {
            remaining -= take_read(remaining);
            flush_if_ready();
            if (remaining == 0) co_return std::nullopt;
            if (!co_await read_body(remaining)) co_return cut_short();
        }
    }

    static std::string cut_short() { return "The server closed the connection before the whole body arrived."; }

    asio::awaitable<bool> read_more() {
        std::size_t size = buffer_.size();
        buffer_.resize(size + 65536);
        auto [error, count] = co_await socket_.async_read_some(asio::buffer(buffer_.data() + size, 65536), use_tuple);
        // Cuts off the part the read did not fill, so the buffer never shows bytes that did not
        // arrive.
        buffer_.resize(size + count);
        co_return !error;
    }

    // Once what came with the head is used up, the body is read straight into the piece
    // being gathered, at most `limit` bytes, rather than through `buffer_`.
    asio::awaitable<bool> read_body(std::uint64_t limit) {
        // Bytes in `buffer_` come earlier in the stream than those still in the socket, so reading
        // past them into `pending_` would break the order.
        if (!buffer_.empty()) co_return co_await read_more();
        if (pending_.capacity() < CHUNK) pending_.reserve(CHUNK);
        std::size_t size = pending_.size();
        // Asks for the rest of the piece but at least 65536 bytes, so a nearly full piece does not
        // lead to tiny reads. `pending_` may thus pass CHUNK, and `flush` splits it. The inner
        // `min` keeps the unsigned subtraction from wrapping.
        std::size_t room = std::max<std::size_t>(CHUNK - std::min(size, CHUNK), 65536);
        // Bytes beyond this body, or beyond this chunk, stay in the socket.
        room = static_cast<std::size_t>(std::min<std::uint64_t>(room, limit));
        pending_.resize(size + room);
        auto [error, count] = co_await socket_.async_read_some(asio::buffer(pending_.data() + size, room), use_tuple);
        pending_.resize(size + count);
        // Tells `take_read` that these bytes already lie in `pending_` and only need counting.
        taken_ = count;
        co_return !error;
    }

    // How many body bytes the last read gave: those in `buffer_`, or those read straight
    // into `pending_` (already taken).
    std::size_t take_read(std::uint64_t limit) {
        // The callers passed the same limit to `read_body`, so this count cannot exceed what
        // remains. It is reset so that the bytes are counted once.
        if (taken_ > 0) return std::exchange(taken_, 0);
        std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(limit, buffer_.size()));
        take_body(take);
        return take;
    }

    void take_body(std::size_t count) {
        pending_.append(buffer_, 0, count);
        buffer_.erase(0, count);
    }

    // Big events while the server keeps up, at once when it pauses: a slow stream
    // reaches the page as it comes, a fast one in few large pieces.
    void flush_if_ready() {
        asio::error_code ignored;
        // `available` also gives 0 when it fails, so on a broken connection the gathered bytes are
        // sent instead of held back.
        if (pending_.size() >= CHUNK || socket_.available(ignored) == 0) flush();
    }

    // Base64 needs no escaping, so the line is put together directly, in one allocation
    // that also has room for the line feed the connection adds: writing a long string
    // through the JSON library goes character by character.
    void flush() {
        auto peer = peer_.lock();
        static constexpr std::string_view head = R"({"data_base64":")";
        static constexpr std::string_view middle = R"(","event":"ovra.http.chunk","request":)";
        const std::string id = dump_compact(id_);
        // Two and a half times CHUNK gives three events. Each piece is encoded by itself, so the
        // page can decode each event without the others.
        for (std::size_t start = 0; peer && start < pending_.size(); start += CHUNK) {
            std::string_view piece = std::string_view(pending_).substr(start, CHUNK);
            std::string line;
            // The 2 is for the closing brace and the line feed.
            line.reserve(head.size() + base64::encoded_size(piece.size()) + middle.size() + id.size() + 2);
            line += head;
            base64::append(line, piece);
            line += middle;
            line += id;
            line.push_back('}');
            peer->send_text(std::move(line));
        }
        // Cleared even when the peer is gone, so the rest of a long response does not pile up in
        // memory.
        pending_.clear();
    }

    // Belongs to the exchange that `perform` holds. A cancel closes it from outside, which makes
    // the pending read fail.
    tcp::socket& socket_;
    // Raw bytes from the connection, chunk framing included, not yet counted as body.
    std::string buffer_;
    // Body bytes, already free of framing, waiting to be sent to the page.
    std::string pending_;
    // Bytes the last direct read put into `pending_` that no caller has subtracted from its
    // remaining count yet.
    std::size_t taken_ = 0;
    std::weak_ptr<Peer> peer_;
    json id_;
};

// Parameters are taken by value because the coroutine goes on after `http` has returned. The order
// for the page is one reply, then chunk events, then one end event; a call cancelled after its
// head gets no end event.
asio::awaitable<void> perform(std::shared_ptr<Exchange> exchange, std::string key, json request, std::string body,
                              std::weak_ptr<Peer> peer) {
    const json id = request["request"];
    // Comparing the pointers matters: a newer call with the same id may have taken the entry, and
    // erasing that would put it out of reach of a cancel.
    auto forget = [&] {
        if (auto found = EXCHANGES.find(key); found != EXCHANGES.end() && found->second == exchange) EXCHANGES.erase(found);
    };
    try {
        // A cancel, or a second call with this id, may come before the coroutine takes its first
        // step.
        if (exchange->cancelled) {
            forget();
            send(peer, answer(request, failure("The call was cancelled.")));
            co_return;
        }
        std::string out = request_head(request, body) + body;
        std::string buffer;
        std::size_t head_length = 0;
        std::optional<Head> head;
        // A kept connection the server closed just as it was taken fails before any answer
        // arrives; the call then goes once more over a new connection, as browsers do.
        for (int attempt = 0; attempt < 2 && !head && !exchange->cancelled; ++attempt) {
            // Only the first attempt may use a kept connection. The second always connects anew,
            // so there is at most one repeat.
            std::optional<tcp::socket> kept = attempt == 0 ? take_idle() : std::nullopt;
            if (kept) {
                exchange->socket = std::move(*kept);
            } else if (auto failed = co_await connect(exchange->socket)) {
                forget();
                // Answered even when cancelled: the app waits for exactly one reply per request.
                send(peer, answer(request, failure(exchange->cancelled ? "The call was cancelled."
                                                                       : "The stand-in agent couldn't reach the server: " + *failed)));
                co_return;
            }
            auto [write_error, written] = co_await asio::async_write(exchange->socket, asio::buffer(out), use_tuple);
            buffer.clear();
            // Reads at most 65536 bytes while looking for the empty line; a longer head fails. The
            // read may go past the head and bring the start of the body along.
            auto [read_error, length] = co_await asio::async_read_until(
                exchange->socket, asio::dynamic_buffer(buffer, 1u << 16), "\r\n\r\n", use_tuple);
            head_length = length;
            if (!write_error && !read_error) head = parse_head(std::string_view(buffer).substr(0, head_length));
            // The request is repeated only if the connection was a kept one and not a single byte
            // came back. Any byte shows that the server had begun to answer, and a failure on a
            // new connection is final.
            if (head || !kept || !buffer.empty()) break;
            asio::error_code ignored;
            exchange->socket.close(ignored);
        }
        if (!head) {
            forget();
            send(peer, answer(request, failure(exchange->cancelled ? "The call was cancelled." : "The server's answer could not be read.")));
            co_return;
        }
        // What remains in the buffer is the start of the body, which the pump has to see before it
        // reads the socket.
        buffer.erase(0, head_length);
        // Sent before the pump starts, so the page knows the status and headers when the first
        // chunk arrives.
        send(peer, answer(request, json{{"ok", true}, {"status", head->status}, {"headers", head->headers}}));

        BodyPump pump(exchange->socket, std::move(buffer), peer, id);
        std::optional<std::string> failed;
        // An answer to HEAD may state the length of a body that is never sent, so the method has
        // to be checked as well as the status, or the pump would wait for bytes that do not come.
        const bool bodiless = string_member(request, "method") == "HEAD" || head->status < 200 || head->status == 204 ||
                              head->status == 304;
        if (bodiless) {
            failed = std::nullopt;
        } else if (head->chunked) {
            // Tested before the length, because with both headers present the chunks decide where
            // the body ends.
            failed = co_await pump.chunked();
        } else if (head->length) {
            failed = co_await pump.exactly(*head->length);
        } else {
            failed = co_await pump.until_end();
        }
        // The id is given up before the end event goes out, so a new call made in response to that
        // event does not meet this one.
        forget();
        // The id may already belong to a newer call, which would take this end event for its own.
        if (exchange->cancelled) co_return;
        // Only a body whose end the framing told, with nothing read past it, leaves the
        // connection ready for the next call.
        if (!failed && head->keep_alive && head->status >= 200 && (bodiless || (head->length && !head->chunked)) &&
            pump.drained()) {
            keep_idle(std::move(exchange->socket));
        }
        json end{{"event", "ovra.http.end"}, {"request", id}};
        if (failed) end["error"] = *failed;
        send(peer, end);
    } catch (const std::exception& e) {
        forget();
        send(peer, json{{"event", "ovra.http.end"}, {"request", id}, {"error", e.what()}});
    }
}

// A returned value is a refusal to send now; an empty result means `perform` will send the reply.
std::optional<json> http(const json& request, const std::shared_ptr<Peer>& peer) {
    auto key = key_of(request, "request");
    if (!key) return failure("A bridged call needs its \"request\" id.");
    std::string method = string_member(request, "method");
    std::string path = string_member(request, "path");
    if (!path.starts_with("/")) return failure("A bridged call needs a path beginning with \"/\".");
    // Checked before the staged body is touched, so the body is still there when the call is
    // repeated with `confirmed`.
    if (changes_teams(method, path) && !request.contains("confirmed")) {
        return json{{"ok", false}, {"confirm", "teams"}, {"error", "This call needs your confirmation."}};
    }
    std::string body;
    if (request.value("body_staged", false)) {
        auto staged = STAGED.find(*key);
        if (staged == STAGED.end()) return failure("No body was staged for this call.");
        // Moved out and erased: a staged body serves a single call.
        body = std::move(staged->second);
        STAGED.erase(staged);
    } else if (auto encoded = request.find("body_base64"); encoded != request.end() && encoded->is_string()) {
        auto decoded = base64::decode(encoded->get<std::string>());
        if (!decoded) return failure("The body is not valid Base64.");
        body = std::move(*decoded);
    }
    if (!UPSTREAM) return failure("The stand-in agent has no server to reach.");
    auto exchange = std::make_shared<Exchange>(peer->executor());
    if (auto earlier = EXCHANGES.find(*key); earlier != EXCHANGES.end()) {
        // A call that reuses an id replaces the earlier one. The earlier coroutine notices the
        // flag once its socket operation fails, and its `forget` leaves the new entry alone.
        earlier->second->cancelled = true;
        asio::error_code ignored;
        earlier->second->socket.close(ignored);
    }
    EXCHANGES[*key] = exchange;
    // The coroutine gets its own copies and only a weak reference to the peer, so a long response
    // does not keep a departed peer alive.
    asio::co_spawn(peer->executor(), perform(exchange, *key, request, std::move(body), peer), asio::detached);
    return std::nullopt;
}

std::optional<json> http_body(const json& request, const std::shared_ptr<Peer>&) {
    auto key = key_of(request, "request");
    if (!key) return failure("A staged body needs its \"request\" id.");
    auto encoded = request.find("data_base64");
    if (encoded == request.end() || !encoded->is_string()) return failure("A staged slice needs \"data_base64\".");
    auto decoded = base64::decode(encoded->get<std::string>());
    if (!decoded) return failure("The slice is not valid Base64.");
    // The first slice creates an empty entry, and later ones are appended in the order they
    // arrive. Each slice is decoded by itself, so each must be complete Base64.
    std::string& staged = STAGED[*key];
    // Checked before appending, so a staged body never exceeds the limit. On excess the whole body
    // is dropped, not just this slice.
    if (staged.size() + decoded->size() > MAX_STAGED) {
        STAGED.erase(*key);
        return failure("The body is too large for this computer's Ovra agent.");
    }
    staged += *decoded;
    // The total so far: slices of 3 and 4 bytes are answered with 3 and then 7.
    return json{{"ok", true}, {"staged", staged.size()}};
}

void cancel_exchange(const std::string& key) {
    auto found = EXCHANGES.find(key);
    // Not an error: the call may have ended just before the cancel arrived.
    if (found == EXCHANGES.end()) return;
    found->second->cancelled = true;
    asio::error_code ignored;
    found->second->socket.close(ignored);
    EXCHANGES.erase(found);
}

std::optional<json> http_cancel(const json& request, const std::shared_ptr<Peer>&) {
    if (auto key = key_of(request, "request")) {
        cancel_exchange(*key);
        // A body may have been staged for a call that was never made, so it is dropped whether or
        // not an exchange was found.
        STAGED.erase(*key);
    }
    return json{{"ok", true}};
}

// Tells whether `http` would ask for a confirmation, without making the call or touching its
// staged body.
std::optional<json> http_check(const json& request, const std::shared_ptr<Peer>&) {
    std::string method = string_member(request, "method");
    std::string path = string_member(request, "path");
    if (!changes_teams(method, path)) return json{{"ok", true}};
    json reply{{"ok", true}, {"confirm", "teams"}};
    if (path.size() > std::string_view("/api/teams/").size()) {
        std::string rest = path.substr(std::string_view("/api/teams/").size());
        // "/api/teams/42/members" gives the target 42. For "/api/teams" and "/api/teams/" there is
        // no target to name.
        reply["target"] = rest.substr(0, rest.find('/'));
    }
    return reply;
}

// --- WebSocket -----------------------------------------------------------------------------

void end_socket(const std::string& key, const std::shared_ptr<BridgedSocket>& socket) {
    socket->finished = true;
    socket->wake.cancel();
    // After a reset the same id may belong to a newer socket, so the entry goes only if it is
    // still this one.
    if (auto found = SOCKETS.find(key); found != SOCKETS.end() && found->second == socket) SOCKETS.erase(found);
}

// Once the socket is open this is the only place that writes to it, so a pong and a message cannot
// be mixed within each other's bytes.
asio::awaitable<void> write_frames(std::shared_ptr<BridgedSocket> socket) {
    for (;;) {
        // The outbox is looked at before the flags, so a close frame queued just before `relay`
        // ended still goes out.
        if (socket->outbox.empty()) {
            if (socket->finished || socket->done) break;
            // Ends with a "cancelled" error, which is ignored: the loop simply looks at the outbox
            // and the flags again.
            co_await socket->wake.async_wait(use_tuple);
            continue;
        }
        auto [error, written] = co_await asio::async_write(socket->socket, asio::buffer(socket->outbox.front()), use_tuple);
        if (error) break;
        socket->outbox.pop_front();
    }
    asio::error_code ignored;
    socket->socket.shutdown(tcp::socket::shutdown_both, ignored);
    // Closing also ends a read that `relay` may still have pending, so a failed write stops both
    // sides.
    socket->socket.close(ignored);
}

asio::awaitable<void> relay(std::shared_ptr<BridgedSocket> socket, std::string key, json request, std::weak_ptr<Peer> peer) {
    const json id = request["socket"];
    // For failures before the socket opened. The writer is not running yet, so the connection is
    // closed here, and this refusal is the one reply to the open request.
    auto refuse = [&](std::string message) {
        end_socket(key, socket);
        asio::error_code ignored;
        socket->socket.close(ignored);
        send(peer, answer(request, failure(std::move(message))));
    };
    try {
        if (auto failed = co_await connect(socket->socket)) {
            refuse("The stand-in agent couldn't reach the server: " + *failed);
            co_return;
        }
        std::string key_text = websocket::client_key();
        std::string handshake = "GET " + target_address(string_member(request, "path"), string_member(request, "query")) +
                                " HTTP/1.1\r\nHost: " + UPSTREAM->host + ":" + std::to_string(UPSTREAM->port) +
                                "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Key: " + key_text +
                                "\r\nSec-WebSocket-Version: 13\r\n\r\n";
        auto [write_error, written] = co_await asio::async_write(socket->socket, asio::buffer(handshake), use_tuple);
        std::string buffer;
        auto [read_error, head_length] = co_await asio::async_read_until(
            socket->socket, asio::dynamic_buffer(buffer, 1u << 16), "\r\n\r\n", use_tuple);
        if (write_error || read_error) {
            refuse("The server did not answer the socket.");
            co_return;
        }
        // A view into `buffer`, valid only until the head is erased from it below.
        std::string_view head = std::string_view(buffer).substr(0, head_length);
        auto parsed = parse_head(head);
        // The accept value is derived from the key sent above, so a match shows that the server
        // answered this very handshake.
        if (!parsed || parsed->status != 101 || websocket::header(head, "sec-websocket-accept") != websocket::accept_for(key_text)) {
            refuse("The server refused the socket (status " + std::to_string(parsed ? parsed->status : 0) + ").");
            co_return;
        }
        // The server may send frames right behind its head; they stay in the buffer for the first
        // `read_frame`.
        buffer.erase(0, head_length);
        // `ws_close` or `reset` may have come during the handshake. The open request still gets
        // its reply, as a refusal.
        if (socket->done) {
            refuse("The socket was closed before it opened.");
            co_return;
        }
        // Set before the reply goes out, so a message the page sends on hearing it is accepted.
        socket->open = true;
        send(peer, answer(request, json{{"ok", true}}));
        asio::co_spawn(socket->socket.get_executor(), write_frames(socket), asio::detached);

        std::string message;
        // Only the first frame of a message tells text from binary, since the later ones are
        // marked as continuations; its opcode is kept until the message is complete.
        std::uint8_t message_opcode = websocket::TEXT;
        // The WebSocket code for a connection that ended without a close frame; it stands unless
        // one arrives below.
        int code = 1006;
        std::string reason;
        for (;;) {
            auto frame = co_await websocket::read_frame(socket->socket, buffer);
            if (!frame) break;
            if (frame->opcode == websocket::PING) {
                // Control frames may come between the parts of a message, so they are handled
                // without touching `message`.
                socket->push(websocket::encode(websocket::PONG, frame->payload, true));
                continue;
            }
            if (frame->opcode == websocket::PONG) continue;
            if (frame->opcode == websocket::CLOSE) {
                // The WebSocket code for a close frame that carries no code of its own.
                code = 1005;
                if (frame->payload.size() >= 2) {
                    // The code is two bytes, high one first: 3 and 232 give 3 * 256 + 232 = 1000.
                    // The casts keep bytes above 127 from turning negative.
                    code = (static_cast<unsigned char>(frame->payload[0]) << 8) | static_cast<unsigned char>(frame->payload[1]);
                    reason = frame->payload.substr(2);
                }
                // Echoes the code without the reason, and only if the page did not begin the
                // closing, in which case a close frame has already been queued.
                if (!socket->closing) socket->push(websocket::encode(websocket::CLOSE, frame->payload.substr(0, 2), true));
                break;
            }
            if (frame->opcode != websocket::CONTINUATION) {
                message_opcode = frame->opcode;
                message.clear();
            }
            message += frame->payload;
            if (!frame->final) continue;
            json event{{"event", "ovra.ws.message"}, {"socket", id}};
            if (message_opcode == websocket::BINARY) {
                event["data_base64"] = base64::encode(message);
            } else {
                event["text"] = message;
            }
            message.clear();
            if (!socket->done) send(peer, event);
        }
        // After a reset the page that opened this socket is gone, and a new one may use the same
        // id, so nothing is reported.
        bool told = socket->done;
        end_socket(key, socket);
        if (!told) send(peer, json{{"event", "ovra.ws.closed"}, {"socket", id}, {"code", code}, {"reason", reason}});
    } catch (const std::exception& e) {
        end_socket(key, socket);
        send(peer, json{{"event", "ovra.ws.closed"}, {"socket", id}, {"code", 1011}, {"reason", e.what()}});
    }
}

std::optional<json> ws_open(const json& request, const std::shared_ptr<Peer>& peer) {
    auto key = key_of(request, "socket");
    if (!key) return failure("A bridged socket needs its \"socket\" id.");
    if (!string_member(request, "path").starts_with("/")) return failure("A bridged socket needs a path beginning with \"/\".");
    if (!UPSTREAM) return failure("The stand-in agent has no server to reach.");
    // Unlike a call in `http`, a socket does not give way to a newcomer with the same id.
    if (SOCKETS.contains(*key)) return failure("That socket is already open.");
    auto socket = std::make_shared<BridgedSocket>(peer->executor());
    // Entered before the handshake starts, so that `ws_close` and `reset` can reach a socket that
    // is still opening.
    SOCKETS[*key] = socket;
    asio::co_spawn(peer->executor(), relay(socket, *key, request, peer), asio::detached);
    return std::nullopt;
}

std::optional<json> ws_send(const json& request, const std::shared_ptr<Peer>&) {
    auto key = key_of(request, "socket");
    // A missing id is treated like an unknown one and gets the same refusal.
    auto found = key ? SOCKETS.find(*key) : SOCKETS.end();
    if (found == SOCKETS.end() || !found->second->open || found->second->closing) return failure("That socket is not open.");
    if (auto text = request.find("text"); text != request.end() && text->is_string()) {
        found->second->push(websocket::encode(websocket::TEXT, text->get<std::string>(), true));
    } else if (auto encoded = request.find("data_base64"); encoded != request.end() && encoded->is_string()) {
        auto decoded = base64::decode(encoded->get<std::string>());
        if (!decoded) return failure("The message is not valid Base64.");
        found->second->push(websocket::encode(websocket::BINARY, *decoded, true));
    } else {
        return failure("A message needs \"text\" or \"data_base64\".");
    }
    // Means the message is queued, not that the server has received it.
    return json{{"ok", true}};
}

std::optional<json> ws_close(const json& request, const std::shared_ptr<Peer>&) {
    auto key = key_of(request, "socket");
    auto found = key ? SOCKETS.find(*key) : SOCKETS.end();
    // Closing a socket that has already ended succeeds, since both sides may close at the same
    // moment.
    if (found == SOCKETS.end()) return json{{"ok", true}};
    auto socket = found->second;
    if (!socket->open) {
        // Only marks the socket; `relay` sees the mark after the handshake and refuses the open
        // request.
        socket->done = true;
    } else if (!socket->closing) {
        socket->closing = true;
        // Goes behind messages already queued, so those are sent first. The socket stays in the
        // map until the connection ends, and then `relay` reports the close.
        socket->push(websocket::encode(websocket::CLOSE, websocket::close_payload(1000, ""), true));
    }
    return json{{"ok", true}};
}

// A new page: whatever the old one left open is nobody's any more.
std::optional<json> reset(const json&, const std::shared_ptr<Peer>&) {
    for (auto& [key, exchange] : EXCHANGES) {
        exchange->cancelled = true;
        asio::error_code ignored;
        exchange->socket.close(ignored);
    }
    // The coroutines hold their own shared pointers, so clearing the map does not destroy an
    // exchange still in use.
    EXCHANGES.clear();
    STAGED.clear();
    for (auto& [key, socket] : SOCKETS) {
        socket->done = true;
        asio::error_code ignored;
        socket->socket.close(ignored);
        // Without this a writer waiting on an empty outbox would never see `done` and would stay
        // suspended.
        socket->wake.cancel();
    }
    SOCKETS.clear();
    return json{{"ok", true}};
}

}  // namespace

std::optional<Upstream> parse_upstream(std::string_view url) {
    if (!url.starts_with("http://")) return std::nullopt;
    url.remove_prefix(7);
    if (url.ends_with("/")) url.remove_suffix(1);
    // The last colon separates the port, which is required: "localhost:8080" gives the host
    // localhost and port 8080.
    std::size_t colon = url.rfind(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    Upstream upstream;
    upstream.host = std::string(url.substr(0, colon));
    auto digits = url.substr(colon + 1);
    auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), upstream.port);
    // The port must use up the rest of the text, so "80x" or a path after the port is refused, as
    // is port 0.
    if (error != std::errc() || end != digits.data() + digits.size() || upstream.port == 0) return std::nullopt;
    return upstream;
}

// Has to be called before the first connection: `connect` keeps the addresses from its first
// successful lookup and would not notice a later change of host.
void set_upstream(Upstream upstream) { UPSTREAM = std::move(upstream); }

// The table is built on the first call and shared from then on. `std::less<>` allows a lookup by
// string view without building a string.
const std::map<std::string, Handler, std::less<>>& handlers() {
    static const std::map<std::string, Handler, std::less<>> table{
        {"ovra.http", http},         {"ovra.http.body", http_body}, {"ovra.http.cancel", http_cancel},
        {"ovra.http.check", http_check}, {"ovra.reset", reset},     {"ovra.ws.open", ws_open},
        {"ovra.ws.send", ws_send},   {"ovra.ws.close", ws_close},
    };
    return table;
}

}  // namespace stub_agent::bridge
