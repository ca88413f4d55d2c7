// Throughput and connection set-up cost of the canvas proxy against a loopback server,
// measured side by side with direct connections to the same server in the same run.
//
// Run:  cmake -G Ninja -B build-canvas -S . -DCMAKE_BUILD_TYPE=Release && ninja -C build-canvas canvas_proxy_bench && ./build-canvas/canvas_proxy_bench [MiB] [connections]
//       (defaults: 256 MiB per transfer, 400 connections for the set-up median; THREADS=n
//       sizes the runtime, by default as the app sizes it)
//
// Modes: "direct" (client to server), "tunnel" (CONNECT through the proxy, then the same
// request inside), "plain" (an absolute-form GET the proxy rewrites and forwards).
#include "canvas/canvas_proxy.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Takes the port in host order and converts it here. Port 0, as the server passes it, asks the
// kernel to pick a free port at bind.
sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A single send may take only part of the buffer, so the loop moves the pointer on until nothing
// is left. With MSG_NOSIGNAL, writing to a closed connection makes this return false instead of
// raising SIGPIPE.
bool send_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        auto sent = ::send(fd, data, size, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

// Reads one byte at a time so that nothing past the blank line is taken: body bytes, or the
// response inside a tunnel, stay in the socket for the next read. On a close or error it returns
// the part that arrived, so callers check the text themselves.
std::string read_head(int fd) {
    std::string head;
    char c;
    while (head.find("\r\n\r\n") == std::string::npos && ::recv(fd, &c, 1, 0) == 1) head.push_back(c);
    return head;
}

// Answers "GET /bytes/N" with N bytes after a response head, then closes.
class Server {
public:
    Server() {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        auto address = loopback(0);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 512);
        // The kernel chose the port at bind, so it has to be read back. The thread starts last,
        // when the listening socket and the port are both in place.
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { accept_loop(); });
    }
    ~Server() {
        // The flag is set before the socket is shut down: the shutdown wakes the blocked accept
        // with an error, and the loop must then find the flag set, or the join would wait on it.
        // Detached connection threads are not waited for.
        stopping_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        ::close(listener_);
        thread_.join();
    }
    std::uint16_t port() const { return port_; }

private:
    void accept_loop() {
        while (!stopping_) {
            int fd = ::accept(listener_, nullptr, nullptr);
            // A failed accept goes back to the loop condition, which is how the loop notices the
            // destructor's flag.
            if (fd < 0) continue;
            std::thread([fd] { serve(fd); }).detach();
        }
    }
    static void serve(int fd) {
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto head = read_head(fd);
        auto at = head.find("/bytes/");
        // The 7 is the length of "/bytes/", and strtoull stops at the first non-digit: "GET
        // /bytes/1048576 HTTP/1.1" gives 1048576. A head without that path gets an empty body.
        std::uint64_t size = at == std::string::npos ? 0 : std::strtoull(head.c_str() + at + 7, nullptr, 10);
        auto response = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(size) + "\r\nConnection: close\r\n\r\n";
        send_all(fd, response.data(), response.size());
        // Built once and then only read, so all connection threads send from the same block and
        // filling it is not paid for per request.
        static const std::vector<char> block(256 * 1024, 'x');
        while (size > 0) {
            // The last piece may be shorter: 600 KiB goes out as 256, 256 and 88 KiB.
            auto chunk = static_cast<std::size_t>(std::min<std::uint64_t>(size, block.size()));
            if (!send_all(fd, block.data(), chunk)) break;
            size -= chunk;
        }
        ::shutdown(fd, SHUT_WR);
        // After the sending side is shut down, the socket is read until the client closes. Closing
        // with unread input could reset the connection and cut off body bytes still on their way.
        char sink[4096];
        while (::recv(fd, sink, sizeof sink, 0) > 0) {
        }
        ::close(fd);
    }

    int listener_ = -1;
    std::uint16_t port_ = 0;
    // Atomic because the destructor's thread writes it while the accept thread reads it.
    std::atomic<bool> stopping_{false};
    std::thread thread_;
};

// The values 0, 1 and 2 also serve as indexes into the arrays of rates and ratios in main.
enum class Mode { Direct, Tunnel, Plain };

// One request of `size` bytes; returns the bytes of body received (or -1 on failure).
long long fetch(Mode mode, std::uint16_t server, std::uint16_t proxy, std::uint64_t size) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Only a direct request connects to the server itself. In the other two modes the server's
    // address travels in the request text, as the authority.
    auto address = loopback(mode == Mode::Direct ? server : proxy);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    const auto authority = "127.0.0.1:" + std::to_string(server);
    const auto path = "/bytes/" + std::to_string(size);
    std::string request;
    if (mode == Mode::Tunnel) {
        auto connect = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n\r\n";
        send_all(fd, connect.data(), connect.size());
        // The whole answer head must equal the expected one; a refusal or a connection closed
        // early counts as a failed fetch.
        if (read_head(fd) != canvas_proxy::TUNNEL_OPEN) {
            ::close(fd);
            return -1;
        }
    }
    // The proxy sees no earlier CONNECT here, so the request line has to name the server in full.
    // Inside a tunnel the request is the same as a direct one.
    if (mode == Mode::Plain) {
        request = "GET http://" + authority + path + " HTTP/1.1\r\nHost: " + authority + "\r\n\r\n";
    } else {
        request = "GET " + path + " HTTP/1.1\r\nHost: " + authority + "\r\n\r\n";
    }
    send_all(fd, request.data(), request.size());
    auto head = read_head(fd);
    if (!head.starts_with("HTTP/1.1 200")) {
        ::close(fd);
        return -1;
    }
    // Kept between calls, so that only the first fetch on a thread pays for allocating it.
    static thread_local std::vector<char> buffer(256 * 1024);
    long long body = 0;
    // The end of the body is the server closing the connection, not the Content-Length. A receive
    // error ends the loop too, and the caller finds it by comparing the count with the size it
    // asked for.
    for (;;) {
        auto n = ::recv(fd, buffer.data(), buffer.size(), 0);
        if (n <= 0) break;
        body += n;
    }
    ::close(fd);
    return body;
}

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

const char* name_of(Mode mode) {
    switch (mode) {
        case Mode::Direct: return "direct";
        case Mode::Tunnel: return "tunnel";
        case Mode::Plain: return "plain";
    }
    return "?";
}

}  // namespace

int main(int argc, char** argv) {
    canvas_proxy::ignore_sigpipe();
    const std::uint64_t mib = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 256;
    const int connections = argc > 2 ? std::atoi(argv[2]) : 400;
    const std::uint64_t size = mib * 1024 * 1024;

    Server server;
    // The server has to be running first, because its kernel-chosen port is written into the
    // page's list of hosts.
    const json page = {{"kind", "html"},
                       {"id", "bench"},
                       {"version", 1},
                       {"content",
                        {{"key", "0"},
                         {"network",
                          {{"granted", true},
                           {"requested",
                            {{"level", "hosts"},
                             {"hosts", {"http://127.0.0.1:" + std::to_string(server.port())}}}}}}}}};
    canvas_proxy::arm(page);
    Runtime runtime{static_cast<unsigned>(std::getenv("THREADS") ? std::atoi(std::getenv("THREADS")) : 0)};
    // The page is put behind a shared pointer once; each call of the lambda wraps that same
    // pointer.
    auto proxy = canvas_proxy::start_canvas_proxy(runtime, [shown = std::make_shared<const json>(page)] { return Artifact(shown); });
    if (!proxy) {
        std::fprintf(stderr, "the proxy did not start\n");
        return 1;
    }

    // Direct must stay first: the other modes divide by its rate from the same round, and the
    // set-up part subtracts its median.
    const Mode modes[] = {Mode::Direct, Mode::Tunnel, Mode::Plain};
    // The modes take turns within each round, so that load from elsewhere on the machine
    // falls on all of them alike; the ratios are taken within a round.
    constexpr int rounds = 7;
    std::vector<double> rates[3];
    std::vector<double> ratios[3];
    for (int round = 0; round < rounds; ++round) {
        double direct = 0;
        for (auto mode : modes) {
            // The time covers the whole fetch: connecting, any CONNECT exchange, the request, the
            // body and the close.
            auto start = Clock::now();
            auto received = fetch(mode, server.port(), *proxy, size);
            auto elapsed = seconds_since(start);
            if (received != static_cast<long long>(size)) {
                std::fprintf(stderr, "%s: received %lld of %llu bytes\n", name_of(mode), received,
                             static_cast<unsigned long long>(size));
                return 1;
            }
            // 256 MiB in half a second is 512 MiB/s.
            double rate = static_cast<double>(size) / (1024 * 1024) / elapsed;
            if (mode == Mode::Direct) direct = rate;
            rates[static_cast<int>(mode)].push_back(rate);
            ratios[static_cast<int>(mode)].push_back(rate / direct);
        }
    }
    // Takes a copy because sorting would disturb the caller's order. Seven rounds give index 3,
    // the true middle.
    auto median = [](std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    std::printf("throughput, %llu MiB per transfer, median of %d interleaved rounds:\n",
                static_cast<unsigned long long>(mib), rounds);
    for (auto mode : modes) {
        auto index = static_cast<int>(mode);
        std::printf("  %-6s %8.0f MiB/s  %.2fx direct\n", name_of(mode), median(rates[index]), median(ratios[index]));
    }

    std::printf("connection set-up, median of %d (connect to end of an empty response):\n", connections);
    double direct_median = 0;
    for (auto mode : modes) {
        std::vector<double> samples;
        samples.reserve(static_cast<std::size_t>(connections));
        for (int i = 0; i < connections; ++i) {
            auto start = Clock::now();
            if (fetch(mode, server.port(), *proxy, 0) != 0) {
                std::fprintf(stderr, "%s: an empty request failed\n", name_of(mode));
                return 1;
            }
            samples.push_back(seconds_since(start) * 1e6);
        }
        // Only the middle element needs to be in its sorted place. With 400 samples that is index
        // 200, the upper of the two middle ones.
        std::nth_element(samples.begin(), samples.begin() + connections / 2, samples.end());
        double median = samples[static_cast<std::size_t>(connections / 2)];
        if (mode == Mode::Direct) direct_median = median;
        std::printf("  %-6s %8.0f us  (+%.0f us over direct)\n", name_of(mode), median, median - direct_median);
    }
    // The runtime stops while the server still exists; the server's destructor runs when main
    // returns.
    runtime.stop();
    return 0;
}
