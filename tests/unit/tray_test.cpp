#include "setup/tray/model.hpp"
#include "setup/tray/refresh.hpp"

#include <gtest/gtest.h>

#include <mutex>

#include "consent_fixture.hpp"

using namespace tray;
using namespace std::chrono_literals;

namespace {

// The status line is the first item of a model; std::get throws if that item is not a Label, so a
// changed layout fails the test.
std::string line_of(const std::optional<json>& status, std::size_t count) {
    return std::get<Label>(tray_model(status, std::nullopt, count).items.front()).text;
}

const std::vector<TrayItem> TAIL = {Separator{}, Action{"show", "Show Ovra"}, Action{"quit", "Quit"}};

std::vector<TrayItem> with_tail(std::vector<TrayItem> items) {
    items.insert(items.end(), TAIL.begin(), TAIL.end());
    return items;
}

}  // namespace

TEST(TrayModel, TheLineFollowsTheFirstRuleThatHolds) {
    // The outer "status" is an object inside the agent's reply, and that object can hold a
    // "status" word of its own beside "working".
    const json working = {{"status", {{"working", true}}}};
    // The rows pin the order of the rules: a missing status beats waiting questions, questions
    // beat signed out, that beats the status word, and the word beats working. Values of the wrong
    // type do not count: "no" is not false and "yes" is not true. Of the busy entries, "approval"
    // alone leaves the line at Idle.
    const std::tuple<std::optional<json>, std::size_t, std::string> cases[] = {
        {std::nullopt, 0, "Not connected to the agent"},
        {std::nullopt, 3, "Not connected to the agent"},
        {working, 1, "A question is waiting for you"},
        {working, 2, "2 questions are waiting for you"},
        {json{{"signed_in", false}, {"status", {{"working", true}}}}, 0, "Signed out"},
        {json{{"signed_in", "no"}, {"status", {{"status", "paused"}}}}, 0, "Paused"},
        {json{{"status", {{"status", "stopped"}}}}, 0, "Stopped"},
        {json{{"status", {{"status", "starting"}}}}, 0, "Starting"},
        {json{{"status", {{"status", "error"}, {"working", true}}}}, 0, "Something went wrong"},
        {working, 0, "Working"},
        {json{{"busy", {"approval", "turn"}}}, 0, "Working"},
        {json{{"status", {{"working", "yes"}}}, {"busy", {"approval"}}}, 0, "Idle"},
        {json::object(), 0, "Idle"},
        {json::array(), 0, "Idle"},
    };
    for (const auto& [status, count, line] : cases) {
        EXPECT_EQ(line_of(status, count), line) << (status ? status->dump() : "absent") << " " << count;
    }
    TrayModel model = tray_model(std::nullopt, std::nullopt, 0);
    EXPECT_EQ(model.tooltip, "Ovra \u2014 Not connected to the agent");
    EXPECT_EQ(model.items, with_tail({Label{"Not connected to the agent"}}));
}

TEST(TrayModel, TheFirstQuestionGetsAllowAndDenyInItsOwnVisibleWords) {
    // With a question, the items start with status line, separator and question, so index 2 is its
    // label. Without one, index 2 is the Show action from the tail, get_if gives null, and the
    // placeholder is returned.
    auto question_label = [](json first) {
        TrayModel model = tray_model(std::nullopt, first, 2);
        const auto* label = std::get_if<Label>(&model.items[2]);
        return label ? label->text : "(no question)";
    };
    // The limit is 60 characters, not bytes: 60 stay whole, 61 are cut to 60 plus an ellipsis, and
    // an accented letter of two bytes in 60th place counts once.
    const std::string sixty(60, 'x');
    const std::pair<json, std::string> cases[] = {
        {{{"id", "r1"}, {"summary", "  list  the\tfiles "}}, "list the files"},
        {{{"id", "r1"}, {"summary", " \n"}, {"action", "cut & paste a_b"}}, "cut & paste a_b"},
        {{{"id", "r1"}, {"summary", 7}}, "do something on this computer"},
        {{{"id", "r1"}, {"summary", sixty + "y"}}, sixty + "\u2026"},
        {{{"id", "r1"}, {"summary", sixty}}, sixty},
        {{{"id", "r1"}, {"summary", std::string(59, 'x') + "\u00e9z"}}, std::string(59, 'x') + "\u00e9\u2026"},
        {{{"id", "r1"}, {"summary", "hidden\u202eevil"}}, "hidden\\u{202e}evil"},
        {{{"id", 5}, {"summary", "no id"}}, "(no question)"},
    };
    for (const auto& [first, label] : cases) EXPECT_EQ(question_label(first), label) << first.dump();

    TrayModel model = tray_model(json::object(), json{{"id", "r1"}, {"summary", "s"}}, 1);
    EXPECT_EQ(model.items, with_tail({Label{"A question is waiting for you"}, Separator{}, Label{"s"},
                                      Action{"allow:r1", "Allow\u2026"}, Action{"deny:r1", "Deny"}}));
}

TEST(TrayMenu, EntriesCarryTheirIdsAndEscapeOnlyTheMnemonicMark) {
    // A menu reads a single underscore as the mnemonic mark, so shown text doubles it: "a_b"
    // becomes "a__b" and "c__d" becomes "c____d". Ids keep theirs, or a click would name another
    // request.
    TrayModel model = tray_model(std::nullopt, json{{"id", "r_1"}, {"summary", "a_b & c__d"}}, 1);
    const std::vector<MenuEntry> expected = {
        {MenuEntry::Kind::Item, "label:Not connected to the agent", "Not connected to the agent", false},
        {MenuEntry::Kind::Separator, "", "", false},
        {MenuEntry::Kind::Item, "label:a_b & c__d", "a__b & c____d", false},
        {MenuEntry::Kind::Item, "allow:r_1", "Allow\u2026", true},
        {MenuEntry::Kind::Item, "deny:r_1", "Deny", true},
        {MenuEntry::Kind::Separator, "", "", false},
        {MenuEntry::Kind::Item, "show", "Show Ovra", true},
        {MenuEntry::Kind::Item, "quit", "Quit", true},
    };
    EXPECT_EQ(menu_of(model), expected);
}

TEST(TrayMenu, OnlyActionEntriesMeanSomething) {
    EXPECT_TRUE(std::holds_alternative<ShowWindow>(*action_of("show")));
    EXPECT_TRUE(std::holds_alternative<QuitApp>(*action_of("quit")));
    // The id is all that follows the first colon, so a colon inside a request id survives:
    // "allow:r:1" gives "r:1".
    EXPECT_EQ(std::get<AllowRequest>(*action_of("allow:r:1")).id, "r:1");
    EXPECT_EQ(std::get<DenyRequest>(*action_of("deny:r2")).id, "r2");
    EXPECT_EQ(std::get<AllowRequest>(*action_of("allow:")).id, "");
    // The "label:" prefix keeps a label whose text reads like an action, such as "allow:r1", from
    // acting as one. Matching is exact, without trimming or case folding.
    for (std::string_view id : {"label:show", "label:allow:r1", "Show", "quit ", "", "deny", "allowed", "denying"})
        EXPECT_FALSE(action_of(id)) << id;
}

TEST(TrayMenu, AClickActsOnlyOnTheRequestItsEntryWasMadeFor) {
    using namespace std::string_literals;
    const std::string long_id(1 << 20, 'r');
    // The request's id, and whether the menu offers to answer it.
    const std::pair<std::string, bool> cases[] = {
        {"r2\0r3"s, false},  // the menu would hand back "r2": another request
        {"allow:deny:r1", true},
        {"deny:allow:r1", true},
        {long_id, true},
    };
    for (const auto& [request, offered] : cases) {
        const TrayModel model = tray_model(json::object(), json{{"id", request}, {"summary", "s"}}, 2);
        int answering = 0;
        for (const MenuEntry& entry : menu_of(model)) {
            // What the native menu gives back for a click: the id as a C string.
            const auto action = action_of(std::string(entry.id.c_str()));
            if (!action) continue;
            if (const auto* allow = std::get_if<AllowRequest>(&*action)) {
                // Comparing inside EXPECT_TRUE and printing 20 characters keeps a failure from
                // dumping the id of 1,048,576 characters.
                EXPECT_TRUE(allow->id == request) << "allow acts on " << allow->id.substr(0, 20);
                ++answering;
            } else if (const auto* deny = std::get_if<DenyRequest>(&*action)) {
                EXPECT_TRUE(deny->id == request) << "deny acts on " << deny->id.substr(0, 20);
                ++answering;
            }
        }
        // An offered request has two answering entries, allow and deny; the one with a NUL byte
        // has neither, though the line below still counts it.
        EXPECT_EQ(answering, offered ? 2 : 0) << request.substr(0, 20);
        EXPECT_EQ(std::get<Label>(model.items.front()).text, "2 questions are waiting for you");
    }
}

namespace {

class CountingIcon : public Icon {
public:
    bool accept = true;
    int menus = 0;
    std::vector<std::string> tooltips;
    bool set_menu(const std::vector<MenuEntry>&) override {
        // Refused menus are counted too, so the count shows attempts.
        ++menus;
        return accept;
    }
    void set_tooltip(const std::string& tooltip) override { tooltips.push_back(tooltip); }
};

}  // namespace

TEST(TrayApply, AnUnchangedModelIsNotBuiltAgainAndAFailedMenuIsRetried) {
    CountingIcon icon;
    const TrayModel idle = tray_model(json::object(), std::nullopt, 0);
    const TrayModel waiting = tray_model(json::object(), json{{"id", "r1"}}, 1);
    apply(icon, idle);
    apply(icon, idle);
    EXPECT_EQ(icon.menus, 1);
    icon.accept = false;
    // The icon refuses this menu, so apply must not remember the model as shown; otherwise the
    // same model would be skipped on the next call.
    apply(icon, waiting);
    EXPECT_EQ(icon.tooltips, std::vector<std::string>{"Ovra \u2014 Idle"}) << "the tooltip waits for the menu";
    icon.accept = true;
    apply(icon, waiting);
    apply(icon, waiting);
    // One menu for idle, one refused and one accepted for waiting; the two repeated calls add
    // none.
    EXPECT_EQ(icon.menus, 3);
    EXPECT_EQ(icon.tooltips, (std::vector<std::string>{"Ovra \u2014 Idle", "Ovra \u2014 A question is waiting for you"}));
}

// --- refreshing against the stand-in agent ---------------------------------------------

class TrayRefresh : public test_support::ConsentFixture {
protected:
    // Every model a refresh hands on, by its first line, whether or not it is the newest.
    std::vector<std::string> delivered() {
        std::lock_guard lock(mutex);
        return lines;
    }

    std::shared_ptr<const Refresher> refresher() {
        auto made = std::make_shared<Refresher>();
        made->executor = runtime.executor();
        made->client = [this] { return client; };
        // The number passed with the model is ignored here, so an outdated delivery would be
        // recorded and seen.
        made->deliver = [this](TrayModel model, std::uint64_t) {
            std::lock_guard lock(mutex);
            lines.push_back(std::get<Label>(model.items.front()).text);
        };
        made->delay = 1ms;
        return made;
    }

    std::mutex mutex;
    std::vector<std::string> lines;
};

TEST_F(TrayRefresh, AStatusReplyOvertakenByANewerRefreshIsNeverHandedOn) {
    // In order, the replies read as "Working" after 500 ms, "Idle" at once and "Stopped" after
    // 1500 ms.
    agent.reply("status", {{"status", {{"working", true}}}}, 500ms, 1);
    agent.reply("status", json::object(), {}, 1);
    // The third refresh answers only after the first one's late reply has landed.
    agent.reply("status", {{"status", {{"status", "stopped"}}}}, 1500ms, 1);
    auto refresh = refresher();
    for (std::size_t asked = 1; asked <= 3; ++asked) {
        request_refresh(refresh);
        // Waiting until the agent has seen each request ties refresh one to the first reply, and
        // so on. After the second, its line must arrive before the third is asked, or the third
        // would overtake it as well.
        ASSERT_TRUE(agent.wait_for_op("status", asked));
        if (asked == 2) ASSERT_TRUE(test_support::eventually([&] { return delivered().size() == 1; }));
    }
    ASSERT_TRUE(test_support::eventually([&] { return delivered().size() >= 2; }));
    EXPECT_EQ(delivered(), (std::vector<std::string>{"Idle", "Stopped"}));
}
