// Soaks the agent link against a misbehaving stand-in agent: thousands of calls while the
// agent drops the connection at random points, sends half lines, floods events, sends
// lines far past the link's limit, lines nested millions deep or made of millions of
// empty arrays, and invalid UTF-8. Every call must settle, with its own reply or with the
// refusal of a lost (or not yet restored) connection, and memory must end where it began.
//
//   link-soak [--calls N] [--seed S]
//
// Prints one line of figures and exits non-zero when a call did not settle, settled
// wrongly, or resident memory grew by more than the limit.
#include "app/edge.hpp"
#include "base/runtime.hpp"

#include <malloc.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

// Under AddressSanitizer freed memory sits in its quarantine, so resident memory says
// nothing about the link there; the soak still checks that every call settles.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool memory_measured = false;
#else
constexpr bool memory_measured = true;
#endif
#else
constexpr bool memory_measured = true;
#endif

// Resident and peak resident memory of this process, in KiB.
long status_kib(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    }
    return 0;
}

bool send_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) return false;
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

// The misbehaving agent: one connection at a time, one request line at a time, each
// answered (or not) by a behaviour drawn at random.
class Agent {
public:
    Agent(std::filesystem::path path, unsigned seed) : random_(seed) {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 4) != 0) {
            std::perror("link-soak: listen");
            std::exit(2);
        }
        over_long_.assign(20u << 20, 'A');  // no line feed within the link's limit
        chunk_ = R"({"event":"ovra.http.chunk","request":"h","data_base64":")" + std::string(12u << 20, 'Q') + "\"}\n";
        deep_ = R"({"event":"deep","payload":)" + std::string(2'000'000, '[') + std::string(2'000'000, ']') + "}\n";
        wide_ = R"({"event":"wide","payload":[)";
        while (wide_.size() < (16u << 20) - 16) wide_ += "[],";
        wide_ += "[]]}\n";
    }

    // Serves until the process is ended.
    [[noreturn]] void serve() {
        for (;;) {
            int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (connection < 0) std::_Exit(0);
            converse(connection);
            ::close(connection);
        }
    }

    // Answers request lines until a behaviour ends the connection or the link does.
    void converse(int fd) {
        std::string buffer;
        char piece[65536];
        for (;;) {
            std::size_t end;
            while ((end = buffer.find('\n')) == std::string::npos) {
                ssize_t count = ::recv(fd, piece, sizeof piece, 0);
                if (count <= 0) return;
                buffer.append(piece, static_cast<std::size_t>(count));
            }
            json request = json::parse(buffer.substr(0, end), nullptr, false);
            buffer.erase(0, end + 1);
            if (!request.is_object() || !request.contains("id")) continue;  // the subscription
            std::string reply = dump_compact({{"id", request["id"]}, {"ok", true}}) + "\n";
            int roll = static_cast<int>(random_() % 100);
            bool alive = true;
            if (roll < 4) {  // half a line, then gone
                send_all(fd, reply.substr(0, reply.size() / 2));
                return;
            } else if (roll < 8) {  // gone without a word
                return;
            } else if (roll < 11) {  // far past the limit: the link drops the connection
                send_all(fd, over_long_);
                return;
            } else if (roll < 16) {  // a flood of events
                std::string flood;
                for (int index = 0; index < 2000; ++index) flood += R"({"event":"status","n":)" + std::to_string(index) + "}\n";
                alive = send_all(fd, flood);
            } else if (roll < 20) {  // invalid UTF-8 and text that is not JSON
                alive = send_all(fd, "{\"event\":\"x\",\"t\":\"\xff\xfe\xc0\xaf\"}\n\xff\xff not json\n[1,2]\n\n");
            } else if (roll < 23) {
                alive = send_all(fd, chunk_);
            } else if (roll < 26) {
                alive = send_all(fd, deep_);
            } else if (roll < 28) {
                alive = send_all(fd, wide_);
            }
            if (!alive || !send_all(fd, reply)) return;
        }
    }

    std::mt19937 random_;
    int listener_ = -1;
    std::string over_long_, chunk_, deep_, wide_;
};

}  // namespace

int main(int argc, char** argv) {
    long calls = 3000;
    unsigned seed = 1;
    for (int index = 1; index + 1 < argc; index += 2) {
        if (std::strcmp(argv[index], "--calls") == 0) calls = std::atol(argv[index + 1]);
        if (std::strcmp(argv[index], "--seed") == 0) seed = static_cast<unsigned>(std::atol(argv[index + 1]));
    }
    auto dir = std::filesystem::temp_directory_path() / ("link-soak-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto path = dir / "control.sock";

    // The agent lives in a process of its own, so the figures are the link's alone.
    std::fflush(nullptr);
    pid_t agent = ::fork();
    if (agent == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // never outlive the soak, whatever ends it
        Agent(path, seed).serve();
    }
    while (!std::filesystem::exists(path)) std::this_thread::sleep_for(std::chrono::milliseconds(5));

    std::atomic<long> events{0};
    std::mutex mutex;
    std::condition_variable changed;
    bool connected = false;
    long settled = 0, replies = 0, lost = 0, wrong = 0, drops = 0;
    {
        Runtime runtime{2, 1};
        // Reconnect at once: the point is many drops, not the pause between them.
        edge::Backoff quick{std::chrono::milliseconds(1), std::chrono::milliseconds(5), std::chrono::milliseconds(1)};
        auto client = edge::EdgeClient::start(
            runtime.executor(), path, [&](json, std::string_view) { ++events; },
            [&](bool now) {
                std::lock_guard lock(mutex);
                if (connected && !now) ++drops;
                connected = now;
                changed.notify_all();
            },
            quick);
        {
            std::unique_lock lock(mutex);
            changed.wait_for(lock, std::chrono::seconds(10), [&] { return connected; });
        }
        const auto started = std::chrono::steady_clock::now();
        constexpr long in_flight = 16;
        long made = 0;
        bool stuck = false;
        auto make_calls = [&](long until) {
            for (; made < until && !stuck; ++made) {
                {
                    std::unique_lock lock(mutex);
                    // Calls made while the link reconnects would only be refused at once.
                    // Calls that never settle show here: nothing more is sent, and the run fails.
                    stuck = !changed.wait_for(lock, std::chrono::seconds(30),
                                              [&] { return made - settled < in_flight && connected; });
                    if (stuck) break;
                }
                client->request("status", {{"n", made}}, std::chrono::seconds(10), [&, number = made](json reply) {
                    std::lock_guard lock(mutex);
                    ++settled;
                    auto error = reply.value("error", std::string());
                    if (reply.value("ok", false) && reply.value("id", -1L) >= 0) {
                        ++replies;
                    } else if (error == "The agent disconnected." ||
                               error == "Not connected to this computer's Ovra agent.") {
                        ++lost;
                    } else {
                        ++wrong;
                        std::fprintf(stderr, "link-soak: call %ld settled with %s\n", number, dump_compact(reply).c_str());
                    }
                    changed.notify_all();
                });
            }
            std::unique_lock lock(mutex);
            changed.wait_for(lock, std::chrono::seconds(30), [&] { return settled == made; });
        };
        // A tenth of the calls first, so that "before" is a link that has met every kind
        // of line once and "after" shows only what the rest added.
        make_calls(calls / 10);
        ::malloc_trim(0);
        const long before = status_kib("VmRSS:");
        make_calls(calls);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // The allocator keeps freed memory for reuse; what the link still holds is what
        // is left once that is handed back.
        const long cached = status_kib("VmRSS:");
        ::malloc_trim(0);
        const long after = status_kib("VmRSS:");
        const long peak = status_kib("VmHWM:");
        bool failed;
        {
            std::lock_guard lock(mutex);
            std::printf(
                "link-soak: %ld calls in %.1f s, %ld agent drops, %ld events; settled %ld (%ld replies, %ld "
                "lost-connection refusals, %ld wrong); resident %.1f MiB before, %.1f MiB after (ratio %.2f; %.1f MiB "
                "before the allocator's cache is returned), peak %.1f MiB\n",
                calls, seconds, drops, events.load(), settled, replies, lost, wrong, before / 1024.0, after / 1024.0,
                static_cast<double>(after) / static_cast<double>(before), cached / 1024.0, peak / 1024.0);
            std::fflush(stdout);
            // Bounded means a few of the longest lines at most, however many calls were made.
            failed = settled != calls || wrong != 0 || (memory_measured && after - before > 128 * 1024);
        }
        // The agent goes first, so the link stops reconnecting; the runtime's threads may
        // still report the lost connection, which takes the lock released above.
        ::kill(agent, SIGKILL);
        ::waitpid(agent, nullptr, 0);
        runtime.stop();
        std::filesystem::remove_all(dir);
        if (failed) std::_Exit(1);
    }
    return 0;
}
