/*
 * Checks what the shell does with an address a page wants to reach: load it, refuse it or hand it
 * to the system browser. Tables cover the routing and the page key, and a clock moved by hand
 * drives the rules on when to ask. The last tests run the hooks, with a fake xdg-open on PATH to
 * record openings and scripted dialogs to answer on the runtime. The asking state belongs to the
 * whole process, so a question left open would upset later tests.
 */
#include "canvas/navigation.hpp"
#include "scripted_dialogs.hpp"

#include "base/runtime.hpp"
#include "host/host_text.hpp"
#include "base/spawn.hpp"

#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

using navigation::Clock;
using navigation::Route;

// Letter case is ignored in the web, mail and shell schemes, but the canvas scheme must be in
// small letters. A blob address is judged by the origin inside it: localhost, with no port or
// user, and followed by a path.
TEST(Route, EveryKindOfAddress) {
    const std::pair<std::string_view, Route> cases[] = {
        // the shell's own origin
        {"ovra://localhost/index.html", Route::Allow},
        {"OVRA://LOCALHOST/", Route::Allow},
        {"ovra://elsewhere/x", Route::Allow},
        // web addresses: the shell has no http pseudo-host, so none is its own
        {"https://example.com/page", Route::External},
        {"http://localhost/", Route::External},
        {"HTTP://Example.com:8080/", Route::External},
        {"http://127.0.0.1:3000/", Route::External},
        // about
        {"about:blank", Route::Allow},
        {"about:blank#top", Route::Allow},
        {"about:srcdoc", Route::Deny},
        {"about:blanket", Route::Deny},
        // blob: only of the app origin
        {"blob:ovra://localhost/5f0c", Route::Allow},
        {"blob:OVRA://localhost/5f0c", Route::Allow},
        {"blob:ovra://localhost:1/5f0c", Route::Deny},
        {"blob:ovra://someone@localhost/5f0c", Route::Deny},
        {"blob:ovra://localhost", Route::Deny},
        {"blob:https://example.com/5f0c", Route::Deny},
        {"blob:http://localhost/5f0c", Route::Deny},
        {"blob:null/5f0c", Route::Deny},
        // mail
        {"mailto:someone@example.com", Route::External},
        {"MailTo:someone@example.com", Route::External},
        // canvas pages
        {"ovra-canvas://k0a.v3.6162/", Route::Allow},
        {"ovra-canvas://k0a.v3.6162/app.js?x=1", Route::Allow},
        {"ovra-canvas://k0a.v3/", Route::Deny},
        {"OVRA-CANVAS://k0a.v3.6162/", Route::Deny},
        // everything else
        {"file:///etc/passwd", Route::Deny},
        {"data:text/html,<p>x</p>", Route::Deny},
        {"javascript:alert(1)", Route::Deny},
        {"ftp://example.com/", Route::Deny},
        {"ipc://localhost/edge_connected", Route::Deny},
        {"relative/path", Route::Deny},
        {"", Route::Deny},
    };
    for (auto [address, expected] : cases) EXPECT_EQ(navigation::route(address), expected) << address;
}

TEST(Route, SourceKeyNamesThePageAndItsVersion) {
    // The key joins content key, id and version, as in ab:p:4. A content key that is missing or no
    // string becomes 0, as does a missing or negative version; another kind, or an id that is no
    // string, gives no key.
    const std::pair<std::optional<json>, std::optional<std::string>> cases[] = {
        {json{{"kind", "html"}, {"id", "p"}, {"version", 4}, {"content", {{"key", "ab"}}}}, "ab:p:4"},
        {json{{"kind", "site"}, {"id", "p"}}, "0:p:0"},
        {json{{"kind", "site"}, {"id", "p"}, {"version", -2}, {"content", {{"key", 5}}}}, "0:p:0"},
        {json{{"kind", "markdown"}, {"id", "p"}}, std::nullopt},
        {json{{"kind", "html"}, {"id", 3}}, std::nullopt},
        {std::nullopt, std::nullopt},
    };
    for (const auto& [artifact, expected] : cases) EXPECT_EQ(navigation::source_key(artifact), expected);
}

// --- when to ask -----------------------------------------------------------------------------

class Asking : public ::testing::Test {
protected:
    // Keeps the source named in the claim, not the one passed in, because a disconnected ask
    // without a source is held against the last page seen.
    bool ask(std::optional<std::string> source, bool connected = true, std::string_view address = "https://x.test/") {
        auto claim = navigation::claim_question(state, address, std::move(source), connected, now);
        if (claim) last_claim = claim->source;
        return claim.has_value();
    }
    void answer(bool opened) { navigation::settle(state, opened, last_claim, now); }

    navigation::OpenAsking state;
    // Moved by hand, so an hour passes without waiting and the 30-second limit can be hit exactly.
    Clock::time_point now = Clock::now();
    std::optional<std::string> last_claim;
};

TEST_F(Asking, OneQuestionAtATime) {
    EXPECT_TRUE(ask("a:p:1"));
    EXPECT_FALSE(ask("a:p:1"));
    EXPECT_FALSE(ask("b:q:1"));
    answer(true);
    EXPECT_TRUE(ask("a:p:1"));
}

TEST_F(Asking, SixHundredCharactersAreOfferedAndOneMoreIsNot) {
    // These 15 characters are filled up with 585 two-byte letters: 600 characters but 1185 bytes,
    // which a limit counted in bytes would refuse.
    std::string address = "https://x.test/";
    while (host::characters(address) < 600) address += "\xC3\xA9";  // two bytes, one character
    // The longer address goes first: a refusal must claim nothing, or the next ask would find a
    // question open.
    EXPECT_FALSE(ask(std::nullopt, true, address + "a"));
    EXPECT_TRUE(ask(std::nullopt, true, address));
}

// One declined page is remembered, with no time limit. Declining a:p:2 takes the place of a:p:1,
// which may then ask again.
TEST_F(Asking, ADeclinedPageIsNeverAskedAgainUntilAnotherIsDeclined) {
    ASSERT_TRUE(ask("a:p:1"));
    answer(false);
    now += std::chrono::hours(1);
    EXPECT_FALSE(ask("a:p:1"));
    ASSERT_TRUE(ask("a:p:2"));  // a new version is another page
    answer(true);                // accepting clears nothing
    EXPECT_FALSE(ask("a:p:1"));
    ASSERT_TRUE(ask("a:p:2"));
    answer(false);
    EXPECT_TRUE(ask("a:p:1"));
}

// The quiet time ends at exactly 30 seconds after the decline: 29 is refused, 29 + 1 is granted.
// The question accepted in between does not start it anew.
TEST_F(Asking, WithoutAPageADeclineKeepsQuietForThirtySeconds) {
    ASSERT_TRUE(ask(std::nullopt));
    answer(false);
    now += std::chrono::seconds(29);
    EXPECT_FALSE(ask(std::nullopt));
    EXPECT_TRUE(ask("a:p:1")) << "a known page is not held by the quiet time";
    answer(true);
    now += std::chrono::seconds(1);
    EXPECT_TRUE(ask(std::nullopt));
}

TEST_F(Asking, ADisconnectedAgentBlamesTheLastPageSeen) {
    ASSERT_TRUE(ask("a:p:1"));
    answer(false);
    now += std::chrono::hours(1);
    EXPECT_FALSE(ask(std::nullopt, false)) << "blamed on the declined page";
    EXPECT_TRUE(ask(std::nullopt, true)) << "connected without a page: nobody to blame";
}

// --- opening in the browser ---------------------------------------------------------------

namespace {

// A recording `xdg-open` first on PATH: it writes its arguments and whether the
// renderer variable reached it.
class RecordingBrowser {
public:
    RecordingBrowser() {
        std::string pattern = "/tmp/ovra-open-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        dir_ = pattern;
        auto script = dir_ / "xdg-open";
        // The argument count shows whether the address came as one argument. The form
        // ${NAME-unset} prints unset for an absent variable but nothing for an empty one, so the
        // two can be told apart.
        std::ofstream(script) << "#!/bin/sh\n"
                                 "printf '%s|%s|%s\\n' \"$#\" \"$1\" \"${WEBKIT_DMABUF_RENDERER_FORCE_SHM-unset}\" >> '"
                              << (dir_ / "opened").native() << "'\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        const char* path = std::getenv("PATH");
        saved_path_ = path ? path : "";
        ::setenv("PATH", (dir_.native() + ":" + saved_path_).c_str(), 1);
    }
    ~RecordingBrowser() {
        ::setenv("PATH", saved_path_.c_str(), 1);
        std::filesystem::remove_all(dir_);
    }
    // The lines written so far, once `count` of them are there (or after five seconds).
    std::vector<std::string> opened(std::size_t count) const {
        std::vector<std::string> lines;
        // The script runs as a process of its own, so its line comes later. When the tries run
        // out, the lines so far are returned and the caller's comparison fails instead of hanging.
        for (int i = 0; i < 500; ++i) {
            lines.clear();
            std::ifstream in(dir_ / "opened");
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            if (lines.size() >= count) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return lines;
    }

private:
    std::filesystem::path dir_;
    std::string saved_path_;
};

}  // namespace

TEST(OpenExternally, HandsTheAddressToXdgOpenWithoutOurRendererSetting) {
    RecordingBrowser browser;
    ::setenv("WEBKIT_DMABUF_RENDERER_FORCE_SHM", "1", 1);
    // True means the program set the variable for itself, so the browser must not inherit it. The
    // space and the ampersand in the address would show up if a shell split it.
    SET_FORCE_SHM = true;
    navigation::open_externally("https://example.com/a b?c=1&d");
    EXPECT_EQ(browser.opened(1), std::vector<std::string>{"1|https://example.com/a b?c=1&d|unset"});

    SET_FORCE_SHM = false;  // the person set it themselves: it is passed on
    navigation::open_externally("mailto:x@example.com");
    EXPECT_EQ(browser.opened(2).back(), "1|mailto:x@example.com|1");
    ::unsetenv("WEBKIT_DMABUF_RENDERER_FORCE_SHM");
}

// No dialogs are passed in, so nothing can ask first. The shell's own address is not opened
// either, though the window may navigate to it.
TEST(OpenExternally, ANewWindowOpensOnlyOutsideAddressesAtOnce) {
    RecordingBrowser browser;
    navigation::on_new_window("ovra://localhost/other");
    navigation::on_new_window("file:///etc/passwd");
    navigation::on_new_window("https://example.com/new");
    EXPECT_EQ(browser.opened(1), std::vector<std::string>{"1|https://example.com/new|unset"});
}

using test_support::ScriptedDialogs;

TEST(NavigationHook, AsksInItsOwnWordsAndOpensOnlyOnYes) {
    RecordingBrowser browser;
    Runtime runtime;
    auto dialogs = std::make_shared<ScriptedDialogs>(runtime.executor());
    navigation::Hooks hooks{runtime.executor(), nullptr, dialogs};
    auto asking = [] {
        std::lock_guard lock(navigation::OPEN_ASKING.mutex);
        return navigation::OPEN_ASKING.asking;
    };

    // The result says whether the window itself may go there. A web address gives false at once,
    // before its question is answered, because it never loads in the window.
    EXPECT_TRUE(navigation::on_navigation(hooks, "ovra://localhost/"));
    EXPECT_FALSE(navigation::on_navigation(hooks, "data:text/html,x"));
    EXPECT_FALSE(navigation::on_navigation(hooks, "https://example.com/one"));
    EXPECT_FALSE(navigation::on_navigation(hooks, "https://example.com/two"));  // dropped: one is open
    // The question is put on the runtime, so it is awaited for up to 2.5 seconds. The assertion
    // after it also guards the index into the list.
    for (int i = 0; i < 500 && dialogs->asked().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(dialogs->asked().size(), 1u);
    MessageQuestion question = dialogs->asked()[0];
    EXPECT_EQ(question.title, "Open in your browser?");
    EXPECT_EQ(question.message,
              "Something in the app wants to open this address in your browser:\n\nhttps://example.com/one");
    EXPECT_EQ(question.yes_label, "Open");
    dialogs->answer(true);
    EXPECT_EQ(browser.opened(1), std::vector<std::string>{"1|https://example.com/one|unset"});
    // The browser's line may be there before the asking state is cleared, so that is awaited as
    // well.
    for (int i = 0; i < 500 && asking(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(asking());
}
