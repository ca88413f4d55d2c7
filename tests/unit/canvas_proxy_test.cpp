// The proxy on real loopback sockets: a client socket plays the web view, a listening
// socket in the test plays the upstream server, and the test thread drives both sides.
#include "canvas/canvas_proxy.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// Runs the proxy in the test process and checks both of its sides byte by byte over loopback TCP.
// A test opens a listener first, because the page's grant must name the port the kernel chose,
// then start() puts that page on the canvas, arms it and waits for the proxy to run. request()
// plays the client, accept_within() picks up the connection the proxy makes to the server, and the
// read helpers compare what came through. The Canvas object is shared between the test thread and
// the proxy's callback, so a test can swap the page while connections are open. The waits for
// input have deadlines, so a proxy that hangs shows up as a failed expectation.
extern char** environ;

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using canvas_proxy::BAD_GATEWAY;
using canvas_proxy::LENGTH_REQUIRED;
using canvas_proxy::REFUSED;
using canvas_proxy::TUNNEL_OPEN;

namespace {

// --- small blocking socket helpers with deadlines -----------------------------------------------

class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    // The source is left at -1, so one object owns the descriptor and it is closed once.
    Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    // Closes what this object held before taking over the other descriptor, so assigning to an
    // open Fd does not leak it.
    Fd& operator=(Fd&& other) noexcept {
        reset();
        fd_ = std::exchange(other.fd_, -1);
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return fd_; }
    // 0 is a valid descriptor, so the test is for a negative value and not for zero.
    explicit operator bool() const { return fd_ >= 0; }
    // Tests call this to play a peer that hangs up. Setting -1 makes a second call, or the
    // destructor after it, do nothing, so a number the kernel has since given to another socket is
    // not closed by mistake.
    void reset() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
};

// Port and address go in network byte order. Port 0 is useful for bind alone, where it asks the
// kernel for a free port.
sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Binds to port 0 and reads the chosen port back with getsockname, so parallel runs do not fight
// over a fixed number. The kernel completes handshakes into the backlog, so a connect can succeed
// before the test calls accept. The checks are EXPECT because gtest's ASSERT macros need a
// function that returns void.
Fd listen_loopback(std::uint16_t& port, int backlog = 16) {
    Fd fd(::socket(AF_INET, SOCK_STREAM, 0));
    auto address = loopback(0);
    EXPECT_EQ(::bind(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(fd.get(), backlog), 0);
    socklen_t length = sizeof address;
    ::getsockname(fd.get(), reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

Fd connect_loopback(std::uint16_t port) {
    Fd fd(::socket(AF_INET, SOCK_STREAM, 0));
    auto address = loopback(port);
    EXPECT_EQ(::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
}

// Poll also reports a hang-up or an error as ready, so the recv that follows sees the end of the
// stream. The clamp to 0 matters: a negative time-out would make poll wait forever, while 0 turns
// a passed deadline into a plain check.
bool wait_readable(int fd, Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    pollfd entry{fd, POLLIN, 0};
    return ::poll(&entry, 1, static_cast<int>(std::max<long long>(left, 0))) > 0;
}

// An empty Fd means that nobody connected in time. With a limit of 0 ms it asks whether a
// connection is already queued, which is how tests show that nothing went upstream.
Fd accept_within(int listener, std::chrono::milliseconds limit) {
    if (!wait_readable(listener, Clock::now() + limit)) return Fd();
    return Fd(::accept(listener, nullptr, nullptr));
}

// A send may take just part of the bytes, so the rest is sent in further rounds. It blocks while
// the socket buffers are full, so a large transfer needs a reader at the other end. MSG_NOSIGNAL
// turns a closed peer into a failed assertion instead of SIGPIPE. That assertion leaves this
// helper, not the calling test.
void send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        auto sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        ASSERT_GT(sent, 0);
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

// Tells a peer that closed from one that merely went quiet: after a time-out `ended` stays false,
// and the bytes read so far are kept in both cases.
struct Received {
    std::string bytes;
    bool ended = false;  // the peer closed (or reset) the connection
};

// Reads until `want` bytes arrived, the peer ended, or the time limit passed.
Received read_some_within(int fd, std::chrono::milliseconds limit, std::size_t want = SIZE_MAX) {
    Received out;
    auto deadline = Clock::now() + limit;
    char buffer[8192];
    while (out.bytes.size() < want && wait_readable(fd, deadline)) {
        // Asks for no more than is still wanted, so later bytes stay in the socket for the next
        // call. With want = 10,000 the first read takes at most 8,192 bytes, and after a full one
        // the next takes at most 1,808.
        auto n = ::recv(fd, buffer, std::min(sizeof buffer, want - out.bytes.size()), 0);
        // 0 is an orderly close and a negative value an error such as a reset; both count as the
        // end. A call that gets its `want` bytes stops before looking further, so it reports no
        // end even if the peer has closed.
        if (n <= 0) {
            out.ended = true;
            break;
        }
        out.bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return out;
}

// The limit covers the whole read, not each recv, so a slow trickle cannot stretch it.
Received read_to_end(int fd, std::chrono::milliseconds limit = 3s) { return read_some_within(fd, limit); }

// Reads one byte at a time so that nothing behind the blank line is taken from the socket. On a
// time-out or a close it returns the part that came, which then fails the caller's comparison.
std::string read_head_within(int fd, std::chrono::milliseconds limit = 3s) {
    std::string head;
    auto deadline = Clock::now() + limit;
    while (head.find("\r\n\r\n") == std::string::npos && wait_readable(fd, deadline)) {
        char c;
        if (::recv(fd, &c, 1, 0) != 1) break;
        head.push_back(c);
    }
    return head;
}

// The iterator's own descriptor on the directory is counted too. It is in both counts that a test
// compares, so it cancels out.
std::size_t open_descriptors() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) ++count;
    return count;
}

// --- the canvas as the agent link would report it -------------------------------------------------

class Canvas {
public:
    // Builds a new constant object outside the lock and swaps it in under it, so a reader that
    // already called get() keeps a consistent page. nullopt becomes a null Artifact, the state for
    // an empty canvas.
    void set(std::optional<json> artifact) {
        Artifact next = artifact ? std::make_shared<const json>(std::move(*artifact)) : nullptr;
        std::lock_guard lock(mutex_);
        artifact_ = std::move(next);
    }
    Artifact get() const {
        std::lock_guard lock(mutex_);
        return artifact_;
    }

private:
    // Mutable so that the const get() can lock it; get() runs from the proxy's callback while a
    // test may be calling set().
    mutable std::mutex mutex_;
    Artifact artifact_;
};

// Braced key and value pairs become JSON objects, while a braced list of strings such as `hosts`
// becomes an array. Raising `version` alone gives a page with the same grant that still counts as
// a different one.
json page_granting(json hosts, int version = 1) {
    return {{"kind", "html"},
            {"id", "page"},
            {"version", version},
            {"content",
             {{"key", "ab"}, {"network", {{"granted", true}, {"requested", {{"level", "hosts"}, {"hosts", hosts}}}}}}}};
}

std::string http_origin(std::uint16_t port) { return "http://127.0.0.1:" + std::to_string(port); }

class CanvasProxy : public ::testing::Test {
protected:
    // Tests close sockets the proxy may still be writing to, and an unhandled SIGPIPE would end
    // the whole test process.
    void SetUp() override { canvas_proxy::ignore_sigpipe(); }
    // Stops the runtime while the fixture's members still exist, so no proxy work outlives them.
    void TearDown() override { runtime.stop(); }

    // Starts a proxy whose canvas shows `artifact`, served (armed) already.
    void start(std::optional<json> artifact, canvas_proxy::ProxyOptions options = {}) {
        // The same page is shown and armed before the proxy starts, so requests match from the
        // beginning. A later canvas->set() without arm() makes the shown page differ from the
        // served one.
        canvas->set(artifact);
        canvas_proxy::arm(artifact);
        // The callback captures its own shared pointer instead of `this`, so the Canvas lives as
        // long as the callback does.
        auto shown = canvas;
        auto port = canvas_proxy::start_canvas_proxy(runtime, [shown] { return shown->get(); }, std::move(options));
        ASSERT_TRUE(port);
        proxy_port = *port;
        auto deadline = Clock::now() + 2s;
        while (!canvas_proxy::PROXY_RUNNING && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
        ASSERT_TRUE(canvas_proxy::PROXY_RUNNING);
    }

    // One client connection to the proxy that sends `bytes` and returns the socket.
    Fd request(std::string_view bytes) {
        // The connection goes to the proxy whatever host the bytes name. Head and early body go
        // out together, which lets tests place bytes directly behind the blank line.
        auto client = connect_loopback(proxy_port);
        send_all(client.get(), bytes);
        return client;
    }

    // A tunnel to the test's server on `port`, open at both ends.
    void open_tunnel(int listener, std::uint16_t port, Fd& client, Fd& server) {
        // The server side is accepted before the reply is read, and the read takes exactly the
        // reply's length so that tunnel data stays in the socket. Results go through references
        // because ASSERT needs a void function; callers wrap the call in ASSERT_NO_FATAL_FAILURE
        // to stop with it.
        client = request("CONNECT 127.0.0.1:" + std::to_string(port) + " HTTP/1.1\r\n\r\n");
        server = accept_within(listener, 2s);
        ASSERT_TRUE(server);
        ASSERT_EQ(read_some_within(client.get(), 2s, TUNNEL_OPEN.size()).bytes, TUNNEL_OPEN);
    }

    Runtime runtime{2, 1};
    std::shared_ptr<Canvas> canvas = std::make_shared<Canvas>();
    std::uint16_t proxy_port = 0;
};

// --- plain requests ----------------------------------------------------------------------------

TEST_F(CanvasProxy, ForwardsAPlainRequestWithTheRewrittenHeadByteForByte) {
    std::uint16_t port = 0;
    auto upstream = listen_loopback(port);
    start(page_granting({http_origin(port)}));

    const auto authority = "127.0.0.1:" + std::to_string(port);
    // The absolute target must come out as a path, and the three connection headers must give way
    // to a single "Connection: close" at the end. The lone byte E9 is not valid UTF-8 and comes
    // out as the three bytes EF BF BD, the replacement character.
    auto client = request("GET http://" + authority + "/path?q=1 HTTP/1.1\r\nHost: " + authority +
                          "\r\nProxy-Connection: keep-alive\r\nConnection: keep-alive\r\nKeep-Alive: 5\r\n"
                          "X-Name: caf\xe9\r\nAccept: */*\r\n\r\n");
    auto server = accept_within(upstream.get(), 2s);
    ASSERT_TRUE(server);
    EXPECT_EQ(read_head_within(server.get()),
              "GET /path?q=1 HTTP/1.1\r\nHost: " + authority +
                  "\r\nX-Name: caf\xEF\xBF\xBD\r\nAccept: */*\r\nConnection: close\r\n\r\n");

    const std::string response = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello";
    send_all(server.get(), response);
    // Closing the server's end lets read_to_end() see the end of the stream instead of running
    // into its limit.
    server.reset();
    auto received = read_to_end(client.get());
    EXPECT_EQ(received.bytes, response);
    EXPECT_TRUE(received.ended);
}

TEST_F(CanvasProxy, ForwardsExactlyTheDeclaredBodyAndNothingAfterIt) {
    std::uint16_t port = 0;
    auto upstream = listen_loopback(port);
    start(page_granting({http_origin(port)}));

    // The length is declared twice with the same value, once in lower case and without a space.
    // Equal values are accepted and both lines are passed on as written; the refusal test covers 5
    // against 6.
    const std::string head = "POST http://127.0.0.1:" + std::to_string(port) +
                             "/u HTTP/1.1\r\nHost: h\r\nContent-Length: 10\r\ncontent-length:10\r\n\r\n";
    auto client = request(head + "0123");
    auto server = accept_within(upstream.get(), 2s);
    ASSERT_TRUE(server);
    const std::string expected_head = "POST /u HTTP/1.1\r\nHost: h\r\nContent-Length: 10\r\ncontent-length:10\r\n"
                                      "Connection: close\r\n\r\n";
    // The 4 early bytes travel with the head.
    EXPECT_EQ(read_some_within(server.get(), 2s, expected_head.size() + 4).bytes, expected_head + "0123");

    // Four of the ten declared bytes went with the head, so "456789" completes the body and "EXTRA
    // BYTES" lies past it.
    send_all(client.get(), "456789EXTRA BYTES");
    // No byte count is given, so this waits the full 300 ms and would catch surplus bytes that
    // came late.
    auto rest = read_some_within(server.get(), 300ms);
    EXPECT_EQ(rest.bytes, "456789");
    EXPECT_FALSE(rest.ended);

    // A reply larger than the socket buffers, read only after the server is done: the
    // unread extra bytes must not turn the proxy's close into a reset that eats its tail.
    const std::string response = "HTTP/1.1 201 Created\r\nContent-Length: 8388608\r\n\r\n" + std::string(8 << 20, 'r');
    // The sender needs its own thread: send_all() blocks once the socket buffers are full, and
    // this thread does not read until its sleep is over.
    std::thread sender([&] {
        send_all(server.get(), response);
        server.reset();
    });
    std::this_thread::sleep_for(300ms);
    auto reply = read_to_end(client.get(), 5s);
    sender.join();
    EXPECT_EQ(reply.bytes.size(), response.size());
    // Compared inside EXPECT_TRUE so that a failure does not print two strings of 8 MiB.
    EXPECT_TRUE(reply.bytes == response);
}

TEST_F(CanvasProxy, EarlyBytesPastTheDeclaredBodyNeverReachTheServer) {
    std::uint16_t port = 0;
    auto upstream = listen_loopback(port);
    start(page_granting({http_origin(port)}));

    // The extra bytes arrive with the head; were they passed on, the server would read
    // them as a second request.
    const std::string head = "POST http://127.0.0.1:" + std::to_string(port) +
                             "/u HTTP/1.1\r\nHost: h\r\nContent-Length: 2\r\n\r\n";
    // Two body bytes are declared and six arrive, all in the same send as the head, so the cut has
    // to be made in what the proxy read along with the head.
    auto client = request(head + "abEXTRA");
    auto server = accept_within(upstream.get(), 2s);
    ASSERT_TRUE(server);
    auto received = read_some_within(server.get(), 300ms);
    EXPECT_EQ(received.bytes, "POST /u HTTP/1.1\r\nHost: h\r\nContent-Length: 2\r\nConnection: close\r\n\r\nab");
}

TEST_F(CanvasProxy, RefusesWithTheFixedRepliesAndSendsNothingUpstream) {
    std::uint16_t port = 0;
    auto upstream = listen_loopback(port);
    const auto granted = page_granting({http_origin(port)});
    start(granted);
    const auto target = "http://127.0.0.1:" + std::to_string(port) + "/";

    struct Case {
        std::string head;
        std::optional<json> canvas;  // what the agent link reports now
        std::string_view reply;
        const char* why;
    };
    // The same grant under version 2. The proxy was armed with version 1, so the refusal comes
    // from the changed page and not from a missing host.
    auto other_version = page_granting({http_origin(port)}, 2);
    // Each row differs from an acceptable request in one respect, apart from the one that is wrong
    // twice to show which check runs first. The overflowing length is 2 to the power of 64, one
    // more than a 64-bit unsigned number holds.
    const Case cases[] = {
        {"GET / HTTP/1.1\r\n\r\n", granted, REFUSED, "origin-form target"},
        {"GET http://127.0.0.1:0/ HTTP/1.1\r\n\r\n", granted, REFUSED, "port 0"},
        {"GET http://127.0.0.1:" + std::to_string(port + 1) + "/ HTTP/1.1\r\n\r\n", granted, REFUSED,
         "target not in the grant"},
        {"CONNECT 127.0.0.1:443 HTTP/1.1\r\n\r\n", granted, REFUSED, "tunnel not in the grant"},
        {"POST " + target + " HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", granted, LENGTH_REQUIRED,
         "chunked body"},
        {"POST http://127.0.0.1:1/ HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", granted, LENGTH_REQUIRED,
         "length is checked before the grant"},
        {"POST " + target + " HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n", granted, REFUSED,
         "contradictory lengths"},
        {"POST " + target + " HTTP/1.1\r\nContent-Length: +5\r\n\r\n", granted, REFUSED, "signed length"},
        {"POST " + target + " HTTP/1.1\r\nContent-Length: 18446744073709551616\r\n\r\n", granted, REFUSED,
         "length overflows"},
        {"GET " + target + " HTTP/1.1\r\n\r\n", std::nullopt, REFUSED, "nothing on the canvas"},
        {"GET " + target + " HTTP/1.1\r\n\r\n", other_version, REFUSED, "canvas changed since it was served"},
    };
    for (const auto& c : cases) {
        // Changes what is shown without arming it again. Rows with `granted` restore a page equal
        // to the armed one, so the order of the rows does not matter.
        canvas->set(c.canvas);
        auto client = request(c.head);
        auto received = read_to_end(client.get());
        EXPECT_EQ(received.bytes, c.reply) << c.why;
        EXPECT_TRUE(received.ended) << c.why;
    }
    // Every reply has been read by now, so a connection made for one of the rows would already
    // wait in the backlog and a limit of 0 ms is enough.
    EXPECT_FALSE(accept_within(upstream.get(), 0ms));
    // The lengths are written out so that an edit to one of the fixed replies fails here. Tests
    // also use TUNNEL_OPEN.size() to find where tunnel data begins.
    EXPECT_EQ(REFUSED.size(), 64u);
    EXPECT_EQ(LENGTH_REQUIRED.size(), 70u);
    EXPECT_EQ(BAD_GATEWAY.size(), 66u);
    EXPECT_EQ(TUNNEL_OPEN.size(), 39u);
}

TEST_F(CanvasProxy, AGrantedNameThatResolvesOnlyToPrivateAddressesIsRefused) {
    std::uint16_t port = 0;
    auto upstream = listen_loopback(port);
    const auto suffix = ":" + std::to_string(port);
    canvas_proxy::ProxyOptions options;
    // Takes the place of DNS. The loopback answers carry the test listener's port, so a proxy that
    // did connect would be caught by the accept check at the end. An unknown name gives an empty
    // list, which must be refused as well.
    options.resolver = [](std::string host, std::uint16_t port) -> asio::awaitable<std::vector<asio::ip::tcp::endpoint>> {
        std::vector<asio::ip::tcp::endpoint> found;
        if (host == "private.example") {
            found.emplace_back(asio::ip::make_address("10.0.0.7"), port);
            // The IPv4-mapped IPv6 spelling of loopback, which a check of plain IPv4 addresses
            // alone would not recognise.
            found.emplace_back(asio::ip::make_address("::ffff:127.0.0.1"), port);
            found.emplace_back(asio::ip::make_address("127.0.0.1"), port);
        }
        co_return found;
    };
    start(page_granting({"http://private.example" + suffix, "http://nowhere.example" + suffix}), options);

    for (const char* name : {"private.example", "nowhere.example"}) {
        auto client = request(std::string("GET http://") + name + suffix + "/ HTTP/1.1\r\n\r\n");
        EXPECT_EQ(read_to_end(client.get()).bytes, REFUSED) << name;
    }
    EXPECT_FALSE(accept_within(upstream.get(), 0ms));
}

TEST_F(CanvasProxy, GrantedLocalhostConnectsToTheFirstResolvedAddress) {
    std::uint16_t port = 0;
    auto upstream = listen_loopback(port);
    canvas_proxy::ProxyOptions options;
    options.resolver = [](std::string host, std::uint16_t port) -> asio::awaitable<std::vector<asio::ip::tcp::endpoint>> {
        std::vector<asio::ip::tcp::endpoint> found;
        if (host == "localhost") {
            // The listener is bound to IPv4 loopback, so the request arrives there by way of this
            // first entry and not the IPv6 one behind it.
            found.emplace_back(asio::ip::make_address("127.0.0.1"), port);
            found.emplace_back(asio::ip::make_address("::1"), port);
        }
        co_return found;
    };
    start(page_granting({"http://localhost:" + std::to_string(port)}), options);
    auto client = request("GET http://localhost:" + std::to_string(port) + "/ HTTP/1.1\r\n\r\n");
    auto server = accept_within(upstream.get(), 2s);
    ASSERT_TRUE(server);
    // The request had no Host header, and none is added on the way.
    EXPECT_EQ(read_head_within(server.get()), "GET / HTTP/1.1\r\nConnection: close\r\n\r\n");
}

// --- tunnels and upgrades ------------------------------------------------------------------------

TEST_F(CanvasProxy, TunnelPassesEarlyBytesFirstAndRelaysBothHalvesToTheirEnd) {
    std::uint16_t port = 0;
    auto upstream = listen_loopback(port);
    start(page_granting({http_origin(port)}));  // a loopback tunnel matches the http:// entry

    auto client = request("CONNECT 127.0.0.1:" + std::to_string(port) + " HTTP/1.1\r\nHost: x\r\n\r\nhello");
    auto server = accept_within(upstream.get(), 2s);
    ASSERT_TRUE(server);
    EXPECT_EQ(read_some_within(client.get(), 2s, TUNNEL_OPEN.size()).bytes, TUNNEL_OPEN);
    EXPECT_EQ(read_some_within(server.get(), 2s, 5).bytes, "hello");

    send_all(server.get(), "world");
    EXPECT_EQ(read_some_within(client.get(), 2s, 5).bytes, "world");
    // The client ends its half; the server still answers on the other.
    ::shutdown(client.get(), SHUT_WR);
    // Shutting down the client's sending half gives the server an end of stream, while the
    // opposite direction must stay open for "bye".
    EXPECT_TRUE(read_some_within(server.get(), 2s).ended);
    send_all(server.get(), "bye");
    server.reset();
    auto last = read_to_end(client.get());
    EXPECT_EQ(last.bytes, "bye");
    EXPECT_TRUE(last.ended);
}

TEST_F(CanvasProxy, TunnelCarriesLargeTransfersBothWaysAtOnceIntact) {
    std::uint16_t port = 0;
    auto upstream = listen_loopback(port);
    start(page_granting({http_origin(port)}));

    Fd client, server;
    ASSERT_NO_FATAL_FAILURE(open_tunnel(upstream.get(), port, client, server));

    // Patterns that never repeat at a power of two, so a piece lost, doubled or sent out
    // of order at any buffer size shows; both larger than any buffer of the relay, and
    // both under way at once, so each direction waits for room while the other moves.
    auto pattern = [](std::size_t size, unsigned seed) {
        std::string bytes(size, '\0');
        // Values run from 0 to 250 and shift by one more every 4,099 bytes. With seed 1, byte 0 is
        // 1 and byte 1 is 8; byte 4,099 is (28,693 + 1 + 1) % 251 = 81, where it would be 80
        // without the middle term. The two seeds keep the directions apart.
        for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 4099 + seed) % 251);
        return bytes;
    };
    const auto down = pattern(5'000'000, 1);
    const auto up = pattern(3'000'000, 2);
    // Both senders block when buffers fill, so they run beside the reads below. Each shuts down
    // its sending half afterwards, which is what ends the other side's read.
    std::thread server_side([&] {
        send_all(server.get(), down);
        ::shutdown(server.get(), SHUT_WR);
    });
    std::thread client_side([&] {
        send_all(client.get(), up);
        ::shutdown(client.get(), SHUT_WR);
    });
    // Nobody reads at the client yet, so the 5 MB going down stall once the buffers are full. The
    // 3 MB going up must still get through, which fails if one blocked direction holds up the
    // other.
    auto at_server = read_to_end(server.get(), 10s);
    auto at_client = read_to_end(client.get(), 10s);
    // Joined after both reads, since it is the reads that let the blocked senders finish.
    server_side.join();
    client_side.join();
    EXPECT_TRUE(at_server.ended);
    EXPECT_TRUE(at_client.ended);
    EXPECT_TRUE(at_server.bytes == up) << at_server.bytes.size() << " of " << up.size() << " bytes";
    EXPECT_TRUE(at_client.bytes == down) << at_client.bytes.size() << " of " << down.size() << " bytes";
}

TEST_F(CanvasProxy, AClientThatResetsATunnelEndsItsServerSideAtOnce) {
    std::uint16_t port = 0;
    auto upstream = listen_loopback(port);
    start(page_granting({http_origin(port)}));

    // The proxy runs in this process, so its sockets and pipes are part of the count. It is taken
    // before the tunnel exists, with the listener already open.
    const auto before = open_descriptors();
    Fd client, server;
    ASSERT_NO_FATAL_FAILURE(open_tunnel(upstream.get(), port, client, server));

    // Both directions now wait: one on the client, one on the idle server. A reset on the
    // client side must end the other one too, long before any watch round.
    linger abort{1, 0};
    ::setsockopt(client.get(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    // With lingering on and a time of zero, close sends a reset instead of an orderly end of
    // stream.
    client.reset();
    EXPECT_TRUE(read_some_within(server.get(), 300ms).ended);
    // The proxy has let go of the connection entirely: no relay direction is left
    // waiting on the idle server, holding its sockets and pipes.
    auto deadline = Clock::now() + 300ms;
    while (open_descriptors() > before + 1 && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
    EXPECT_EQ(open_descriptors(), before + 1);  // the test's own server socket
}

TEST_F(CanvasProxy, WebSocketUpgradeKeepsItsHandshakeHeadersAndRelays) {
    std::uint16_t port = 0;
    auto upstream = listen_loopback(port);
    start(page_granting({http_origin(port)}));

    // An upgrade keeps Connection and Upgrade and gets no "Connection: close", which would
    // contradict it; Proxy-Connection is still dropped. "frame1" is sent with the head and must
    // follow it directly.
    auto client = request("GET http://127.0.0.1:" + std::to_string(port) +
                          "/ws HTTP/1.1\r\nHost: h\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
                          "Proxy-Connection: keep-alive\r\n\r\nframe1");
    auto server = accept_within(upstream.get(), 2s);
    ASSERT_TRUE(server);
    const std::string expected = "GET /ws HTTP/1.1\r\nHost: h\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n\r\nframe1";
    EXPECT_EQ(read_some_within(server.get(), 2s, expected.size()).bytes, expected);
    // The first frame shares a send with the 101 head, so it must come out right behind the blank
    // line.
    send_all(server.get(), "HTTP/1.1 101 Switching Protocols\r\n\r\nframe2");
    const std::string switched = "HTTP/1.1 101 Switching Protocols\r\n\r\nframe2";
    EXPECT_EQ(read_some_within(client.get(), 2s, switched.size()).bytes, switched);
    send_all(client.get(), "frame3");
    EXPECT_EQ(read_some_within(server.get(), 2s, 6).bytes, "frame3");
}

// openssl s_server on loopback with a throwaway certificate made in a temp directory.
class TlsServer {
public:
    // Creates the certificate, starts the server and learns its port from its output. Wherever a
    // step fails, port_ stays 0, and the test checks port() before going on.
    explicit TlsServer(const std::filesystem::path& dir) {
        auto key = (dir / "key.pem").string();
        auto cert = (dir / "cert.pem").string();
        std::string make = "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout '" +
                           key + "' -out '" + cert + "' -subj /CN=localhost -days 1 >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0) return;

        int out[2];
        if (::pipe(out) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output becomes the pipe's write end, from which the loop below
        // reads the port.
        posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> args{"openssl", "s_server", "-accept", "127.0.0.1:0", "-cert", cert, "-key", key,
                                      "-www"};
        // posix_spawnp wants writable char pointers ended by a null one. They point into `args`,
        // which must stay alive and unchanged until the call returns.
        std::vector<char*> argv;
        for (auto& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        // On failure the pid is set back to -1, so the destructor has nothing to signal or wait
        // for.
        if (posix_spawnp(&pid_, "openssl", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(out[1]);
        // The parent has closed its copy of the write end, so if the child exits early the read
        // returns 0 and the loop stops before its deadline.
        Fd output(out[0]);
        // Among its first lines it prints "ACCEPT 127.0.0.1:<port>" once it listens.
        std::string line;
        auto deadline = Clock::now() + 5s;
        while (port_ == 0 && wait_readable(output.get(), deadline)) {
            char c;
            if (::read(output.get(), &c, 1) != 1) break;
            if (c != '\n') {
                line.push_back(c);
                continue;
            }
            auto colon = line.rfind(':');
            if (line.starts_with("ACCEPT ") && colon != std::string::npos) port_ = std::atoi(line.c_str() + colon + 1);
            line.clear();
        }
        // The read end stays open for as long as the server runs; closing it would leave the
        // server writing to a broken pipe.
        output_ = std::move(output);
    }
    ~TlsServer() {
        // The check matters because kill with -1 would signal every process this user may signal.
        // The wait after it reaps the child, so no zombie stays behind.
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    std::uint16_t port() const { return static_cast<std::uint16_t>(port_); }

private:
    pid_t pid_ = -1;
    int port_ = 0;
    Fd output_;
};

TEST_F(CanvasProxy, TunnelCarriesATlsSessionToALocalServer) {
    // The process id in the name keeps test processes running side by side out of each other's
    // directory.
    struct TempDir {
        std::filesystem::path path = std::filesystem::temp_directory_path() /
                                     ("canvas-proxy-tls-" + std::to_string(::getpid()));
        TempDir() { std::filesystem::create_directories(path); }
        ~TempDir() { std::filesystem::remove_all(path); }
    } dir;
    {
        // Lives in an inner block, so the server is stopped before `dir` removes the key and
        // certificate.
        TlsServer server(dir.path);
        ASSERT_NE(server.port(), 0) << "openssl s_server did not start";
        start(page_granting({"https://127.0.0.1:" + std::to_string(server.port())}));

        auto client = request("CONNECT 127.0.0.1:" + std::to_string(server.port()) + " HTTP/1.1\r\n\r\n");
        ASSERT_EQ(read_some_within(client.get(), 2s, TUNNEL_OPEN.size()).bytes, TUNNEL_OPEN);

        // The SSL calls block on the socket without the poll helpers, so a receive time-out keeps
        // a stuck handshake or read from hanging the test.
        timeval limit{5, 0};
        ::setsockopt(client.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        SSL_CTX* context = SSL_CTX_new(TLS_client_method());
        SSL* tls = SSL_new(context);
        SSL_set_fd(tls, client.get());
        // The handshake runs end to end through the tunnel. A new client context does not verify
        // the peer by default, so the self-signed certificate is accepted here.
        ASSERT_EQ(SSL_connect(tls), 1) << ERR_error_string(ERR_get_error(), nullptr);
        const std::string get = "GET / HTTP/1.0\r\n\r\n";
        ASSERT_EQ(SSL_write(tls, get.data(), static_cast<int>(get.size())), static_cast<int>(get.size()));
        std::string reply;
        char buffer[4096];
        // The request is HTTP/1.0, so the end of the connection marks the end of the reply;
        // SSL_read then returns 0 or less and the loop stops.
        for (int n; (n = SSL_read(tls, buffer, sizeof buffer)) > 0;) reply.append(buffer, static_cast<std::size_t>(n));
        SSL_free(tls);
        SSL_CTX_free(context);
        EXPECT_TRUE(reply.starts_with("HTTP/1.0 200 ok")) << reply.substr(0, 200);
    }
}

// --- the watch -----------------------------------------------------------------------------------

TEST_F(CanvasProxy, ChangingThePageOnTheCanvasCutsAnOpenTunnelWithinHalfASecond) {
    std::uint16_t port = 0;
    auto upstream = listen_loopback(port);
    start(page_granting({http_origin(port)}));

    Fd client, server;
    ASSERT_NO_FATAL_FAILURE(open_tunnel(upstream.get(), port, client, server));
    // Unchanged, the tunnel outlives several watch rounds.
    EXPECT_FALSE(read_some_within(client.get(), 1200ms).ended);

    auto changed = Clock::now();
    // The new page still grants the same host, so the cut must come from the change of version.
    canvas->set(page_granting({http_origin(port)}, 2));
    auto client_side = read_to_end(client.get(), 2s);
    auto client_closed = Clock::now() - changed;
    auto server_side = read_to_end(server.get(), 2s);
    auto server_closed = Clock::now() - changed;
    EXPECT_TRUE(client_side.ended);
    EXPECT_TRUE(server_side.ended);
    // Half a second for the proxy to notice, plus 150 ms of slack for scheduling. The server's
    // time is taken after the client's read and so includes it.
    EXPECT_LT(client_closed, 650ms);
    EXPECT_LT(server_closed, 650ms);
}

// --- time-outs and limits ------------------------------------------------------------------------

TEST_F(CanvasProxy, DropsAStalledOrOverlongHeadWithoutAReply) {
    canvas_proxy::ProxyOptions options;
    options.head_read_timeout = 150ms;
    // The port is granted, so the drops below are down to the head and not to a refusal.
    start(page_granting({"http://127.0.0.1:9"}), options);

    auto started = Clock::now();
    auto silent = connect_loopback(proxy_port);
    auto nothing = read_to_end(silent.get(), 3s);
    EXPECT_TRUE(nothing.ended);
    EXPECT_EQ(nothing.bytes, "");
    // Well under the 3 s that read_to_end() would wait, so it is the proxy's own limit that ended
    // the connection.
    EXPECT_LT(Clock::now() - started, 1s);

    // Bytes keep coming, but each read is within the limit: the head still stalls once
    // they stop.
    auto partial = request("GET http://127.0.0.1:9/ HTTP/1.1\r\n");
    std::this_thread::sleep_for(100ms);
    send_all(partial.get(), "Host: x\r\n");
    auto cut = read_to_end(partial.get(), 3s);
    EXPECT_TRUE(cut.ended);
    EXPECT_EQ(cut.bytes, "");

    // The start of the head is 37 bytes, so 16,437 bytes go out without a blank line, 53 more than
    // the longest head the next test gets accepted.
    auto overlong = request("GET http://127.0.0.1:9/ HTTP/1.1\r\nX: " + std::string(16'400, 'a'));
    auto dropped = read_to_end(overlong.get(), 3s);
    EXPECT_TRUE(dropped.ended);
    EXPECT_EQ(dropped.bytes, "");
}

TEST_F(CanvasProxy, AcceptsAHeadWhoseEndArrivesJustBeforeTheLimitOrAcrossTwoReads) {
    std::uint16_t port = 0;
    auto upstream = listen_loopback(port);
    start(page_granting({http_origin(port)}));
    // Sizes of the whole head, and where the client pauses in it (0: no pause). A head of
    // 2,050 bytes sent at once ends past the proxy's first read of 2,048 bytes, so its
    // blank line straddles two reads; so does one sent in two parts split inside it.
    const std::pair<std::size_t, std::size_t> cases[] = {{16'384, 0}, {2'050, 0}, {400, 399}};
    for (auto [size, pause_at] : cases) {
        std::string head = "GET http://127.0.0.1:" + std::to_string(port) + "/ HTTP/1.1\r\nX: ";
        // The padding makes up for the length of the port number; the 4 is the closing blank line.
        // With a five-digit port the start is 41 bytes, so a head of 400 gets 355 letters.
        head += std::string(size - head.size() - 4, 'a') + "\r\n\r\n";
        ASSERT_EQ(head.size(), size);
        // A pause at 399 of 400 holds back just the final line feed, so the blank line is split at
        // its last byte.
        auto client = request(std::string_view(head).substr(0, pause_at ? pause_at : size));
        if (pause_at) {
            // Long enough for the proxy to take the first part in a read of its own.
            std::this_thread::sleep_for(100ms);
            send_all(client.get(), std::string_view(head).substr(pause_at));
        }
        auto server = accept_within(upstream.get(), 2s);
        ASSERT_TRUE(server) << size;
        // 18 characters reach just past "X:"; what follows is padding.
        EXPECT_EQ(read_head_within(server.get()).substr(0, 18), "GET / HTTP/1.1\r\nX:") << size;
    }
}

TEST_F(CanvasProxy, AnswersBadGatewayWhenTheServerRefusesOrNeverAccepts) {
    // A listener with a full backlog never completes another handshake.
    std::uint16_t full_port = 0;
    auto full = listen_loopback(full_port, 0);
    // Keeps the sockets open, so their places in the backlog stay taken until the test ends.
    std::vector<Fd> queued;
    for (int i = 0; i < 4; ++i) {
        // Non-blocking, because connect would otherwise hang here as soon as the backlog is full.
        Fd fd(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        auto address = loopback(full_port);
        ::connect(fd.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
        queued.push_back(std::move(fd));
    }
    std::uint16_t closed_port = 0;
    listen_loopback(closed_port);  // bound and closed again at once: nothing listens there

    canvas_proxy::ProxyOptions options;
    options.connect_timeout = 200ms;
    start(page_granting({http_origin(full_port), http_origin(closed_port)}), options);

    // The closed port refuses at once, while the full one runs into the 200 ms connect time-out.
    // The client must get the same reply for both.
    for (auto port : {closed_port, full_port}) {
        auto started = Clock::now();
        auto client = request("GET http://127.0.0.1:" + std::to_string(port) + "/ HTTP/1.1\r\n\r\n");
        EXPECT_EQ(read_to_end(client.get(), 3s).bytes, BAD_GATEWAY) << port;
        EXPECT_LT(Clock::now() - started, 2s) << port;
    }
}

TEST_F(CanvasProxy, APeerThatVanishesMidReplyEndsOnlyThatConnection) {
    std::uint16_t port = 0;
    auto upstream = listen_loopback(port);
    start(page_granting({http_origin(port)}));
    {
        auto client = request("GET http://127.0.0.1:" + std::to_string(port) + "/ HTTP/1.1\r\n\r\n");
        auto server = accept_within(upstream.get(), 2s);
        ASSERT_TRUE(server);
        // Waits until the request has reached the server, so that the client disappears during the
        // reply and not before the forwarding.
        read_head_within(server.get());
        client.reset();  // gone before the reply
        // 1 MiB gives the proxy plenty to write to a client that is gone. It is sent with a plain
        // send whose result is ignored, since the proxy may drop this connection partway.
        std::string big(1 << 20, 'x');
        ::send(server.get(), big.data(), big.size(), MSG_NOSIGNAL);
        std::this_thread::sleep_for(100ms);
    }
    // The process is still here and the proxy still serves.
    auto client = request("GET http://127.0.0.1:" + std::to_string(port) + "/ HTTP/1.1\r\n\r\n");
    // A second connection reaching the server shows that the proxy still accepts and forwards
    // after the failed one.
    EXPECT_TRUE(accept_within(upstream.get(), 2s));
}

}  // namespace
