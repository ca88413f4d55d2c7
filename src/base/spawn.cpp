/*
 * Starts programs with posix_spawn and tracks them until they are reaped. start() makes the pipes
 * asked for, lists what the child does to its descriptors and signals, and returns a Child with
 * the process id and the parent's pipe ends. Child remembers the status waitpid gave, which also
 * tells kill() when the id may no longer be used. capture_output() builds on both: it reads the
 * pipe to its end, then polls for the exit, under one deadline.
 */
#include "base/spawn.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

extern char** environ;

std::atomic<bool> SET_FORCE_SHM{false};

namespace spawn {

namespace {

constexpr std::string_view FORCE_SHM = "WEBKIT_DMABUF_RENDERER_FORCE_SHM";

// Must be called straight after the failing call, before anything else can overwrite errno.
std::error_code last_error() { return {errno, std::system_category()}; }

// posix_spawn's file actions and attributes, destroyed on every path out.
struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    // Each flag is set only after its init call succeeded, because destroying an object that was
    // never initialised is undefined.
    bool actions_ready = false;
    bool attributes_ready = false;
    ~SpawnSetup() {
        if (actions_ready) posix_spawn_file_actions_destroy(&actions);
        if (attributes_ready) posix_spawnattr_destroy(&attributes);
    }
};

// One standard stream of the child: the descriptor to put at `target`, or /dev/null.
int arrange(SpawnSetup& setup, Stream stream, int target, int child_end) {
    switch (stream) {
        case Stream::Inherit:
            // With no action listed, the child simply keeps the parent's descriptor of that
            // number.
            return 0;
        case Stream::Null:
            return posix_spawn_file_actions_addopen(&setup.actions, target, "/dev/null",
                                                    target == STDIN_FILENO ? O_RDONLY : O_WRONLY, 0);
        case Stream::Pipe:
            // dup2 clears close-on-exec on the copy, so only the child's standard stream
            // survives the exec; the pipe's original descriptors close with it.
            return posix_spawn_file_actions_adddup2(&setup.actions, child_end, target);
    }
    // Reached only for a value outside the enum; the caller treats it like any other failed step.
    return EINVAL;
}

}  // namespace

UniqueFd& UniqueFd::operator=(UniqueFd&& other) noexcept {
    // release() empties the source before reset() closes what this object held, so a descriptor
    // has one owner and is closed once.
    if (this != &other) reset(other.release());
    return *this;
}

void UniqueFd::reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
}

bool ExitStatus::exited() const { return WIFEXITED(raw); }
// Meaningful only when exited() is true. On Linux exit(3) gives raw 0x0300, read here as 3, while
// death by SIGKILL gives raw 9, which would read as 0 and look like success.
int ExitStatus::code() const { return WEXITSTATUS(raw); }
bool ExitStatus::signaled() const { return WIFSIGNALED(raw); }

Child::Child(Child&& other) noexcept
    : input(std::move(other.input)), output(std::move(other.output)), pid_(other.pid_), status_(other.status_) {
    // The moved-from object loses the id, so it can no longer signal or wait for a process that
    // the new owner now handles.
    other.pid_ = -1;
}

Child& Child::operator=(Child&& other) noexcept {
    if (this != &other) {
        input = std::move(other.input);
        output = std::move(other.output);
        pid_ = other.pid_;
        status_ = other.status_;
        other.pid_ = -1;
    }
    return *this;
}

std::optional<ExitStatus> Child::reap(int options, std::error_code& error) {
    error.clear();
    // A process can be reaped only once; a second waitpid would fail, so later calls answer from
    // the stored status.
    if (status_) return status_;
    // waitpid(-1) waits for any child of this process, so an empty or detached Child must stop
    // here rather than take another one's status.
    if (pid_ <= 0) {
        error = std::make_error_code(std::errc::no_child_process);
        return std::nullopt;
    }
    int raw = 0;
    pid_t got;
    do {
        got = ::waitpid(pid_, &raw, options);
    } while (got < 0 && errno == EINTR);
    if (got < 0) {
        error = last_error();
        return std::nullopt;
    }
    // Zero comes only with WNOHANG and means the child is still running. It is told apart from a
    // failure by `error` staying clear.
    if (got == 0) return std::nullopt;
    status_ = ExitStatus{raw};
    return status_;
}

std::optional<ExitStatus> Child::try_wait(std::error_code& error) { return reap(WNOHANG, error); }

std::optional<ExitStatus> Child::wait(std::error_code& error) { return reap(0, error); }

void Child::kill(int signal) {
    // After reaping, the id may already belong to someone else.
    if (pid_ > 0 && !status_) ::kill(pid_, signal);
}

void Child::detach() {
    // Closing the input pipe lets a child that reads to the end of its input finish by itself.
    input.reset();
    output.reset();
    if (pid_ <= 0 || status_) return;
    pid_t pid = pid_;
    // Once the thread owns the id, this object must neither signal it nor wait for it.
    pid_ = -1;
    std::thread([pid] {
        int raw = 0;
        while (::waitpid(pid, &raw, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

std::vector<std::string> child_environment() {
    std::vector<std::string> result;
    const bool drop_force_shm = SET_FORCE_SHM.load();
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text(*entry);
        // The name must be followed directly by '=', so a variable whose longer name merely starts
        // the same way is kept. The size check comes first and makes the index on the next line
        // valid.
        if (drop_force_shm && text.size() > FORCE_SHM.size() && text.substr(0, FORCE_SHM.size()) == FORCE_SHM &&
            text[FORCE_SHM.size()] == '=') {
            continue;
        }
        result.emplace_back(text);
    }
    return result;
}

std::optional<Child> start(const Command& command, std::error_code& error) {
    error.clear();
    if (command.argv.empty()) {
        error = std::make_error_code(std::errc::invalid_argument);
        return std::nullopt;
    }

    // The parent's pipe ends must be close-on-exec from birth: another thread may start
    // a program between pipe creation and this spawn.
    UniqueFd input_read, input_write, output_read, output_write;
    // From here on each early return closes whatever pipe ends exist, since all four are held by
    // UniqueFd.
    if (command.input == Stream::Pipe) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            error = last_error();
            return std::nullopt;
        }
        input_read.reset(fds[0]);
        input_write.reset(fds[1]);
    }
    if (command.output == Stream::Pipe) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            error = last_error();
            return std::nullopt;
        }
        output_read.reset(fds[0]);
        output_write.reset(fds[1]);
    }

    SpawnSetup setup;
    int rc = posix_spawn_file_actions_init(&setup.actions);
    if (rc != 0) {
        error = {rc, std::system_category()};
        return std::nullopt;
    }
    setup.actions_ready = true;
    rc = posix_spawnattr_init(&setup.attributes);
    if (rc != 0) {
        error = {rc, std::system_category()};
        return std::nullopt;
    }
    setup.attributes_ready = true;

    // `rc` carries the first failure through the whole chain: later steps are skipped and the
    // single check below reports it. File actions run in the child in the order they are added
    // here, so the streams must be arranged before the closing action removes the pipe descriptors
    // they are copied from.
    if (rc == 0) rc = arrange(setup, command.input, STDIN_FILENO, input_read.get());
    if (rc == 0) rc = arrange(setup, command.output, STDOUT_FILENO, output_write.get());
    if (rc == 0) {
        // Standard error never gets a pipe of its own; a Pipe request means "null".
        rc = arrange(setup, command.error == Stream::Pipe ? Stream::Null : command.error, STDERR_FILENO, -1);
    }
    // Descriptors opened elsewhere without close-on-exec (libraries do this) must not
    // leak either: everything above the standard streams is closed in the child.
    if (rc == 0) rc = posix_spawn_file_actions_addclosefrom_np(&setup.actions, 3);

    // A child starts with default signal handling and nothing blocked, whatever this
    // process did to its own threads (an ignored SIGPIPE would otherwise be inherited).
    sigset_t empty, defaults;
    sigemptyset(&empty);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGHUP);
    if (rc == 0) rc = posix_spawnattr_setsigmask(&setup.attributes, &empty);
    if (rc == 0) rc = posix_spawnattr_setsigdefault(&setup.attributes, &defaults);
    // The mask and the default set are ignored unless their flags are set here.
    if (rc == 0) rc = posix_spawnattr_setflags(&setup.attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (rc != 0) {
        error = {rc, std::system_category()};
        return std::nullopt;
    }

    std::vector<char*> argv;
    argv.reserve(command.argv.size() + 1);
    // These pointers refer into `command.argv`, and those in `envp` into `environment`; neither
    // may change before the spawn call. The cast only fits the C signature. Both arrays need the
    // closing null pointer, which is the extra slot reserved.
    for (const auto& word : command.argv) argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> environment = child_environment();
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (auto& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    // posix_spawn returns its error code instead of setting errno, so `rc` is used directly.
    rc = command.search_path
             ? posix_spawnp(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), envp.data())
             : posix_spawn(&pid, argv[0], &setup.actions, &setup.attributes, argv.data(), envp.data());
    if (rc != 0) {
        error = {rc, std::system_category()};
        return std::nullopt;
    }

    Child child;
    child.pid_ = pid;
    // Only the parent's ends move into the Child. The child's ends close when this function
    // returns, which matters for output: while this process held a write end, reading would never
    // reach the end.
    child.input = std::move(input_write);
    child.output = std::move(output_read);
    return child;
}

std::optional<std::string> capture_output(Command command, std::chrono::milliseconds deadline,
                                          std::size_t most_bytes) {
    command.output = Stream::Pipe;
    std::error_code error;
    auto child = start(command, error);
    if (!child) return std::nullopt;

    // One deadline covers both reading the output and waiting for the exit. The steady clock keeps
    // it unaffected by changes to the system time.
    const auto until = std::chrono::steady_clock::now() + deadline;
    auto give_up = [&]() -> std::optional<std::string> {
        // SIGKILL can't be caught or ignored, so the wait that follows needs no time limit of its
        // own, and it leaves no zombie.
        child->kill(SIGKILL);
        std::error_code ignored;
        child->wait(ignored);
        return std::nullopt;
    };

    std::string output;
    char buffer[8192];
    bool open = true;
    while (open) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        // The remaining time is cut to whole milliseconds, so 0.4 ms counts as 0 and gives up.
        // This also keeps a negative timeout, which would mean waiting forever, away from poll().
        if (left.count() <= 0) return give_up();
        pollfd watch{child->output.get(), POLLIN, 0};
        int ready = ::poll(&watch, 1, static_cast<int>(left.count()));
        if (ready < 0) {
            if (errno == EINTR) continue;
            return give_up();
        }
        // A timeout goes back to the top, where the deadline check decides.
        if (ready == 0) continue;
        ssize_t n = ::read(child->output.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return give_up();
        }
        // A read of 0 means that no write end is open any more, either because the program ended
        // or because it closed its output.
        if (n == 0) {
            open = false;
        } else {
            // `output` never exceeds `most_bytes`, so the subtraction can't wrap. With a limit of
            // 10000 and 8192 bytes held, 1808 more are accepted and 1809 give up. Comparing this
            // way also avoids an overflow at the default limit.
            if (static_cast<std::size_t>(n) > most_bytes - output.size()) return give_up();
            output.append(buffer, static_cast<size_t>(n));
        }
    }
    child->output.reset();

    // The output has ended; the program normally ends right after.
    while (true) {
        // A program may close its output and keep running, so this asks without blocking and goes
        // on checking the deadline.
        auto status = child->try_wait(error);
        if (error) return give_up();
        if (status) return output;
        if (std::chrono::steady_clock::now() >= until) return give_up();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

}  // namespace spawn
