#pragma once
// Starts the stand-in edge agent (see `stub_agent_program`) in a fresh temporary
// state directory and drives it over its control channel, so a test can script replies,
// push events and raw bytes, drop the connection and wait for what the program sent
// without sleeping. Blocking calls; use from the test's own thread.
//
//   test_support::StubAgent agent;                 // scripted, no spontaneous events
//   agent.reply("status", {{"ok", true}});
//   ... start the code under test against agent.state_dir() ...
//   ASSERT_TRUE(agent.wait_for_op("status"));
//   auto sent = agent.requests("status");
#include "base/json.hpp"

#include <openssl/evp.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace test_support {

// The stand-in agent's program: OVRA_STUB_AGENT when set (CTest sets it), else the one
// this build made, so a test binary also runs on its own.
inline std::string stub_agent_program() {
    if (const char* program = std::getenv("OVRA_STUB_AGENT"); program != nullptr && *program != '\0') return program;
#ifdef OVRA_STUB_AGENT_BUILT
    if (std::error_code error; std::filesystem::exists(OVRA_STUB_AGENT_BUILT, error)) return OVRA_STUB_AGENT_BUILT;
#endif
    throw std::runtime_error(
        "the stand-in agent was not found: build the stub-agent target or set OVRA_STUB_AGENT to its path");
}

class StubAgent {
public:
    struct Options {
        bool demo = false;                     // answer the usual operations and greet on subscribe
        std::vector<std::string> extra_args;  // passed on unchanged
    };

    StubAgent() : StubAgent(Options{}) {}

    explicit StubAgent(Options options) {
        const std::string program = stub_agent_program();
        // Short on purpose: the control socket must fit a socket address.
        std::string pattern = "/tmp/ovra-stub-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        root_ = pattern;

        std::vector<std::string> arguments{program,          "--state-dir", state_dir().native(),
                                           "--control",      control_channel().native(),
                                           "--record",       record_path().native(),
                                           "--exit-on-stdin-close"};
        if (options.demo) arguments.push_back("--demo");
        for (auto& extra : options.extra_args) arguments.push_back(extra);
        std::vector<char*> argv;
        for (auto& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);

        // Its standard input is a pipe we hold: if the test dies, the agent exits too.
        int pipe_ends[2];
        if (::pipe2(pipe_ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe2 failed");
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipe_ends[0], STDIN_FILENO);
        int spawned = ::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipe_ends[0]);
        stdin_ = pipe_ends[1];
        if (spawned != 0) {
            pid_ = -1;
            cleanup();
            throw std::runtime_error("could not start the stand-in agent");
        }
        connect_control();
        socket_path_ = command({{"cmd", "stats"}}).at("socket").get<std::string>();
    }

    ~StubAgent() { cleanup(); }
    StubAgent(const StubAgent&) = delete;
    StubAgent& operator=(const StubAgent&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::filesystem::path state_dir() const { return root_ / "state"; }
    // The agent socket, as the stand-in computed it from the state directory.
    const std::filesystem::path& socket_path() const { return socket_path_; }
    std::filesystem::path record_path() const { return root_ / "record.jsonl"; }
    std::filesystem::path control_channel() const { return root_ / "control.sock"; }
    pid_t pid() const { return pid_; }

    // One control command and its answer; see tools/stub-agent/README.md.
    json command(const json& request) {
        std::string line = dump_compact(request) + "\n";
        write_all(line);
        return json::parse(read_line(), nullptr, false);
    }

    // Sends an event object (or any JSON value) as one line on every agent connection.
    void push(const json& event) { expect_ok(command({{"cmd", "send"}, {"line", event}})); }
    void send_line(const json& value) { push(value); }

    // Sends bytes exactly as given (any bytes: invalid UTF-8, no line feed ...).
    void send_raw(std::string_view bytes) {
        expect_ok(command({{"cmd", "raw"}, {"base64", base64(bytes)}}));
    }

    // Sends prefix + `count` copies of `fill` + suffix, for lines too big to script by hand.
    void send_filled(std::string_view prefix, char fill, std::size_t count, std::string_view suffix) {
        expect_ok(command({{"cmd", "raw"},
                           {"base64", base64(prefix)},
                           {"fill", std::string(1, fill)},
                           {"count", count},
                           {"suffix", std::string(suffix)}}));
    }

    // Answers `op` with `reply` (plus the request's "id") after `delay`; `times` 0 keeps
    // the rule until it is replaced, otherwise it is used up after that many requests
    // (used-up rules go first, in the order they were given).
    void reply(std::string_view op, const json& reply, std::chrono::milliseconds delay = {}, int times = 0) {
        expect_ok(command({{"cmd", "reply"},
                           {"op", std::string(op)},
                           {"reply", reply},
                           {"delay_ms", delay.count()},
                           {"times", times}}));
    }

    void never_answer(std::string_view op, int times = 0) {
        expect_ok(command({{"cmd", "reply"}, {"op", std::string(op)}, {"never", true}, {"times", times}}));
    }

    bool wait_for_op(std::string_view op, std::size_t count = 1,
                     std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        return wait({{"op", std::string(op)}, {"count", count}}, timeout);
    }
    bool wait_for_lines(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        return wait({{"lines", count}}, timeout);
    }
    bool wait_for_connections(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        return wait({{"connections", count}}, timeout);
    }
    bool wait_for_disconnections(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
        return wait({{"disconnections", count}}, timeout);
    }

    // Every line received from the program so far, without line feeds, in order.
    std::vector<std::string> recorded() const {
        std::vector<std::string> lines;
        std::ifstream file(record_path(), std::ios::binary);
        for (std::string line; std::getline(file, line);) lines.push_back(line);
        return lines;
    }

    // The received requests for one operation, parsed.
    std::vector<json> requests(std::string_view op) const {
        std::vector<json> found;
        for (const auto& line : recorded()) {
            json value = json::parse(line, nullptr, false);
            if (value.is_object() && value.value("op", "") == op) found.push_back(std::move(value));
        }
        return found;
    }

    void drop() { expect_ok(command({{"cmd", "drop"}})); }
    void stop_listening() { expect_ok(command({{"cmd", "stop_listening"}})); }
    void listen() { expect_ok(command({{"cmd", "listen"}})); }

private:
    static std::string base64(std::string_view bytes) {
        std::string text(4 * ((bytes.size() + 2) / 3) + 1, '\0');
        int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                     reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<int>(bytes.size()));
        text.resize(static_cast<std::size_t>(length));
        return text;
    }

    static void expect_ok(const json& answer) {
        if (!answer.is_object() || answer.value("ok", false) != true) {
            throw std::runtime_error("the stand-in agent refused a command: " + dump_compact(answer));
        }
    }

    bool wait(json condition, std::chrono::milliseconds timeout) {
        condition["cmd"] = "wait";
        condition["timeout_ms"] = timeout.count();
        auto answer = command(condition);
        return answer.is_object() && answer.value("ok", false) == true;
    }

    void connect_control() {
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::string path = control_channel().native();
        path.copy(address.sun_path, sizeof address.sun_path - 1);
        while (std::chrono::steady_clock::now() < deadline) {
            int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (::connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
                control_ = descriptor;
                return;
            }
            ::close(descriptor);
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        cleanup();
        throw std::runtime_error("the stand-in agent did not open its control channel");
    }

    void write_all(std::string_view bytes) {
        while (!bytes.empty()) {
            auto written = ::send(control_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (written < 0 && errno == EINTR) continue;
            if (written <= 0) throw std::runtime_error("the stand-in agent's control channel closed");
            bytes.remove_prefix(static_cast<std::size_t>(written));
        }
    }

    std::string read_line() {
        for (;;) {
            if (auto end = inbox_.find('\n'); end != std::string::npos) {
                std::string line = inbox_.substr(0, end);
                inbox_.erase(0, end + 1);
                return line;
            }
            pollfd ready{control_, POLLIN, 0};
            if (::poll(&ready, 1, 120'000) <= 0) throw std::runtime_error("the stand-in agent did not answer");
            char chunk[65536];
            auto count = ::read(control_, chunk, sizeof chunk);
            if (count < 0 && errno == EINTR) continue;
            if (count <= 0) throw std::runtime_error("the stand-in agent's control channel closed");
            inbox_.append(chunk, static_cast<std::size_t>(count));
        }
    }

    void cleanup() {
        if (control_ >= 0) ::close(control_);
        control_ = -1;
        if (stdin_ >= 0) ::close(stdin_);
        stdin_ = -1;
        if (pid_ > 0) {
            // Closing its standard input ends it; a stuck one is killed after a while.
            int status = 0;
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            while (::waitpid(pid_, &status, WNOHANG) == 0) {
                if (std::chrono::steady_clock::now() > deadline) {
                    ::kill(pid_, SIGKILL);
                    ::waitpid(pid_, &status, 0);
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            pid_ = -1;
        }
        if (!root_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(root_, ignored);
            root_.clear();
        }
    }

    std::filesystem::path root_;
    std::filesystem::path socket_path_;
    pid_t pid_ = -1;
    int stdin_ = -1;
    int control_ = -1;
    std::string inbox_;
};

}  // namespace test_support
