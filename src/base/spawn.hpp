#pragma once
// The one way this program starts other programs: an argument vector (never a shell),
// only the standard streams that were asked for are inherited, and every descriptor the
// parent keeps is close-on-exec, so a later child never holds the write end of an
// earlier child's standard input (which would keep that child from ever seeing its end).
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

// Set once at start-up when this process itself set WEBKIT_DMABUF_RENDERER_FORCE_SHM.
// The variable is a workaround for this process's web view, not a wish of the person,
// so the programs started for them do not get it.
extern std::atomic<bool> SET_FORCE_SHM;

namespace spawn {

// An owned file descriptor; closes it on destruction.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// What one standard stream of the child is connected to.
enum class Stream {
    Inherit,  // the same stream as this process's
    Null,     // /dev/null
    Pipe,     // a pipe whose other end this process keeps (close-on-exec)
};

struct Command {
    std::vector<std::string> argv;  // argv[0] is the program; never empty
    bool search_path = false;       // look argv[0] up on PATH (when it holds no slash)
    Stream input = Stream::Inherit;
    Stream output = Stream::Inherit;
    Stream error = Stream::Inherit;
};

// How a child ended, as waitpid reported it.
struct ExitStatus {
    int raw = 0;
    bool exited() const;    // ended by exit()
    int code() const;       // exit code when exited()
    bool signaled() const;  // ended by a signal
};

// A started child. Dropping it neither stops nor reaps the process; call wait(),
// try_wait() until it answers, or detach() so that it never lingers as a zombie.
class Child {
public:
    Child() = default;
    Child(Child&&) noexcept;
    Child& operator=(Child&&) noexcept;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() = default;

    pid_t pid() const { return pid_; }

    // The parent's ends of the pipes asked for (empty otherwise). Close `input` to tell
    // the child its standard input has ended.
    UniqueFd input;
    UniqueFd output;

    // Without waiting: the exit status once the child has ended, nothing while it runs.
    // The status is remembered, so asking again after the child was reaped is fine.
    std::optional<ExitStatus> try_wait(std::error_code& error);
    // Waits for the child to end.
    std::optional<ExitStatus> wait(std::error_code& error);
    // Sends a signal unless the child has already been reaped.
    void kill(int signal);
    // Hands the child to a short-lived thread that reaps it; the status is ignored.
    void detach();

private:
    friend std::optional<Child> start(const Command&, std::error_code&);
    // waitpid with `options`, remembering the status once the child has ended.
    std::optional<ExitStatus> reap(int options, std::error_code& error);
    pid_t pid_ = -1;
    std::optional<ExitStatus> status_;
};

// Starts the command. On failure (including a program that cannot be executed) answers
// nothing and sets `error`.
std::optional<Child> start(const Command& command, std::error_code& error);

// The environment a child receives: this process's, without the variable this process
// set for its own web view.
std::vector<std::string> child_environment();

// Runs the command with its standard output captured (the command's `output` is forced
// to a pipe) and gives that output once the program has ended. Output is read while the
// program runs, so a long listing never blocks it. Nothing when it cannot start, or
// when it has not ended within `deadline` (it is killed and reaped then). The exit
// status is not looked at. Output past `most_bytes` counts as a failure too: the program
// is killed then, so a runaway listing never fills this process's memory.
std::optional<std::string> capture_output(Command command, std::chrono::milliseconds deadline,
                                          std::size_t most_bytes = std::numeric_limits<std::size_t>::max());

}  // namespace spawn
