/*
 * Drives the supervisor of the bundled agent, and the check that decides whether the app may
 * close, against real child processes and Unix sockets. The fixture lays out a throwaway install
 * whose interpreter is a shell script; make() builds a supervisor over it, and tests call
 * service(), start_at_launch() or stop_for_update(). Those calls return an optional message, where
 * nullopt means success. A start returns before the agent listens, so tests that need a live agent
 * wait with serving() first. The close tests run request_close() on a Runtime and share one
 * process-wide flag, which has to be clear again before the next check.
 */
#include "setup/portable.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <asio/use_future.hpp>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "app/edge.hpp"
#include "setup/onboarding.hpp"
#include "base/runtime.hpp"
#include "stub_agent.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A file that cannot be opened reads as an empty string, so a missing record shows up as a failed
// comparison and not as an exception.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_file(const fs::path& path, const std::string& text, fs::perms mode = fs::perms::owner_read | fs::perms::owner_write) {
    // The temporary stream is flushed and closed at the end of this statement, before the mode
    // changes and before a script written here can be executed.
    std::ofstream(path, std::ios::binary) << text;
    fs::permissions(path, mode);
}

// True only when something is listening. A socket file left behind by an ended process still
// exists but refuses the connection.
bool accepts(const fs::path& socket_path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // copy() adds no terminator; the zeroed struct and the byte held back keep the path
    // null-terminated.
    socket_path.native().copy(address.sun_path, sizeof address.sun_path - 1);
    bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 10s) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (condition()) return true;
        std::this_thread::sleep_for(10ms);
    }
    // One last look, for a condition that came true during the final sleep. It also means a zero
    // limit still tests once.
    return condition();
}

// Signal 0 only probes. An ended child that nobody has waited for still counts as existing, so
// true means the process has ended and has also been reaped.
bool gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// A portable build laid out in a temporary directory: the executable's directory and,
// beside it, the agent's interpreter, here a shim that records how it was started and
// runs the stand-in agent on an "existing" state directory.
class PortableBuild : public ::testing::Test {
protected:
    fs::path root;
    fs::path executable;
    fs::path base;
    fs::path state;

    void SetUp() override {
        // mkdtemp() overwrites the X characters in place, so it needs a writable buffer, and the
        // same string then holds the real path.
        std::string pattern = "/tmp/ovra-portable-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
        executable = root / "app" / "bin" / "ovra-desktop";
        fs::create_directories(executable.parent_path());
        // The ".." is kept unnormalised because the supervisor passes the path in this form and a
        // test compares the recorded argument as text.
        base = root / "app" / "bin" / "../lib/ovra/edge";
        fs::create_directories(base / "python" / "bin");
        // The shim never opens this file; it only records the path it was given.
        write_file(base / "service.py", "");
        state = root / "state";
        fs::create_directory(state);
        fs::permissions(state, fs::perms::owner_all);
        write_file(state / "config.json", R"({"ovra_api":"https://ovra.example.com/api"})");
        agent_shim(true);
    }

    void TearDown() override {
        if (supervisor) {
            // A returned message means the agent did not stop in time. Only then is it killed, and
            // the second stop collects the ended process before its directory is removed.
            if (auto pid = supervisor->child_pid(); pid && supervisor->stop_for_update()) {
                ::kill(*pid, SIGKILL);
                supervisor->stop_for_update();
            }
        }
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // The interpreter shim; `obeys_close` false makes an agent that outlives its input.
    void agent_shim(bool obeys_close) {
        const std::string stub = test_support::stub_agent_program();
        // Arguments are written one per line and the environment after them, both before the stub
        // runs, so an agent that accepts connections has complete records. The exec keeps the
        // process id, so child_pid() is the stub itself and a signal sent there reaches it, not a
        // shell in front of it.
        std::string script = "#!/bin/sh\n"
                             "printf '%s\\n' \"$@\" > '" + (root / "args").string() + "'\n"
                             "env > '" + (root / "env").string() + "'\n"
                             "exec '" + stub + "' --state-dir '" + state.string() + "'" +
                             (obeys_close ? " --exit-on-stdin-close" : "") + " 2>/dev/null\n";
        write_file(base / "python" / "bin" / "python3.14", script, fs::perms::owner_all);
    }

    // Fills in only what the test left unset, so a case can break one thing and keep the rest
    // working. Each call replaces the fixture's supervisor, and a reference from an earlier make()
    // must not be used afterwards.
    portable::Supervisor& make(portable::SupervisorOptions options = {}) {
        if (!options.executable) {
            options.executable = [this](std::error_code&) -> std::optional<fs::path> { return executable; };
        }
        if (!options.profile) options.profile = [this] { return onboarding::profile(state); };
        // 20000 ms is taken to mean that the test chose no deadline; it becomes 5 s so that a
        // stuck stop fails sooner. Other values, such as 300 ms, pass through.
        if (options.stop_deadline == std::chrono::milliseconds(20000)) options.stop_deadline = 5s;
        supervisor = std::make_unique<portable::Supervisor>(std::move(options));
        return *supervisor;
    }

    bool serving() {
        return eventually([&] { return accepts(edge::control_path(state)); });
    }

    // Declared last so that it is destroyed first, while the paths its callbacks read still exist.
    std::unique_ptr<portable::Supervisor> supervisor;
};

}  // namespace

TEST_F(PortableBuild, StartsTheBundledAgentWithItsArguments) {
    auto& children = make();
    EXPECT_EQ(children.service(false, false), std::nullopt);
    ASSERT_TRUE(serving());
    EXPECT_EQ(read_file(root / "args"), "-ISB\n" + (base / "service.py").string() + "\n");
    EXPECT_FALSE(children.no_child());
}

TEST_F(PortableBuild, StartingAgainDoesNothing) {
    auto& children = make();
    ASSERT_EQ(children.service(false, false), std::nullopt);
    auto first = children.child_pid();
    ASSERT_TRUE(serving());
    EXPECT_EQ(children.service(false, false), std::nullopt);
    EXPECT_EQ(children.child_pid(), first);
}

TEST_F(PortableBuild, RestartReplacesTheChild) {
    auto& children = make();
    ASSERT_EQ(children.service(false, false), std::nullopt);
    ASSERT_TRUE(serving());
    const pid_t old = *children.child_pid();
    EXPECT_EQ(children.service(true, false), std::nullopt);
    // The old agent must be gone by the time the restart returns, so the connection accepted below
    // can only come from its replacement.
    EXPECT_TRUE(gone(old));
    ASSERT_TRUE(children.child_pid());
    EXPECT_NE(*children.child_pid(), old);
    EXPECT_TRUE(serving());
}

TEST_F(PortableBuild, StopsWithinTheDeadline) {
    auto& children = make();
    ASSERT_EQ(children.service(false, false), std::nullopt);
    ASSERT_TRUE(serving());
    const pid_t pid = *children.child_pid();
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(children.stop_for_update(), std::nullopt);
    // 5 s is the deadline make() sets, so finishing sooner shows that the agent left when its
    // input closed and the wait was not run out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    EXPECT_TRUE(gone(pid));
    EXPECT_EQ(children.child_pid(), std::nullopt);
    EXPECT_TRUE(children.no_child());
    EXPECT_EQ(children.stop_for_update(), std::nullopt) << "nothing left to stop";
}

// The agent's cue to exit is end of file on its input, which arrives only once no process holds
// the writing end. A sibling that inherited that descriptor would hold it for its 30 s sleep, well
// past the 5 s deadline.
TEST_F(PortableBuild, OtherChildrenDoNotKeepTheAgentAlive) {
    auto& children = make();
    ASSERT_EQ(children.service(false, false), std::nullopt);
    ASSERT_TRUE(serving());

    // One started through the program's own helper, one the way a library would (plain
    // posix_spawn, inheriting every descriptor that is not close-on-exec).
    spawn::Command sleeper;
    sleeper.argv = {"/bin/sleep", "30"};
    std::error_code error;
    auto helper_child = spawn::start(sleeper, error);
    ASSERT_TRUE(helper_child) << error.message();
    pid_t library_child = -1;
    char* argv[] = {const_cast<char*>("/bin/sleep"), const_cast<char*>("30"), nullptr};
    ASSERT_EQ(::posix_spawn(&library_child, "/bin/sleep", nullptr, nullptr, argv, environ), 0);

    // The result is kept and checked last, so both sleepers are killed and reaped whatever the
    // stop returned.
    auto result = children.stop_for_update();
    helper_child->kill(SIGKILL);
    helper_child->wait(error);
    ::kill(library_child, SIGKILL);
    ::waitpid(library_child, nullptr, 0);
    EXPECT_EQ(result, std::nullopt);
}

TEST_F(PortableBuild, AnAgentThatIgnoresItsClosedInputIsStillStopping) {
    // Replaces the shim from SetUp(), and has to happen before the start that runs it.
    agent_shim(false);
    auto& children = make({.stop_deadline = 300ms});
    ASSERT_EQ(children.service(false, false), std::nullopt);
    ASSERT_TRUE(serving());
    const pid_t pid = *children.child_pid();

    // The first round closes the input and waits out 300 ms. The second finds it already closed
    // and must still wait the full time. The unchanged process id shows that no second agent was
    // started beside the first.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(children.service(true, false), "The bundled agent is still stopping. Try again.");
        EXPECT_GE(std::chrono::steady_clock::now() - started, 300ms) << "every restart polls again";
        EXPECT_EQ(children.child_pid(), pid);
    }
    EXPECT_FALSE(children.no_child());
    EXPECT_EQ(children.stop_for_update(), "The bundled agent is still stopping. Try again.");

    ::kill(pid, SIGKILL);
    // With the agent killed, the same call that just failed now collects it and succeeds, so a
    // timed-out stop can be retried.
    EXPECT_EQ(children.stop_for_update(), std::nullopt);
    EXPECT_TRUE(children.no_child());
}

TEST_F(PortableBuild, RefusesWhenAnotherAgentServesTheProfile) {
    // This agent listens on its own socket, outside the fixture's state directory, and stands for
    // one the supervisor did not start.
    test_support::StubAgent other;
    Runtime runtime{2, 1};
    auto client = edge::EdgeClient::start(runtime.executor(), other.socket_path(), [](json, std::string_view) {}, [](bool) {});
    ASSERT_TRUE(eventually([&] { return client->is_connected(); }));

    auto& children = make();
    // Nothing has been started here yet, so a connected agent must be someone else's. Both a start
    // and a restart are refused, and neither leaves a child behind.
    EXPECT_EQ(children.service(false, client->is_connected()), "This app does not own the connected agent.");
    EXPECT_EQ(children.service(true, client->is_connected()), "This app does not own the connected agent.");
    EXPECT_EQ(children.child_pid(), std::nullopt);

    // Our own agent ended and someone else's took over.
    ASSERT_EQ(children.service(false, false), std::nullopt);
    const pid_t pid = *children.child_pid();
    ::kill(pid, SIGKILL);
    // no_child() has to notice the death by itself, since no stop or restart is called in between.
    ASSERT_TRUE(eventually([&] { return children.no_child(); }));
    // The wording differs from the refusal above because this supervisor did have a child, which
    // has since ended.
    EXPECT_EQ(children.service(false, client->is_connected()), "Another agent is using this profile.");
    // Without a connected agent, an ended child is simply replaced.
    EXPECT_EQ(children.service(false, false), std::nullopt);
    EXPECT_NE(children.child_pid(), pid);
    runtime.stop();
}

TEST_F(PortableBuild, TheAgentDoesNotGetTheWebViewVariable) {
    ::setenv("WEBKIT_DMABUF_RENDERER_FORCE_SHM", "1", 1);
    SET_FORCE_SHM = true;
    auto& children = make();
    // The result is held until the flag and the variable are restored; a failed assertion leaves
    // the test at once and would leak both into later tests.
    auto result = children.service(false, false);
    SET_FORCE_SHM = false;
    ::unsetenv("WEBKIT_DMABUF_RENDERER_FORCE_SHM");
    ASSERT_EQ(result, std::nullopt);
    ASSERT_TRUE(serving());
    const std::string env = read_file(root / "env");
    // Proves the record was really written. Without it, an empty file would satisfy the absence
    // check below.
    EXPECT_NE(env.find("PATH="), std::string::npos);
    EXPECT_EQ(env.find("WEBKIT_DMABUF_RENDERER_FORCE_SHM"), std::string::npos);
}

TEST_F(PortableBuild, StartFailuresAreMessages) {
    struct Case {
        const char* what;
        portable::SupervisorOptions options;
        std::string expected;
    };
    // No lib/ovra/edge directory exists beside this one, so the interpreter path leads nowhere.
    const fs::path elsewhere = root / "elsewhere" / "ovra-desktop";
    fs::create_directories(elsewhere.parent_path());
    Case cases[]{
        {"not set up", {.profile = [] { return std::string("fresh"); }}, "Finish setting up Ovra first."},
        {"unknown profile", {.profile = [] { return std::string("unknown"); }}, "Finish setting up Ovra first."},
        {"no application directory",
         {.executable = [](std::error_code&) -> std::optional<fs::path> { return fs::path("ovra-desktop"); }},
         "Missing application directory."},
        {"executable unknown",
         {.executable = [](std::error_code& error) -> std::optional<fs::path> {
              // This error's text is expected as it stands, without the "could not start" prefix
              // that a failed launch of the interpreter gets.
              error = std::make_error_code(std::errc::no_such_file_or_directory);
              return std::nullopt;
          }},
         "No such file or directory"},
        {"no bundled agent",
         {.executable = [elsewhere](std::error_code&) -> std::optional<fs::path> { return elsewhere; }},
         "The bundled Ovra agent could not start: No such file or directory"},
    };
    for (auto& c : cases) {
        // Moves the options out of the table, so a case can run only once.
        auto& children = make(std::move(c.options));
        EXPECT_EQ(children.service(false, false), c.expected) << c.what;
        EXPECT_TRUE(children.no_child()) << c.what;
    }
}

TEST_F(PortableBuild, AtLaunchOnlyAMissingBundledAgentGoesUnsaid) {
    const fs::path elsewhere = root / "elsewhere" / "bin" / "ovra-desktop";
    fs::create_directories(elsewhere.parent_path());
    auto& outside = make({.executable = [elsewhere](std::error_code&) -> std::optional<fs::path> { return elsewhere; }});
    // The missing interpreter is passed over in silence here, while service() below reports it for
    // the same layout.
    EXPECT_EQ(outside.start_at_launch(), std::nullopt);
    EXPECT_TRUE(outside.no_child());
    // Asked for by the person, the same start still says why it cannot happen.
    EXPECT_EQ(outside.service(false, false), "The bundled Ovra agent could not start: No such file or directory");

    // An agent that is there but cannot run is a failure at launch as well.
    const fs::path unusable = root / "unusable" / "bin" / "ovra-desktop";
    fs::create_directories(unusable.parent_path() / "../lib/ovra/edge/python/bin");
    // write_file() defaults to read and write for the owner, with no execute bit, which is what
    // makes the launch fail with "Permission denied".
    write_file(unusable.parent_path() / "../lib/ovra/edge/python/bin/python3.14", "#!/bin/sh\n");
    auto& broken = make({.executable = [unusable](std::error_code&) -> std::optional<fs::path> { return unusable; }});
    EXPECT_EQ(broken.start_at_launch(), "The bundled Ovra agent could not start: Permission denied");

    auto& bundled = make();
    EXPECT_EQ(bundled.start_at_launch(), std::nullopt);
    EXPECT_TRUE(serving());
    EXPECT_FALSE(bundled.no_child());
}

TEST_F(PortableBuild, AFailedHolderBreaksTheSupervisorForGood) {
    // The callback throws in the middle of a start. From then on the calls that could change the
    // child give the same message, even a stop that has no use for the executable path.
    auto& children = make({.executable = [](std::error_code&) -> std::optional<fs::path> {
        throw std::runtime_error("crashed while holding the lock");
    }});
    EXPECT_EQ(children.service(false, false), "The service manager is unavailable.");
    EXPECT_EQ(children.service(true, false), "The service manager is unavailable.");
    EXPECT_EQ(children.stop_for_update(), "The service manager is unavailable.");
    // A broken supervisor cannot vouch that no agent is running, so it must not claim so.
    EXPECT_FALSE(children.no_child());
}

TEST_F(PortableBuild, NoChildDoesNotWaitForARunningStop) {
    // An agent that notes when its input ends (the stop has begun and holds the
    // supervisor until its deadline) and then stays.
    const fs::path input_ended = root / "input-ended";
    // cat blocks until the input closes, then the marker file appears and sleep takes over under
    // the same process id. Nothing listens on a socket here, so serving() would never come true.
    write_file(base / "python" / "bin" / "python3.14",
               "#!/bin/sh\ncat > /dev/null\n: > '" + input_ended.string() + "'\nexec sleep 30\n", fs::perms::owner_all);
    auto& children = make({.stop_deadline = 2s});
    ASSERT_EQ(children.service(false, false), std::nullopt);
    std::thread stopping([&] { children.stop_for_update(); });
    auto deadline = std::chrono::steady_clock::now() + 2s;
    while (!fs::exists(input_ended) && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(fs::exists(input_ended));
    auto started = std::chrono::steady_clock::now();
    // The stop still has most of its 2 s left at this point. An answer within 100 ms shows that
    // no_child() reports a living child without queueing behind it.
    EXPECT_FALSE(children.no_child());
    EXPECT_LT(std::chrono::steady_clock::now() - started, 100ms);
    // The stop gives up at its deadline and leaves the child in place, so there is still a process
    // id to kill afterwards.
    stopping.join();
    ::kill(*children.child_pid(), SIGKILL);
}

// --- the close check ---------------------------------------------------------------------

TEST(CloseHold, MapsTheAgentsStatusToBusyKinds) {
    using Kinds = std::optional<std::vector<std::string>>;
    // nullopt lets the app close. Kinds keep the order of first appearance without repeats: in
    // terminal, x, approval, terminal, 7, the x becomes "unknown", the second terminal is dropped,
    // and 7 maps to the "unknown" already there. A status whose working is boolean true adds
    // "turn" at the end unless it is present; the string "yes" does not count. A reply without
    // boolean true in ok, or without an array in busy, holds the close as "unknown".
    const std::pair<json, Kinds> cases[]{
        {{{"ok", true}, {"busy", json::array()}}, std::nullopt},
        {{{"ok", true}, {"busy", json::array()}, {"status", {{"working", true}}}}, Kinds{{"turn"}}},
        {{{"ok", true}, {"busy", json::array()}, {"status", {{"working", "yes"}}}}, std::nullopt},
        {{{"ok", true}, {"busy", {"terminal", "x", "approval", "terminal", 7}}},
         Kinds{{"terminal", "unknown", "approval"}}},
        {{{"ok", true}, {"busy", {"turn"}}, {"status", {{"working", true}}}}, Kinds{{"turn"}}},
        {{{"ok", true}, {"busy", {"process"}}, {"status", {{"working", true}}}}, Kinds{{"process", "turn"}}},
        {{{"ok", true}}, Kinds{{"unknown"}}},
        {{{"ok", "true"}, {"busy", json::array()}}, Kinds{{"unknown"}}},
        {{{"ok", true}, {"busy", "turn"}}, Kinds{{"unknown"}}},
        {edge::refusal("The agent did not answer in time."), Kinds{{"unknown"}}},
        {json::array(), Kinds{{"unknown"}}},
    };
    for (const auto& [reply, expected] : cases) EXPECT_EQ(portable::close_hold(reply), expected) << reply;
}

TEST(CloseHold, TheHeldEventNamesTheBusyKinds) {
    // Compared as exact text, so key order and the absence of spaces matter too.
    EXPECT_EQ(dump_compact(portable::close_held_event({"turn", "unknown"})),
              R"({"busy":["turn","unknown"],"event":"desktop.close_held"})");
}

namespace {

// Runs one whole close check and blocks the test's thread until the verdict arrives from the
// runtime's threads. The flag is claimed first, as request_close() expects, and is not released
// here.
portable::CloseHold check_close(edge::EdgeClient& client, portable::Supervisor& children, Runtime& runtime) {
    std::promise<portable::CloseHold> verdict;
    auto done = verdict.get_future();
    EXPECT_TRUE(portable::claim_close_check());
    asio::co_spawn(runtime.executor(),
                   portable::request_close(client, children, [&verdict](const portable::CloseHold& hold) {
                       verdict.set_value(hold);
                   }),
                   asio::detached);
    auto hold = done.get();
    // The verdict can arrive before the flag is cleared. Returning early could make the claim of a
    // following check fail.
    EXPECT_TRUE(eventually([] { return !portable::CHECKING_CLOSE.load(); }));
    return hold;
}

}  // namespace

TEST_F(PortableBuild, CloseChecksRunOneAtATime) {
    EXPECT_TRUE(portable::claim_close_check());
    EXPECT_FALSE(portable::claim_close_check()) << "a second close request is swallowed";
    // No request_close() ran to clear the flag, so it is reset by hand; left set, it would make
    // later tests fail to claim it.
    portable::CHECKING_CLOSE = false;
}

TEST_F(PortableBuild, ClosesAtOnceWhenTheLinkIsDownAndNoChildLives) {
    Runtime runtime{2, 1};
    // Nothing ever listens at this path, so the link stays down for the whole test, even once the
    // fixture's own agent is up on its separate socket.
    auto client = edge::EdgeClient::start(runtime.executor(), root / "absent.sock", [](json, std::string_view) {}, [](bool) {});
    auto& children = make();
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(check_close(*client, children, runtime), std::nullopt);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);

    // Our agent is still starting: the link is down, but closing would leave it alone.
    ASSERT_EQ(children.service(false, false), std::nullopt);
    // With the link down the agent cannot be asked, and a living child is reason enough to hold
    // the close, under the kind "unknown".
    EXPECT_EQ(check_close(*client, children, runtime), portable::CloseHold({"unknown"}));
    runtime.stop();
}

TEST_F(PortableBuild, AsksTheConnectedAgentWhatHoldsTheClose) {
    test_support::StubAgent agent;
    Runtime runtime{2, 1};
    auto client = edge::EdgeClient::start(runtime.executor(), agent.socket_path(), [](json, std::string_view) {}, [](bool) {});
    ASSERT_TRUE(eventually([&] { return client->is_connected(); }));
    // No child is started, so the connected agent's answer alone decides the verdicts below.
    auto& children = make();

    agent.reply("status", {{"ok", true}, {"busy", {"terminal", "x", "approval"}}});
    EXPECT_EQ(check_close(*client, children, runtime), portable::CloseHold({"terminal", "unknown", "approval"}));
    agent.reply("status", {{"ok", true}, {"busy", json::array()}});
    EXPECT_EQ(check_close(*client, children, runtime), std::nullopt);
    // Two checks, two requests: each check asks once, and the first answer is not reused for the
    // second.
    EXPECT_EQ(agent.requests("status").size(), 2u);
    runtime.stop();
}
