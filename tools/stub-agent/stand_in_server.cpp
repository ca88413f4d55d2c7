/*
 * Starts a script under bash as a child process and learns its port from the first line it prints,
 * a JSON object with an "origin". Two pipes join the processes: the child's output is read only
 * until that line, while the write end of its input is kept open as a sign that this process still
 * lives. Success leaves that descriptor open on purpose, so it must not be tidied away.
 */
#include "stand_in_server.hpp"

#include <nlohmann/json.hpp>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <string_view>
#include <unistd.h>

extern char** environ;

namespace stub_agent::demo {
namespace {

// The script that runs the server from the source tree; OVRA_STAND_IN_SERVER names another.
std::string server_command() {
    // A variable that is set but empty counts as not set.
    if (const char* given = std::getenv("OVRA_STAND_IN_SERVER"); given && *given) return given;
    return std::string(OVRA_SOURCE_DIR) + "/scripts/ovra-server.sh";
}

// Reads the first line the server prints, waiting at most `limit` in all.
std::optional<std::string> first_line(int descriptor, std::chrono::milliseconds limit) {
    // A fixed end time, so that interrupted calls and output arriving in small pieces do not
    // stretch the wait.
    auto deadline = std::chrono::steady_clock::now() + limit;
    std::string line;
    char byte = 0;
    while (line.size() < 4096) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::nullopt;
        pollfd wanted{descriptor, POLLIN, 0};
        int ready = ::poll(&wanted, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return std::nullopt;
        // One byte per `poll`, so the read has something to return and does not block past the
        // deadline. End of file before a newline gives nothing.
        auto count = ::read(descriptor, &byte, 1);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return std::nullopt;
        if (byte == '\n') return line;
        line.push_back(byte);
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::uint16_t> start_stand_in_server() {
    auto command = server_command();
    int input[2];
    int output[2];
    // Without close-on-exec the child would inherit the write end of its own input and would not
    // see end of file when this process ends. The copies made by `dup2` below do not carry the
    // flag, so they survive the exec.
    if (::pipe2(input, O_CLOEXEC) != 0) return std::nullopt;
    if (::pipe2(output, O_CLOEXEC) != 0) {
        ::close(input[0]);
        ::close(input[1]);
        return std::nullopt;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    std::string shell = "bash";
    std::string flag = "--exit-on-stdin-close";
    char* arguments[] = {shell.data(), command.data(), flag.data(), nullptr};
    pid_t child = 0;
    int spawned = ::posix_spawnp(&child, shell.c_str(), &actions, nullptr, arguments, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);
    // Our end of its standard input stays open, unwritten, for as long as we live.
    if (spawned != 0) {
        ::close(input[1]);
        ::close(output[0]);
        std::fprintf(stderr, "stub-agent: cannot start the stand-in server %s\n", command.c_str());
        return std::nullopt;
    }
    // The first start may compile the server's sources; give it time.
    auto line = first_line(output[0], std::chrono::seconds(30));
    ::close(output[0]);
    std::optional<std::uint16_t> port;
    if (line) {
        constexpr std::string_view loopback = "http://127.0.0.1:";
        auto announced = nlohmann::json::parse(*line, nullptr, false);
        auto origin = announced.is_object() && announced["origin"].is_string() ? announced["origin"].get<std::string>() : "";
        if (origin.starts_with(loopback)) {
            auto number = std::strtoul(origin.c_str() + loopback.size(), nullptr, 10);
            if (number > 0 && number < 65536) port = static_cast<std::uint16_t>(number);
        }
    }
    if (!port) {
        std::fprintf(stderr, "stub-agent: the stand-in server %s did not say where it listens\n", command.c_str());
        ::close(input[1]);
    }
    return port;
}

}  // namespace stub_agent::demo
