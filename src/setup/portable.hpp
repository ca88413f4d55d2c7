#pragma once
// The agent service of the portable build: the agent ships beside the executable and
// runs as this program's child for as long as its standard input stays open. Closing
// that pipe is the request to stop; nothing is ever written to it.
//
// Also the check before the main window closes: the agent is asked whether work is
// running, and the app either closes the window or keeps it and tells the front end why.
#include <asio/awaitable.hpp>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "base/json.hpp"
#include "base/spawn.hpp"

namespace edge {
class EdgeClient;
}

namespace portable {

struct SupervisorOptions {
    // The running executable; the agent lies at "../lib/ovra/edge" beside it.
    std::function<std::optional<std::filesystem::path>(std::error_code&)> executable;
    // The setup profile of the agent's state directory ("existing" lets the agent start).
    std::function<std::string()> profile;
    // How long a child may take to end after its standard input closed.
    std::chrono::milliseconds stop_deadline = std::chrono::seconds(20);
    std::chrono::milliseconds poll_interval = std::chrono::milliseconds(50);
};

// Owns at most one child (the agent) behind one lock. The lock is held for a whole
// start, restart or stop, waiting included, so those never interleave; `no_child` only
// tries it. An exception while the lock is held breaks the supervisor for good, since
// the record can no longer be trusted; every later operation then refuses.
//
// `service` and `stop_for_update` block (up to the stop deadline and a process start):
// call them on the blocking pool or the main thread, never on a task thread.
class Supervisor {
public:
    explicit Supervisor(SupervisorOptions options = {});
    Supervisor(const Supervisor&) = delete;
    Supervisor& operator=(const Supervisor&) = delete;
    ~Supervisor() = default;

    // Starts the agent, or restarts it when `restart`. `connected` is the agent link's
    // state at the time of the call. Nothing on success, else the message to show.
    std::optional<std::string> service(bool restart, bool connected);
    // Start-up's start of the agent. A program that does not run from the portable
    // layout (a development build, the run command) has no bundled agent beside it, and
    // that is no failure: it is skipped without a message. Otherwise as `service`.
    std::optional<std::string> start_at_launch();
    // Stops the child before the program replaces itself. Nothing on success.
    std::optional<std::string> stop_for_update();
    // Whether no child of this program is alive. Never waits.
    bool no_child();
    // The recorded child's process id, if any (for diagnostics and tests).
    std::optional<pid_t> child_pid();

private:
    std::optional<std::string> start_locked();
    // Closes the child's input and waits for it to end; nothing once it has ended.
    std::optional<std::string> stop_locked();

    SupervisorOptions options_;
    std::mutex mutex_;
    bool broken_ = false;
    std::optional<spawn::Child> child_;
};

// The process-wide supervisor (the running executable, the program's state directory).
Supervisor& supervisor();
std::optional<std::string> service(bool restart, bool connected);
std::optional<std::string> start_at_launch();
std::optional<std::string> stop_for_update();
bool no_child();

// The busy kinds that hold the close, from the agent's "status" reply; nothing when
// nothing holds it.
std::optional<std::vector<std::string>> close_hold(const json& reply);

// True while a close check runs.
extern std::atomic<bool> CHECKING_CLOSE;

// The close handler's half, on the main thread after it prevented the close: true when
// this request starts a check, false when one already runs (the request is swallowed).
bool claim_close_check();

// What to do with the main window: nothing holds it (close it), or the busy kinds.
using CloseHold = std::optional<std::vector<std::string>>;

// The check itself, on the async runtime: asks the agent (3 seconds at most) and hands
// the verdict to `act` (which must carry any window work to the main thread). Clears
// CHECKING_CLOSE on every path; never throws.
asio::awaitable<void> request_close(edge::EdgeClient& client, Supervisor& children,
                                    std::function<void(const CloseHold&)> act);
asio::awaitable<void> request_close(edge::EdgeClient& client, std::function<void(const CloseHold&)> act);

// The payload emitted on "edge://event" when the close is held.
json close_held_event(const std::vector<std::string>& busy);

}  // namespace portable
