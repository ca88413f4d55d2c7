/*
 * Runs the bundled agent as a child process and decides whether the main window may close.
 * `service` checks the setup profile, then looks at the recorded child under one mutex and starts,
 * keeps or restarts it; stopping drops the child's input pipe and polls until it ends or a
 * deadline passes. An exception caught under the lock sets `broken_`, after which later starts and
 * stops refuse. A close check is claimed through an atomic flag, asks the agent for its status,
 * turns the reply into busy kinds and passes them to a callback.
 */
#include "setup/portable.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <thread>

#include "app/edge.hpp"
#include "setup/onboarding.hpp"

namespace portable {

std::atomic<bool> CHECKING_CLOSE{false};

namespace {

namespace fs = std::filesystem;

constexpr const char* UNAVAILABLE = "The service manager is unavailable.";
constexpr const char* STILL_STOPPING = "The bundled agent is still stopping. Try again.";

// A failed read leaves its reason in `error`, which `start_locked` turns into the message shown.
std::optional<fs::path> running_executable(std::error_code& error) {
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return path;
}

// The bundled agent lies here, beside the program's own folder.
fs::path agent_base(const fs::path& program_directory) { return program_directory / "../lib/ovra/edge"; }
fs::path agent_interpreter(const fs::path& base) { return base / "python/bin/python3.14"; }

// Fills in just the hooks the caller left unset. The default profile hook looks the profile up at
// each call, so a setup finished while the program runs counts at the next `service`.
SupervisorOptions with_defaults(SupervisorOptions options) {
    if (!options.executable) options.executable = running_executable;
    if (!options.profile) options.profile = [] { return onboarding::profile(edge::state_dir()); };
    return options;
}

}  // namespace

Supervisor::Supervisor(SupervisorOptions options) : options_(with_defaults(std::move(options))) {}

std::optional<std::string> Supervisor::service(bool restart, bool connected) {
    // Asked before the lock is taken, so an unfinished setup is answered at once even while a stop
    // is waiting.
    if (options_.profile() != "existing") return "Finish setting up Ovra first.";

    std::lock_guard lock(mutex_);
    if (broken_) return UNAVAILABLE;
    try {
        // With no child recorded, a live link must belong to an agent started elsewhere; starting
        // a second one beside it is refused.
        if (!child_) {
            if (connected) return "This app does not own the connected agent.";
            return start_locked();
        }
        std::error_code error;
        auto status = child_->try_wait(error);
        if (error) return error.message();
        // A status means the recorded child has ended. It stays in `child_` until a start replaces
        // it, so a live link now points to some other agent.
        if (status) {
            if (connected) return "Another agent is using this profile.";
            return start_locked();
        }
        // The child is alive and no restart was asked for, so a repeated call changes nothing and
        // counts as success.
        if (!restart) return std::nullopt;
        // A stop that fails keeps the child on record. The next restart then polls that same
        // process again instead of starting another beside it.
        if (auto message = stop_locked()) return message;
        return start_locked();
    } catch (...) {
        broken_ = true;
        return UNAVAILABLE;
    }
}

std::optional<std::string> Supervisor::stop_locked() {
    // Closing our end is the whole request; a child that already lost its pipe (an
    // earlier stop ran out of time) is simply polled again.
    child_->input.reset();
    // The steady clock keeps the wait right when the system time is changed. The defaults, 20
    // seconds in steps of 50 milliseconds, give about 400 polls. Polling comes before the deadline
    // test, so even a deadline of zero looks at the child once.
    const auto deadline = std::chrono::steady_clock::now() + options_.stop_deadline;
    while (true) {
        std::error_code error;
        auto status = child_->try_wait(error);
        if (error) return error.message();
        if (status) return std::nullopt;
        if (std::chrono::steady_clock::now() >= deadline) return STILL_STOPPING;
        std::this_thread::sleep_for(options_.poll_interval);
    }
}

std::optional<std::string> Supervisor::start_locked() {
    std::error_code error;
    auto executable = options_.executable(error);
    // The hook may return nothing without setting an error; the message then falls back to "no
    // such file or directory".
    if (!executable) return (error ? error : std::make_error_code(std::errc::no_such_file_or_directory)).message();
    const fs::path directory = executable->parent_path();
    if (directory.empty()) return "Missing application directory.";

    // For an executable /opt/x/bin/app the directory is /opt/x/bin and the base becomes
    // /opt/x/bin/../lib/ovra/edge.
    const fs::path base = agent_base(directory);
    spawn::Command command;
    // Python's -I ignores the user's environment variables and packages, -S skips the site module
    // and -B writes no bytecode files beside the program.
    command.argv = {agent_interpreter(base).string(), "-ISB", (base / "service.py").string()};
    command.input = spawn::Stream::Pipe;
    command.output = spawn::Stream::Null;
    command.error = spawn::Stream::Null;
    auto child = spawn::start(command, error);
    if (!child) return "The bundled Ovra agent could not start: " + error.message();
    // Recorded only once the start succeeded. After a failed restart `child_` still holds the
    // ended process, which the next `service` call recognises as ended.
    child_ = std::move(*child);
    return std::nullopt;
}

std::optional<std::string> Supervisor::start_at_launch() {
    std::error_code error;
    try {
        auto executable = options_.executable(error);
        if (executable && !executable->parent_path().empty()) {
            // Only a name that is not there at all: a broken or unusable agent is a failure.
            std::error_code unknown;
            const fs::path interpreter = agent_interpreter(agent_base(executable->parent_path()));
            // `symlink_status` does not follow the link, so a dangling one counts as present and
            // goes on to `service`, where the failed start is reported.
            if (fs::symlink_status(interpreter, unknown).type() == fs::file_type::not_found) return std::nullopt;
        }
    } catch (...) {
        // Left to `service`, which says what is wrong.
    }
    return service(false, false);
}

std::optional<std::string> Supervisor::stop_for_update() {
    std::lock_guard lock(mutex_);
    if (broken_) return UNAVAILABLE;
    try {
        if (!child_) return std::nullopt;
        if (auto message = stop_locked()) return message;
        // Forgotten only after it has ended; from here `no_child` answers true and `child_pid` has
        // nothing to report.
        child_.reset();
        return std::nullopt;
    } catch (...) {
        broken_ = true;
        return UNAVAILABLE;
    }
}

bool Supervisor::no_child() {
    // A lock held elsewhere means a start or stop may be under way, so the answer is false, as it
    // is for a broken record or a failed poll: in doubt a child counts as alive.
    std::unique_lock lock(mutex_, std::try_to_lock);
    if (!lock.owns_lock() || broken_) return false;
    if (!child_) return true;
    std::error_code error;
    auto status = child_->try_wait(error);
    if (error) return false;
    return status.has_value();
}

std::optional<pid_t> Supervisor::child_pid() {
    std::lock_guard lock(mutex_);
    if (!child_) return std::nullopt;
    return child_->pid();
}

Supervisor& supervisor() {
    static Supervisor instance;
    return instance;
}

std::optional<std::string> service(bool restart, bool connected) { return supervisor().service(restart, connected); }
std::optional<std::string> start_at_launch() { return supervisor().start_at_launch(); }
std::optional<std::string> stop_for_update() { return supervisor().stop_for_update(); }
bool no_child() { return supervisor().no_child(); }

// Kinds keep the order of their first appearance and appear once. With "ok" true, "busy" of
// ["terminal", "x", "terminal"] and "working" true, the result is terminal, unknown, turn. A reply
// without a true "ok" and a "busy" array holds the close as "unknown".
std::optional<std::vector<std::string>> close_hold(const json& reply) {
    const bool answered = reply.is_object() && reply.contains("ok") && reply["ok"] == true &&
                          reply.contains("busy") && reply["busy"].is_array();
    if (!answered) return std::vector<std::string>{"unknown"};

    std::vector<std::string> kinds;
    auto add = [&kinds](const std::string& kind) {
        if (std::find(kinds.begin(), kinds.end(), kind) == kinds.end()) kinds.push_back(kind);
    };
    for (const auto& item : reply["busy"]) {
        const bool known = item.is_string() && (item == "approval" || item == "terminal" || item == "process" || item == "turn");
        add(known ? item.get<std::string>() : "unknown");
    }
    static const json::json_pointer working("/status/working");
    if (reply.contains(working) && reply[working] == true) add("turn");
    if (kinds.empty()) return std::nullopt;
    return kinds;
}

// `exchange` sets the flag and returns its old value in one step, so of two requests at the same
// moment just one gets true.
bool claim_close_check() { return !CHECKING_CLOSE.exchange(true); }

json close_held_event(const std::vector<std::string>& busy) {
    return json{{"busy", busy}, {"event", "desktop.close_held"}};
}

asio::awaitable<void> request_close(edge::EdgeClient& client, Supervisor& children,
                                    std::function<void(const CloseHold&)> act) {
    // Clears the flag when the coroutine's scope ends, after `act` has run, so a new check cannot
    // start while this verdict is still being acted on.
    struct Release {
        ~Release() { CHECKING_CLOSE.store(false); }
    } release;
    // Anything unexpected keeps the window: closing it could end work the person wants.
    CloseHold hold = std::vector<std::string>{"unknown"};
    try {
        json reply = co_await client.call("status", json::object(), std::chrono::seconds(3));
        // With the link down and no child alive there is no agent work to protect, so the window
        // may close whatever the reply says. A link that is down while a child lives still goes
        // through `close_hold`.
        if (!client.is_connected() && children.no_child()) {
            hold = std::nullopt;
        } else {
            hold = close_hold(reply);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ovra-desktop: the close check failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "ovra-desktop: the close check failed\n");
    }
    try {
        if (act) act(hold);
    } catch (...) {
        std::fprintf(stderr, "ovra-desktop: the close check could not act on the window\n");
    }
}

asio::awaitable<void> request_close(edge::EdgeClient& client, std::function<void(const CloseHold&)> act) {
    co_await request_close(client, supervisor(), std::move(act));
}

}  // namespace portable
