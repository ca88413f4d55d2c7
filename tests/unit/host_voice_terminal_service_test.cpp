// Voice enrolment, the agent service and terminal focus: the process-tree walk and the
// /proc reader as tables, `hyprctl` against fake programs first on PATH, and the
// commands against the stand-in agent.
#include "host/voice_terminal_service.hpp"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <map>

#include "consent_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using test_support::eventually;

// A process name may itself hold spaces and parentheses, so fields are counted from the last ")":
// in "42 (a)b) c) S 98 1" the state is S and the parent 98. The numeric cases pin the 32-bit
// range: 4294967295 is accepted, while 4294967296 and 18446744073709551617, which would wrap to 0
// and 1, give nothing.
TEST(ParsePpid, ReadsTheFieldAfterTheLastParenthesis) {
    const std::vector<std::pair<std::string, std::optional<std::uint32_t>>> cases{
        {"42 (bash) S 17 42 42 0", 17},
        {"42 (odd) (name) S 99 1 1", 99},
        {"42 (a)b) c) S 98 1", 98},
        {"42 (a) R +7 0", 7},
        {"42 (a) R 4294967295 0", 4294967295u},
        {"42 (a) R 4294967296 0", std::nullopt},
        {"42 (a) R 18446744073709551617 0", std::nullopt},
        {"42 (a) R -1 0", std::nullopt},
        {"42 (a) R 1x 0", std::nullopt},
        {"42 (a) R", std::nullopt},
        {"42 (a)", std::nullopt},
        {"42 a R 5", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(host::parse_ppid(text), expected) << text;
    // Checks the reader on a live process as well as on table text: the kernel's own answer must
    // match.
    EXPECT_EQ(host::parent_of(static_cast<std::uint32_t>(::getpid())), static_cast<std::uint32_t>(::getppid()));
}

TEST(WindowFor, WalksUpToTheNearestAncestorWithAUsableWindow) {
    // 30 climbs through 20 and 10 to init, and 5 has parent 0. A pid missing from the map, such as
    // 40, has no known parent, which also ends a walk.
    const std::map<std::uint32_t, std::uint32_t> parents{{30, 20}, {20, 10}, {10, 1}, {5, 0}};
    const host::ParentLookup lookup = [&](std::uint32_t pid) -> std::optional<std::uint32_t> {
        auto found = parents.find(pid);
        if (found == parents.end()) return std::nullopt;
        return found->second;
    };
    // Both windows of pid 30 have malformed addresses, as have those of pid 10, so neither pid can
    // match. 4294967316 is 2^32 + 20 and would pass for 20 if cut to 32 bits; a negative pid and a
    // pid given as a string must not match either.
    const json clients = json::parse(R"([
        {"pid": 20, "address": "0x5aF"}, {"pid": 20, "address": "0x999"}, {"pid": 30, "address": "0x-1"}, {"pid": 30, "address": " 0x1"},
        {"pid": 10, "address": "0x12g"}, {"pid": 10, "address": "12"}, {"pid": 4294967316, "address": "0xbad"},
        {"pid": -1, "address": "0xbad"}, {"pid": "30", "address": "0xbad"}, {"pid": 40, "address": "0xab"}])");
    // 30 has a window entry but no valid address, so the walk moves on to 20 and takes 0x5aF,
    // which is listed before 0x999.
    EXPECT_EQ(host::window_for(clients, 30, lookup), "0x5aF") << "the first window of the nearest ancestor";
    EXPECT_EQ(host::window_for(clients, 40, lookup), "0xab");
    EXPECT_EQ(host::window_for(clients, 10, lookup), std::nullopt) << "no usable address; init ends the walk";
    EXPECT_EQ(host::window_for(clients, 5, lookup), std::nullopt);
    EXPECT_EQ(host::window_for(clients, 20, lookup), "0x5aF");
    // A client list that is not an array gives no window instead of throwing.
    EXPECT_EQ(host::window_for(json::object(), 30, lookup), std::nullopt);
    EXPECT_EQ(host::window_for(clients, 4294967295u, lookup), std::nullopt) << "pid -1 is no pid, not 4294967295";

    // A chain 100 → 99 → … : the window of the 32nd pid is found, of the 33rd is not.
    const host::ParentLookup chain = [](std::uint32_t pid) -> std::optional<std::uint32_t> { return pid - 1; };
    // The starting pid counts as the first, so the 32nd is 100 - 31 = 69 and the 33rd is 68. The
    // limit also ends a walk over a parent chain that never reaches init.
    EXPECT_EQ(host::window_for(json::parse(R"([{"pid": 69, "address": "0x1"}])"), 100, chain), "0x1");
    EXPECT_EQ(host::window_for(json::parse(R"([{"pid": 68, "address": "0x1"}])"), 100, chain), std::nullopt);
}

// A directory holding a fake `hyprctl`, put first on PATH for the test's lifetime.
class FakeHyprctl : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the generated name into this buffer, so it must be a writable array and
        // not a pointer to a literal.
        char pattern[] = "/tmp/ovra-hyprctl-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
        const char* path = std::getenv("PATH");
        old_path_ = path ? path : "";
        ::setenv("PATH", (dir_.string() + ":" + old_path_).c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", old_path_.c_str(), 1);
        std::filesystem::remove_all(dir_);
    }
    // Each call replaces the previous program, so one test can play several behaviours in turn.
    void script(const std::string& body) {
        const auto file = dir_ / "hyprctl";
        // The temporary stream closes at the end of this statement. The script is then complete
        // and no longer open for writing when it is run; Linux refuses to execute a file that is
        // still open for writing.
        std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
        std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    }
    std::filesystem::path dir_;
    std::string old_path_;
};

TEST_F(FakeHyprctl, GivesWhatItPrintedAndFocusesOnlyOnOk) {
    // The fake answers "clients" with one window owned by the pid in PPID_UNDER_TEST, which it
    // inherits from the environment. For any other command it saves its second argument beside
    // itself, so the test can read what was dispatched.
    script("if [ \"$1\" = clients ]; then printf '[{\"pid\": %s, \"address\": \"0xabc\"}]' \"$PPID_UNDER_TEST\"; "
           "else printf '%s' \"$2\" > \"$(dirname \"$0\")/dispatched\"; printf 'ok\\n'; fi");
    ::setenv("PPID_UNDER_TEST", std::to_string(::getppid()).c_str(), 1);
    // The test process itself has no window; its parent does.
    EXPECT_TRUE(host::focus_terminal(static_cast<std::uint32_t>(::getpid())));
    std::ifstream dispatched(dir_ / "dispatched");
    std::string expression((std::istreambuf_iterator<char>(dispatched)), std::istreambuf_iterator<char>());
    EXPECT_EQ(expression, "hl.dsp.focus({ window = \"address:0xabc\" })");

    // The only window belongs to pid 1. The walk stops at init without matching it, so focusing
    // fails although a dispatch would have printed ok.
    script("if [ \"$1\" = clients ]; then echo '[{\"pid\": 1, \"address\": \"0xabc\"}]'; else echo ok; fi");
    EXPECT_FALSE(host::focus_terminal(static_cast<std::uint32_t>(::getpid())));
    // The window is found here, but the reply merely starts with "ok". The whole output has to be
    // ok, apart from the trailing newline the first script printed.
    script("if [ \"$1\" = clients ]; then printf '[{\"pid\": %s, \"address\": \"0xabc\"}]' \"$PPID_UNDER_TEST\"; "
           "else echo 'ok, but'; fi");
    EXPECT_FALSE(host::focus_terminal(static_cast<std::uint32_t>(::getpid())));
}

TEST_F(FakeHyprctl, ASlowRunIsKilledAtTwoSecondsAndLongOutputIsReadWhole) {
    // With exec the sleeper replaces the shell, so the process that gets killed is the sleeper
    // itself. Otherwise a surviving child could hold the output pipe open.
    script("exec sleep 5");
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(host::hyprctl({"clients", "-j"}), std::nullopt);
    const auto took = std::chrono::steady_clock::now() - started;
    // The bounds leave room for timer slack and a loaded machine, yet stay well below the 5
    // seconds the program would take by itself.
    EXPECT_GE(took, 1900ms);
    EXPECT_LT(took, 3500ms);
    int status = 0;
    // waitpid returns -1 when there are no children at all; 0 would mean one still runs, and a pid
    // that a zombie was left behind.
    EXPECT_EQ(::waitpid(-1, &status, WNOHANG), -1) << "no child is left to reap";

    // 200 KiB is far more than a pipe holds: it must be read while the program runs.
    script("head -c 204800 /dev/zero | tr '\\0' x");
    const auto out = host::hyprctl({"clients", "-j"});
    ASSERT_TRUE(out.has_value());
    EXPECT_EQ(out->size(), 204800u);
    EXPECT_EQ(out->find_first_not_of('x'), std::string::npos);

    // Past the cap the run counts as failed, however fast it was.
    script("head -c " + std::to_string(host::HYPRCTL_MOST_BYTES + 1) + " /dev/zero");
    EXPECT_EQ(host::hyprctl({"clients", "-j"}), std::nullopt);

    // PATH shrinks to the now empty directory, so a real hyprctl installed on the machine can't be
    // picked up. TearDown restores the old value.
    std::filesystem::remove(dir_ / "hyprctl");
    ::setenv("PATH", dir_.c_str(), 1);
    EXPECT_EQ(host::hyprctl({"clients", "-j"}), std::nullopt) << "not installed";
}

// --- the commands against the stand-in agent -----------------------------------------------

class ServiceCommands : public test_support::ConsentFixture {
protected:
    // Runs the command with a control that records its two flags, restart and connected, and
    // replies with service_answer as it stands at that moment, so a test can change the outcome
    // between calls.
    std::future<json> service(std::string action, bool interrupt = false) {
        host::ServiceControl control = [this](bool restart, bool connected) -> std::optional<std::string> {
            service_calls.push_back({restart, connected});
            return service_answer;
        };
        return start(host::agent_service(*client, pool, control, std::move(action), interrupt));
    }
    std::future<json> focus(std::uint32_t pid) {
        return start(host::terminal_focus(*client, pool, [this](std::uint32_t p) { focused.push_back(p); return focus_answer; }, pid));
    }
    std::future<json> enroll(std::string name) { return start(host::voice_enroll(*client, dialogs, std::move(name))); }

    asio::thread_pool pool{1};
    std::vector<std::pair<bool, bool>> service_calls;
    // Empty means the service call succeeded; a text is passed on as the refusal.
    std::optional<std::string> service_answer;
    std::vector<std::uint32_t> focused;
    bool focus_answer = true;
};

TEST_F(ServiceCommands, ARestartWaitsWhileTheAgentReportsWorkUnlessInterrupted) {
    agent.reply("status", {{"ok", true}, {"busy", {{{"kind", "turn"}}}}});
    auto held = service("restart");
    EXPECT_EQ(ready(held), (json{{"ok", false}, {"busy", {{{"kind", "turn"}}}}, {"error", "The agent is busy; the restart waits."}}));
    EXPECT_TRUE(service_calls.empty()) << "the service is not touched";

    // A status the agent refuses to give is treated as busy, with "unknown" in place of the work,
    // so a restart is held back when in doubt.
    agent.reply("status", {{"ok", false}, {"error", "no"}});
    auto unknown = service("restart");
    EXPECT_EQ(ready(unknown).value("busy", json()), json({"unknown"}));

    auto interrupted = service("restart", true);
    EXPECT_EQ(ready(interrupted), (json{{"ok", true}}));
    auto started = service("start");
    EXPECT_EQ(ready(started), (json{{"ok", true}}));
    EXPECT_EQ(service_calls, (std::vector<std::pair<bool, bool>>{{true, true}, {false, true}}));
    EXPECT_EQ(sent("status").size(), 2u) << "a start and an interrupting restart never ask";

    service_answer = "The agent did not start.";
    auto failed = service("start");
    EXPECT_EQ(ready(failed), host::refused("The agent did not start."));
    auto stop = service("stop");
    EXPECT_EQ(ready(stop), host::refused("Only start or restart."));
}

TEST_F(ServiceCommands, FocusingATerminalChecksItWithTheAgentFirst) {
    // None of these is pid 7 or 4294967295, though careless conversion would make them so: 2^32 +
    // 7 cuts to 7, and -1 becomes 4294967295.
    agent.reply("status", {{"ok", true}, {"terminals", {{{"pid", 4294967296 + 7}}, {{"pid", -7}}, {{"pid", "7"}}, {{"pid", -1}}}}}, {}, 2);
    auto truncated = focus(7);
    EXPECT_EQ(ready(truncated), host::refused("That terminal isn't open any more."));
    auto negative = focus(4294967295u);
    EXPECT_EQ(ready(negative), host::refused("That terminal isn't open any more."));
    EXPECT_TRUE(focused.empty());

    agent.reply("status", {{"ok", true}, {"terminals", {{{"pid", 3}}, {{"pid", 7}}}}});
    auto found = focus(7);
    EXPECT_EQ(ready(found), (json{{"ok", true}}));
    // The agent still lists the terminal, but the window search fails, which gives a different
    // refusal from an unlisted pid.
    focus_answer = false;
    auto missing = focus(7);
    EXPECT_EQ(ready(missing), host::refused("Its window couldn't be found."));
    EXPECT_EQ(focused, (std::vector<std::uint32_t>{7, 7}));
}

TEST_F(ServiceCommands, EnrolmentAsksWithTheFlatNameAndHoldsItsKeyUntilTheRecordingEnds) {
    const std::vector<std::pair<std::string, std::string>> refusals{
        {"   ", "Say whose voice it is."}, {std::string(81, 'a'), "That name is too long."}};
    for (const auto& [name, text] : refusals) {
        auto reply = enroll(name);
        EXPECT_EQ(ready(reply), host::refused(text));
    }
    agent.reply("voice.enroll", {{"ok", true}}, 300ms, 1);
    // The outer spaces are trimmed for both uses. The inner newline becomes a space in the dialog,
    // so a name can't break up the question, while the agent receives it unchanged.
    auto reply = enroll(" Ana\nMar\u00eda ");
    // A count of exactly one also shows that the blank and the 81-character names were refused
    // without opening a dialog.
    ASSERT_TRUE(eventually([&] { return dialogs.asked_count() == 1; }));
    EXPECT_EQ(dialogs.asked()[0].title, "Teach Ovra your voice?");
    EXPECT_EQ(dialogs.asked()[0].message,
              "Record your voice now, as Ana Mar\u00eda?\n\nThe microphone listens while you read five short lines "
              "aloud, and Ovra keeps a voiceprint under that name.");
    EXPECT_EQ(dialogs.asked()[0].yes_label, "Record");
    dialogs.answer(true);
    // Waiting for the request puts the second enrolment after the dialog has closed but inside the
    // delayed reply, so its refusal shows that the key outlives the dialog.
    ASSERT_TRUE(agent.wait_for_op("voice.enroll"));
    auto busy = enroll("Other");
    EXPECT_EQ(ready(busy), host::refused("An enrolment is already running.")) << "the recording still runs";
    EXPECT_EQ(ready(reply).value("ok", false), true);
    EXPECT_EQ(sent("voice.enroll"), (std::vector<json>{{{"name", "Ana\nMar\u00eda"}}}));

    // 80 characters is the longest accepted name. Reaching a second dialog also shows that the key
    // was released when the first recording ended.
    auto fits = enroll(std::string(80, 'a'));
    ASSERT_TRUE(eventually([&] { return dialogs.asked_count() == 2; }));
    dialogs.answer(false);
    EXPECT_EQ(ready(fits), host::cancelled());
    // Still the one request from before: declining the dialog sends nothing to the agent.
    EXPECT_EQ(sent("voice.enroll").size(), 1u);
}

}  // namespace
