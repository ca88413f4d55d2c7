// Real GTK dialogs on a real X server (run under xvfb-run), answered the way a person
// would: keys sent through the X server to the dialog's window, found by its title.
#include "shell/dialogs_gtk.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "host/host.hpp"
#include "base/runtime.hpp"
#include "setup/tray/refresh.hpp"
#include "shell/main_thread.hpp"
#include "stub_agent.hpp"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;

// --- the X server side ---------------------------------------------------------------

std::string run_output(const std::string& command) {
    std::string output;
    // A pipe that cannot be opened gives the same empty text as a command that printed nothing, so
    // callers treat empty as "not found".
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
        ::pclose(pipe);
    }
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    return output;
}

// xdotool matches names as regular expressions; the tests' titles hold no single quote.
std::string anchored(const std::string& title) {
    // The anchors make the match exact, so a longer title that merely contains this one is not
    // taken for it.
    std::string pattern = "^";
    for (char c : title) {
        // A title is literal text, so each regular expression sign gets a backslash: "Allow this?"
        // becomes "^Allow this\?$", while "%s%n" only gains its anchors.
        if (std::string_view(".^$*+?()[]{}|\\").find(c) != std::string_view::npos) pattern.push_back('\\');
        pattern.push_back(c);
    }
    return pattern + "$";
}

// The X window showing `title`, waiting for it to appear (bounded).
std::string x_window(const std::string& title) {
    // `--sync` blocks until a match is visible and `timeout` ends that wait after ten seconds,
    // leaving empty text. Call it from the person's thread: on the main thread it would stop the
    // loop that has to draw the window.
    std::string found =
        run_output("timeout 10 xdotool search --sync --onlyvisible --name '" + anchored(title) + "' 2>/dev/null");
    // Several matches come one per line. Only the first id is kept, because `press` splices it
    // into a shell command.
    if (auto newline = found.find('\n'); newline != std::string::npos) found.resize(newline);
    return found;
}

// Focuses the window (Xvfb has no window manager to do it) and types `keys` into it.
bool press(const std::string& title, const std::string& keys) {
    const std::string window = x_window(title);
    // Without a window nothing is typed. Callers that ignore this result still notice, since the
    // question then stays unanswered and `ask` returns nothing.
    if (window.empty()) return false;
    // The steps are chained with `&&`, so keys are typed only after the focus has moved, plus a
    // short pause. `keys` is left unquoted on purpose: "Tab space" has to reach xdotool as two
    // separate keys.
    return std::system(
               ("xdotool windowfocus --sync " + window + " && sleep 0.2 && xdotool key --delay 80 " + keys).c_str()) ==
           0;
}

// --- the GTK side ----------------------------------------------------------------------

// Runs on the GTK main thread: the visible toplevel with this title.
GtkWindow* toplevel(const std::string& title) {
    GtkWindow* found = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* item = windows; item; item = item->next) {
        auto* window = GTK_WINDOW(item->data);
        const char* shown = gtk_window_get_title(window);
        // A toplevel may have no title, hence the null check before the comparison. If several
        // visible windows share the title, the last in the list wins.
        if (shown && title == shown && gtk_widget_get_visible(GTK_WIDGET(window))) found = window;
    }
    // Only the list belongs to the caller; the windows in it stay GTK's.
    g_list_free(windows);
    return found;
}

// Walks the widget tree depth first and returns the visible labels' texts in child order. A button
// is a container too, so its caption is collected like any other label, which is why the expected
// lists end with the button names.
std::vector<std::string> label_texts(GtkWidget* widget) {
    std::vector<std::string> texts;
    if (GTK_IS_LABEL(widget)) {
        if (gtk_widget_get_visible(widget)) texts.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
    } else if (GTK_IS_CONTAINER(widget)) {
        GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
        for (GList* child = children; child; child = child->next) {
            for (auto& text : label_texts(GTK_WIDGET(child->data))) texts.push_back(std::move(text));
        }
        g_list_free(children);
    }
    return texts;
}

// Three kinds of thread meet here. The test's main thread turns GTK's loop, the runtime's threads
// run the coroutines that ask, and a thread per question plays the person. GTK widgets are touched
// on the main thread only, so the person reaches them through `on_gtk`, and `ask` keeps the loop
// turning while the other two work.
class GtkDialogsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(gtk_init_check(nullptr, nullptr)) << "needs an X server"; }

    void TearDown() override {
        if (main_window) gtk_widget_destroy(main_window);
        // The condition is never true, so this turns the loop for the full 50 ms and lets work
        // left over from destroyed windows run before the next test.
        spin_until([] { return false; }, 50ms);
    }

    // Runs GTK's loop on this (the main) thread until `done` or the time is up.
    static bool spin_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < deadline) {
            // Handles everything pending without blocking, then looks at `done`. A blocking
            // iteration could sleep past the deadline or miss a condition that another thread has
            // made true.
            while (g_main_context_iteration(nullptr, FALSE)) {
            }
            if (done()) return true;
            std::this_thread::sleep_for(2ms);
        }
        // One last look, so a condition met during the final sleep still counts.
        return done();
    }

    // Starts `question` on the runtime, runs `person` on a thread of its own (it talks to
    // the X server, which needs this thread's loop running), and answers what the
    // question answered, or nothing when it never did.
    template <typename T>
    std::optional<T> ask(asio::awaitable<T> question, std::function<void()> person) {
        // Shared with the completion handler, because a question that outlasts the time limit may
        // finish after `ask` has returned.
        struct Outcome {
            std::mutex mutex;
            std::optional<T> value;
        };
        auto outcome = std::make_shared<Outcome>();
        asio::co_spawn(runtime.executor(), std::move(question), [outcome](std::exception_ptr error, T value) {
            // A question that threw leaves the value empty, so the caller sees the same result as
            // for one never answered.
            if (error) return;
            std::lock_guard lock(outcome->mutex);
            outcome->value = std::move(value);
        });
        // Captured by reference together with `person`, which is sound because the thread is
        // joined before this function returns.
        std::atomic<bool> finished = false;
        std::thread acting([&] {
            person();
            finished = true;
        });
        // Waits for both ends: the answer may arrive while the person is still acting, and the
        // person may finish before the coroutine resumes.
        spin_until([&] {
            std::lock_guard lock(outcome->mutex);
            return outcome->value.has_value() && finished;
        });
        // If the first wait timed out, the person may still be inside `on_gtk`, which needs this
        // loop to turn. Joining straight away would then block both threads on each other.
        spin_until([&] { return finished.load(); }, 30s);
        acting.join();
        // The lock is still needed here, since after a timeout a late answer could be written at
        // this very moment.
        std::lock_guard lock(outcome->mutex);
        return outcome->value;
    }

    // Runs `work` on the main thread from the person's thread and waits for it.
    static void on_gtk(std::function<void()> work) {
        // The flag and `work` live on this stack and are used by reference on the main thread, so
        // the function must not return before the flag is set. It is set after `work`, so whatever
        // `work` stored can be read by the caller afterwards.
        std::atomic<bool> done = false;
        shell::on_main_thread([&] {
            work();
            done = true;
        });
        while (!done) std::this_thread::sleep_for(5ms);
    }

    // The question is taken by value and so lives in the coroutine's frame while it is suspended.
    // `dialogs` is only a reference and must outlive the coroutine.
    static asio::awaitable<bool> confirm(shell::GtkDialogs& dialogs, MessageQuestion question) {
        const bool yes = co_await dialogs.confirm(std::move(question));
        co_return yes;
    }

    // The two button labels set here are the ones the tests expect to read back from the window.
    static MessageQuestion question(std::string title, std::string message = "Go on?") {
        MessageQuestion asked;
        asked.title = std::move(title);
        asked.message = std::move(message);
        asked.yes_label = "Allow";
        asked.no_label = "Cancel";
        return asked;
    }

    // Declared before `dialogs`, so it is destroyed after it.
    Runtime runtime{2, 1};
    GtkWidget* main_window = nullptr;
    // The window is looked up at each call, not when the fixture is built, so a test can create
    // `main_window` later and still have it used as the parent.
    shell::GtkDialogs dialogs{[this](std::string_view label) -> GtkWindow* {
        return label == "main" && main_window ? GTK_WINDOW(main_window) : nullptr;
    }};
};

// The title would be read as conversions if it were ever used as a printf format. The message adds
// a percent sign, markup and a NUL; the `s` suffix keeps the bytes after the NUL, and the expected
// label shows the text joined without it and the tags as typed.
TEST_F(GtkDialogsTest, ShowsTheTitleAndMessageExactlyAsPlainText) {
    const std::string title = "%s%n";
    std::vector<std::string> labels;
    std::string x_name;
    auto answer = ask(confirm(dialogs, question(title, "Disk 100% full\0 <b>now</b> %d"s)), [&] {
        // `x_window` returns only once the window is visible, or after its time limit, so the
        // lookup inside `on_gtk` that follows can find it.
        x_name = run_output("xdotool getwindowname " + x_window(title));
        on_gtk([&] {
            if (GtkWindow* shown = toplevel(title)) labels = label_texts(GTK_WIDGET(shown));
        });
        press(title, "Escape");
    });
    EXPECT_EQ(x_name, "%s%n");
    // The primary text, the secondary text and the two buttons, in that order.
    EXPECT_EQ(labels, (std::vector<std::string>{"%s%n", "Disk 100% full <b>now</b> %d", "Cancel", "Allow"}));
    // An empty optional does not equal false, so this also fails when the question was never
    // answered.
    EXPECT_EQ(answer, false);
}

TEST_F(GtkDialogsTest, OnlyTheYesButtonAnswersTrue) {
    // Focus starts on Cancel; Tab moves it to the yes-button, which space presses.
    EXPECT_EQ(ask(confirm(dialogs, question("Press yes")), [] { press("Press yes", "Tab space"); }), true);
}

TEST_F(GtkDialogsTest, EveryOtherEndingAnswersFalse) {
    const std::vector<std::pair<std::string, std::function<void(const std::string&)>>> endings{
        {"the Cancel button", [](const std::string& title) { press(title, "space"); }},
        {"Escape", [](const std::string& title) { press(title, "Escape"); }},
        // Enter activates the default response, which must never be the yes-button.
        {"Enter alone", [](const std::string& title) { press(title, "Return"); }},
        {"keypad Enter", [](const std::string& title) { press(title, "KP_Enter"); }},
        // What the window manager's close button does: a delete request to the window.
        {"the close button",
         [](const std::string& title) {
             // Called only for its wait: `toplevel` does not wait and would find nothing if the
             // dialog were not up yet.
             x_window(title);
             on_gtk([&] {
                 if (GtkWindow* shown = toplevel(title)) gtk_window_close(shown);
             });
         }},
        {"the dialog being destroyed",
         [](const std::string& title) {
             x_window(title);
             on_gtk([&] {
                 if (GtkWindow* shown = toplevel(title)) gtk_widget_destroy(GTK_WIDGET(shown));
             });
         }},
    };
    for (const auto& [ending, act] : endings) {
        // Each ending gets a title of its own, such as "Ended by Escape", so a window from an
        // earlier round cannot be matched.
        const std::string title = "Ended by " + ending;
        auto answer = ask(confirm(dialogs, question(title)), [&, act = act] { act(title); });
        EXPECT_EQ(answer, false) << ending;
    }
}

TEST_F(GtkDialogsTest, QuestionsWithDifferentTitlesAreOnScreenAtOnce) {
    // Shared with the completion handler, which could otherwise write to a dead variable if an
    // assertion ends the test early.
    auto first = std::make_shared<std::atomic<int>>(-1);  // -1 until answered
    // Spawned directly, because `ask` would not return until this question was answered.
    asio::co_spawn(runtime.executor(), confirm(dialogs, question("First question")),
                   [first](std::exception_ptr, bool yes) { *first = yes ? 1 : 0; });
    // The newest modal dialog takes the keyboard, so the first must be up before the
    // second is asked; then the second is answered first.
    ASSERT_TRUE(spin_until(
        [] {
            // This search has no `--sync`, since it runs on the main thread: it returns at once
            // and `spin_until` repeats it, leaving the loop free to draw the window between tries.
            return !run_output("xdotool search --onlyvisible --name '" + anchored("First question") + "' 2>/dev/null")
                        .empty();
        },
        10s));
    // The first question is looked for before and after the second is answered, which shows that
    // neither opening nor closing one removes the other. Opposite answers then show that each
    // reaches its own caller.
    auto second = ask(confirm(dialogs, question("Second question")), [] {
        EXPECT_FALSE(x_window("First question").empty());
        press("Second question", "Tab space");
        EXPECT_FALSE(x_window("First question").empty());
        press("First question", "Escape");
    });
    // `ask` waited only for the second question and the person, so the first answer may still be
    // on its way.
    spin_until([&] { return *first != -1; }, 5s);
    EXPECT_EQ(second, true);
    EXPECT_EQ(first->load(), 0);
}

TEST_F(GtkDialogsTest, AQuestionSitsOverTheMainWindowWhenThereIsOne) {
    main_window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(main_window), "Main window");
    gtk_widget_show(main_window);
    GtkWindow* parent = nullptr;
    auto answer = ask(confirm(dialogs, question("Over main")), [&] {
        x_window("Over main");
        on_gtk([&] {
            if (GtkWindow* shown = toplevel("Over main")) parent = gtk_window_get_transient_for(shown);
        });
        press("Over main", "Escape");
    });
    // Only the pointers are compared. The main window itself lives until `TearDown`.
    EXPECT_EQ(parent, GTK_WINDOW(main_window));
    EXPECT_EQ(answer, false);
}

TEST_F(GtkDialogsTest, ANoticeResumesOnceDismissed) {
    // `tell` yields no value, so the wrapper returns true to give `ask` something to store;
    // getting it back proves that the coroutine resumed.
    auto tell = [](shell::GtkDialogs& dialogs) -> asio::awaitable<bool> {
        std::string title = "Notice 50%";
        // The literal is split because "\0100%" would be read as the octal escape \010 followed by
        // "0%", and the NUL would be lost.
        std::string message = "Saved \0"s + "100%";
        std::string parent;
        co_await dialogs.tell(std::move(title), std::move(message), std::move(parent));
        co_return true;
    };
    std::vector<std::string> labels;
    auto dismissed = ask(tell(dialogs), [&] {
        x_window("Notice 50%");
        on_gtk([&] {
            if (GtkWindow* shown = toplevel("Notice 50%")) labels = label_texts(GTK_WIDGET(shown));
        });
        press("Notice 50%", "Return");
    });
    EXPECT_EQ(dismissed, true);
    EXPECT_EQ(labels, (std::vector<std::string>{"Notice 50%", "Saved 100%", "OK"}));
}

TEST_F(GtkDialogsTest, TheFolderChooserAnswersTheChosenFolderOrNothing) {
    // The result ends up doubly optional through `ask`: the outer one is empty if the chooser
    // never answered, the inner one if it answered with no folder.
    auto pick = [](shell::GtkDialogs& dialogs, std::string title) -> asio::awaitable<std::optional<std::string>> {
        std::string parent = "main";
        auto chosen = co_await dialogs.pick_folder(std::move(title), std::move(parent));
        std::optional<std::string> text;
        if (chosen) text = chosen->string();
        co_return text;
    };
    // `mkdtemp` writes the final name over the X's, so this has to be a writable array.
    char base[] = "/tmp/ovra-dialogs-XXXXXX";
    ASSERT_NE(::mkdtemp(base), nullptr);
    const std::filesystem::path folder = std::filesystem::path(base) / "chosen";
    std::filesystem::create_directory(folder);
    auto chosen = ask(pick(dialogs, "Choose a folder"), [&] {
        x_window("Choose a folder");
        on_gtk([&] {
            GtkWindow* shown = toplevel("Choose a folder");
            if (!shown) return;
            gtk_file_chooser_set_filename(GTK_FILE_CHOOSER(shown), folder.c_str());
        });
        std::this_thread::sleep_for(300ms);  // the chooser selects asynchronously
        on_gtk([&] {
            // Looked up afresh, because the dialog may have gone during the pause and the earlier
            // pointer would then dangle.
            GtkWindow* shown = toplevel("Choose a folder");
            if (!shown) return;
            if (GtkWidget* select = gtk_dialog_get_widget_for_response(GTK_DIALOG(shown), GTK_RESPONSE_ACCEPT)) {
                gtk_button_clicked(GTK_BUTTON(select));
            }
        });
    });
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(*chosen, folder.string());

    auto cancelled = ask(pick(dialogs, "Choose no folder"), [] { press("Choose no folder", "Escape"); });
    ASSERT_TRUE(cancelled.has_value());
    EXPECT_FALSE(cancelled->has_value());
    std::filesystem::remove_all(base);
}

// The whole road of an approval: the agent's request, the real question, the person's
// answer, and what reaches the agent.
TEST_F(GtkDialogsTest, AnApprovalDeclinedInAnyWayFreesItsKeyAndSendsNothing) {
    test_support::StubAgent agent;
    auto client = edge::EdgeClient::start(
        runtime.executor(), agent.socket_path(), [](json, std::string_view) {}, [](bool) {});
    // Waits with `spin_until` rather than a plain sleep so that GTK's loop keeps turning.
    ASSERT_TRUE(spin_until([&] { return client->is_connected(); }, 5s));
    const json request{{"id", "r-gtk"}, {"summary", "Empty the trash"}, {"detail", "rm -rf ~/.trash/*"}};
    agent.push({{"event", "approval"}, {"request", request}});
    ASSERT_TRUE(spin_until([&] { return client->approval("r-gtk").has_value(); }, 5s));
    // Scripted before the first question and kept for every request, so an answer sent by mistake
    // would be accepted and recorded, then caught by the count below.
    agent.reply("approval.respond", {{"ok", true}});

    const std::vector<std::pair<std::string, std::string>> declines{
        {"Cancel", "space"}, {"Escape", "Escape"}, {"Enter", "Return"}};
    for (const auto& [how, keys] : declines) {
        std::vector<std::string> labels;
        // `Allowed::Yes` is what the caller requests; the dialog still has the last word, so
        // declining it must give `cancelled()`.
        auto reply = ask(host::approval_answer(*client, dialogs, "r-gtk", host::Allowed::Yes, host::Remember::No),
                         [&, keys = keys] {
                             x_window("Allow this?");
                             on_gtk([&] {
                                 if (GtkWindow* shown = toplevel("Allow this?"))
                                     labels = label_texts(GTK_WIDGET(shown));
                             });
                             press("Allow this?", keys);
                         });
        EXPECT_EQ(reply, host::cancelled()) << how;
        EXPECT_EQ(labels,
                  (std::vector<std::string>{"Allow this?", "The agent asks to: Empty the trash\n\nrm -rf ~/.trash/*",
                                            "Cancel", "Allow"}))
            << how;
        // The next round asks about the same id, so the key must be released and the approval
        // still pending after each decline.
        EXPECT_FALSE(host::ANSWERING.contains(host::approval_key("r-gtk"))) << how;
        EXPECT_TRUE(client->approval("r-gtk").has_value()) << how;
    }
    auto closed = ask(host::approval_answer(*client, dialogs, "r-gtk", host::Allowed::Yes, host::Remember::No), [&] {
        x_window("Allow this?");
        on_gtk([&] {
            if (GtkWindow* shown = toplevel("Allow this?")) gtk_window_close(shown);
        });
    });
    EXPECT_EQ(closed, host::cancelled());
    // The record covers the whole test so far, so this one check speaks for all four declines.
    EXPECT_TRUE(agent.requests("approval.respond").empty());

    auto allowed = ask(host::approval_answer(*client, dialogs, "r-gtk", host::Allowed::Yes, host::Remember::No),
                       [&] { press("Allow this?", "Tab space"); });
    ASSERT_TRUE(allowed.has_value());
    EXPECT_EQ(allowed->value("ok", false), true);
    // Exactly one request in total: the approval just given, and nothing from the declined rounds.
    ASSERT_EQ(agent.requests("approval.respond").size(), 1u);
    EXPECT_EQ(agent.requests("approval.respond")[0].at("allowed"), true);
}

// The agent's refusal of an answer given in the tray comes back as a notice: whatever
// its length, it is shown within the caps or replaced, and the window's main loop keeps
// turning meanwhile.
TEST_F(GtkDialogsTest, TheAgentsRefusalIsShownWithinTheCapsWhileTheWindowKeepsDrawing) {
    test_support::StubAgent agent;
    auto client = edge::EdgeClient::start(
        runtime.executor(), agent.socket_path(), [](json, std::string_view) {}, [](bool) {});
    ASSERT_TRUE(spin_until([&] { return client->is_connected(); }, 5s));
    // A separate, shared instance, because `tray::answer` takes its dialogs as a shared pointer.
    // Its lookup finds no parent window.
    auto notices = std::make_shared<shell::GtkDialogs>(
        [](std::string_view) -> GtkWindow* { return nullptr; });
    auto refresher = std::make_shared<tray::Refresher>();
    refresher->executor = runtime.executor();
    refresher->client = [client] { return client; };
    refresher->deliver = [](tray::TrayModel, std::uint64_t) {};

    // 36 rows of 50 columns is the most a notice shows of one line.
    const std::string at_cap(1800, 'a');
    const std::string replaced(host::NOTICE_TOO_LONG);
    // Each case holds a name, the error the agent sends and the text expected on screen. 1800
    // bytes pass unchanged, while 1801 are replaced whole rather than cut. A NUL here is spelled
    // out as an escape, unlike in the direct dialogs above, where it is dropped.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases{
        {"at the cap", at_cap, at_cap},
        {"one over", at_cap + "a", replaced},
        {"1 MiB", std::string(1 << 20, 'b'), replaced},
        {"a NUL inside", "refused\0here"s, "refused\\u{0}here"},
    };
    for (const auto& [what, error, shown] : cases) {
        // A rule without a count stays until replaced, so each round's reply takes over from the
        // one before.
        agent.reply("approval.respond", {{"ok", false}, {"error", error}});
        // A watchdog on the main loop: the longest time between two of its turns.
        struct Watch {
            std::chrono::steady_clock::time_point last = std::chrono::steady_clock::now();
            std::chrono::steady_clock::duration longest{};
        } watch;
        // The timer is due every 10 ms but can fire only when the main loop turns, so any longer
        // gap between two calls measures how long the loop was held up.
        const guint source = g_timeout_add(
            10,
            [](gpointer data) -> gboolean {
                auto* watch = static_cast<Watch*>(data);
                const auto now = std::chrono::steady_clock::now();
                watch->longest = std::max(watch->longest, now - watch->last);
                watch->last = now;
                return G_SOURCE_CONTINUE;
            },
            &watch);
        // Takes its shared pointers by value, so they live in the coroutine's frame, and returns
        // true so that `ask` has a value to wait for.
        auto answer = [](std::shared_ptr<edge::EdgeClient> client, std::shared_ptr<Dialogs> dialogs,
                         std::shared_ptr<const tray::Refresher> refresher) -> asio::awaitable<bool> {
            co_await tray::answer(std::move(client), std::move(dialogs), "r-tray", false, std::move(refresher));
            co_return true;
        };
        std::vector<std::string> labels;
        ask(answer(client, notices, refresher), [&] {
            x_window("Ovra");
            on_gtk([&] {
                if (GtkWindow* notice = toplevel("Ovra")) labels = label_texts(GTK_WIDGET(notice));
            });
            press("Ovra", "Return");
        });
        // Keeps the loop and the timer running a little longer, so a delay just after the notice
        // closes is measured too.
        spin_until([] { return false; }, 200ms);
        // `watch` ends with this round of the loop, so the timer that points at it must be removed
        // first.
        g_source_remove(source);
        // Compared whole, told in brief: a failure here may be a megabyte long.
        EXPECT_TRUE(labels == (std::vector<std::string>{"Ovra", shown, "OK"}))
            << what << ": shown " << (labels.size() > 1 ? labels[1].substr(0, 60) : "nothing") << " ("
            << (labels.size() > 1 ? labels[1].size() : 0) << " bytes)";
        // The limit is far above the 10 ms interval, leaving room for a slow machine while still
        // catching a loop blocked by laying out a huge text.
        EXPECT_LT(watch.longest, 1500ms) << what << ": the main loop stood still";
    }
}

}  // namespace
