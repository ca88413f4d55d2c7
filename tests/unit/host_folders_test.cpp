// Lending and adding folders: the rules as a table, then the commands against the
// stand-in agent with a scripted chooser.
#include "host/folders.hpp"

#include <gtest/gtest.h>

#include "consent_fixture.hpp"
#include "host/host_text.hpp"
#include "base/json.hpp"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using test_support::eventually;

// The expected sentences are written out again here, so a change of wording in the rules fails the
// table instead of passing along with it.
const std::string OPEN_FIRST = "Open that conversation first.";
const std::string NOT_FOLDER = "Only a folder conversation holds a folder. Use Work in a folder\u2026 instead.";
const std::string OFF_RECORD = "This conversation is off the record: it can't hold a folder.";

// The rows fix the order of the rules for a folder conversation: the id must match, then
// "explicit" must be the boolean true, then the memory policy is judged, then the id must be in
// the folder list. The "fresh" row shows the last two steps: its list is empty, yet the answer is
// the off-record refusal, not the folder one.
TEST(FolderRules, LendableAndAddableAnswerTheFirstFailingRule) {
    const json folder{{"session_id", "s1"}, {"explicit", true}, {"memory_policy", "keep"}};
    const json everyday{{"session_id", "t1"}, {"explicit", false}, {"agent_id", "a1"}};
    const std::vector<std::string> listed{"s1"};
    struct Case {
        std::optional<json> session;
        std::string id;
        std::optional<std::string> agent;
        // Ids of the conversations that hold a folder. An explicit session missing from this list
        // is still refused.
        std::vector<std::string> folders;
        std::optional<std::string> lend;  // nothing means allowed
        // The two answers differ only in rows that name a non-empty agent. With "t9" and "a1" on
        // the everyday session, lending fails because the id is not "t1", while adding passes
        // because the agent matches.
        std::optional<std::string> add;
    };
    // Ids are compared as strings, so a numeric session_id of 1 does not match "1". An empty agent
    // counts as no agent, which is why the last row answers like the first.
    const std::vector<Case> cases{
        {folder, "s1", {}, listed, {}, {}},
        {std::nullopt, "s1", {}, listed, OPEN_FIRST, OPEN_FIRST},
        {folder, "s2", {}, {"s2"}, OPEN_FIRST, OPEN_FIRST},
        {json{{"session_id", 1}, {"explicit", true}}, "1", {}, {"1"}, OPEN_FIRST, OPEN_FIRST},
        {json{{"session_id", "s1"}, {"explicit", "true"}}, "s1", {}, listed, NOT_FOLDER, NOT_FOLDER},
        {json{{"session_id", "s1"}, {"explicit", true}, {"memory_policy", "off_record"}}, "s1", {}, listed, OFF_RECORD,
         OFF_RECORD},
        {json{{"session_id", "s1"}, {"explicit", true}, {"memory_policy", "fresh"}}, "s1", {}, {}, OFF_RECORD,
         OFF_RECORD},
        {folder, "s1", {}, {}, NOT_FOLDER, NOT_FOLDER},
        // An everyday thread: the agent decides, the session's own id does not.
        {everyday, "t9", "a1", {}, OPEN_FIRST, std::nullopt},
        {everyday, "", "a1", {}, OPEN_FIRST, OPEN_FIRST},
        {everyday, "t1", "a2", {}, NOT_FOLDER, OPEN_FIRST},
        {folder, "s1", "a1", listed, {}, OPEN_FIRST},
        {std::nullopt, "t1", "a1", {}, OPEN_FIRST, OPEN_FIRST},
        {folder, "s1", "", listed, {}, {}},
    };
    // The rows have no names, so the index is printed on failure; it counts from 0.
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        EXPECT_EQ(host::lendable(c.session, c.id, c.folders), c.lend) << i;
        EXPECT_EQ(host::addable(c.session, c.id, c.agent, c.folders), c.add) << i;
    }
}

TEST(FolderRules, TheShownConversationAndTheRequestsHaveTheirFixedForms) {
    // With no session there is no identity at all, which differs from a session lacking its
    // fields: that one still gets a prefix with nothing after it, such as "everyday:".
    EXPECT_EQ(host::shown_conversation(std::nullopt), std::nullopt);
    EXPECT_EQ(host::shown_conversation(json{{"session_id", "s1"}, {"explicit", true}}), "session:s1");
    EXPECT_EQ(host::shown_conversation(json{{"session_id", "s1"}, {"agent_id", "a1"}}), "everyday:a1");
    EXPECT_EQ(host::shown_conversation(json{{"explicit", true}}), "session:");
    EXPECT_EQ(host::shown_conversation(json::object()), "everyday:");

    // Only a non-empty id makes this a loan. An empty or absent id turns the request into
    // "activate", which carries the path and no session_id member.
    EXPECT_EQ(host::lend_request("s1", "/f"), std::pair("folder.lend"s, json{{"path", "/f"}, {"session_id", "s1"}}));
    EXPECT_EQ(host::lend_request("", "/f"), std::pair("activate"s, json{{"path", "/f"}}));
    EXPECT_EQ(host::lend_request(std::nullopt, "/f"), std::pair("activate"s, json{{"path", "/f"}}));
    EXPECT_EQ(host::add_request("s1", "/f"), std::pair("folder.add"s, json{{"path", "/f"}, {"session_id", "s1"}}));

    // The refused texts are a byte UTF-8 never uses, a sequence cut short, an overlong form, an
    // encoded surrogate and a code point above U+10FFFF. The accepted ones have a two-byte and a
    // four-byte character.
    for (auto [text, valid] : std::vector<std::pair<std::string, bool>>{
             {"/home/me/Projekt \u00fc", true}, {"/a\xff", false}, {"/a\xc3", false}, {"/\xc0\xaf", false},
             {"/\xed\xa0\x80", false}, {"/\xf4\x90\x80\x80", false}, {"/\xf0\x9f\x98\x80", true}}) {
        EXPECT_EQ(valid_utf8(text), valid) << text;
    }
}

class FolderCommands : public test_support::ConsentFixture {
protected:
    // Returns once the client holds the event exactly as pushed, the "event" member included. The
    // commands judge the client's session, so starting one earlier would race with the push.
    void show(json session) {
        session["event"] = "session.connected";
        push_and_wait(session, [&] { return client->session() == session; });
    }
    void show_folder_conversation(const std::string& id) {
        show({{"session_id", id}, {"explicit", true}, {"folder", "/work"}});
    }
    // Hands back a future while the command is still running, so a test can act as the person at
    // the chooser before it collects the reply.
    std::future<json> pick(std::optional<std::string> id) { return start(host::folder_pick(*client, dialogs, id)); }
    std::future<json> add(std::string id, std::optional<std::string> agent) {
        return start(host::folder_add(*client, dialogs, id, agent));
    }
    // The count covers every chooser opened since the test began, not those open now, so a test's
    // second chooser is awaited with 2. A failed assertion here leaves only this helper; the test
    // itself runs on.
    void wait_for_chooser(std::size_t count = 1) {
        ASSERT_TRUE(eventually([&] { return dialogs.folder_titles().size() == count; }));
    }
};

TEST_F(FolderCommands, LendsTheChosenFolderToTheConversationShownAndPassesTheReplyOn) {
    show_folder_conversation("s1");
    agent.reply("folder.lend", {{"ok", false}, {"error", "the agent's own refusal"}});
    auto reply = pick("s1");
    wait_for_chooser();
    EXPECT_EQ(dialogs.folder_titles()[0], "Choose a folder for this conversation");
    dialogs.choose_folder("/home/me/project");
    // A refusal by the agent comes back as it was sent, id included, and is not reworded by the
    // command.
    EXPECT_EQ(ready(reply), (json{{"ok", false}, {"error", "the agent's own refusal"}, {"id", 1}}));
    EXPECT_EQ(sent("folder.lend"), (std::vector<json>{{{"path", "/home/me/project"}, {"session_id", "s1"}}}));
    // PICKING lives outside the fixture, so a key left behind would refuse choosers in later tests
    // of the same process.
    EXPECT_FALSE(host::PICKING.contains("picker"));
}

// An empty id and an absent one are tried in turn, since both have to mean a new folder
// conversation.
TEST_F(FolderCommands, WithoutAConversationStartsOneAndCancellingSendsNothing) {
    auto cancelled = pick("");
    wait_for_chooser();
    EXPECT_EQ(dialogs.folder_titles()[0], "Choose a folder for a new folder conversation");
    // An empty path is how the chooser reports that it was cancelled.
    dialogs.choose_folder("");
    EXPECT_EQ(ready(cancelled), host::cancelled());

    auto started = pick(std::nullopt);
    wait_for_chooser(2);
    dialogs.choose_folder("/srv/data");
    EXPECT_EQ(ready(started).value("session_id", ""), "folder-session-1");
    EXPECT_EQ(sent("activate"), (std::vector<json>{{{"path", "/srv/data"}}}));
}

TEST_F(FolderCommands, ASecondChooserIsRefusedWhileOneIsOpenAndAllowedOnceItCloses) {
    auto first = pick(std::nullopt);
    wait_for_chooser();
    auto second = pick(std::nullopt);
    EXPECT_EQ(ready(second), host::refused("A folder dialog is already open."));
    // Adding is refused for its conversation, not for the open dialog, which shows that the rules
    // are checked before the chooser key is taken.
    auto adding = add("s1", std::nullopt);
    EXPECT_EQ(ready(adding), host::refused("Open that conversation first."));
    // The first command must hang at the agent, so that the third one runs while the first is
    // unfinished.
    agent.never_answer("activate", 1);
    dialogs.choose_folder("/a");
    // Once the request has arrived, the first command is known to be past its chooser. Without
    // this wait the third could come before the key was released.
    ASSERT_TRUE(agent.wait_for_op("activate"));
    auto third = pick(std::nullopt);
    wait_for_chooser(2);
    dialogs.choose_folder("");
    EXPECT_EQ(ready(third), host::cancelled()) << "the first still waits for the agent, the key is free";
}

TEST_F(FolderCommands, AChangeWhileTheChooserIsOpenRefusesAndSendsNothing) {
    struct Case {
        std::string name;
        json during;  // the session.connected event pushed while the chooser is open
    };
    const std::vector<Case> cases{
        {"another conversation", {{"session_id", "s2"}, {"explicit", true}, {"folder", "/w"}}},
        // The identity stays "session:s1", but the rules no longer hold.
        {"the same one, off the record now",
         {{"session_id", "s1"}, {"explicit", true}, {"folder", "/work"}, {"memory_policy", "off_record"}}},
    };
    for (const Case& c : cases) {
        // Each row starts from "s1" again, because the row before it left a different session in
        // place.
        show_folder_conversation("s1");
        // Choosers add up across rows: the first row waits for one title, the second for two.
        const std::size_t before = dialogs.folder_titles().size();
        auto reply = pick("s1");
        wait_for_chooser(before + 1);
        // The row is const, so the event name goes into a copy, which is also what the client's
        // session is compared with.
        json during = c.during;
        during["event"] = "session.connected";
        push_and_wait(during, [&] { return client->session() == during; });
        dialogs.choose_folder("/home/me/project");
        // Both rows expect the same sentence, so a rule that fails after the dialog is reported as
        // a change, not in the rule's own words.
        EXPECT_EQ(ready(reply),
                  host::refused("The conversation changed while the folder dialog was open. Nothing was lent."))
            << c.name;
    }
    EXPECT_TRUE(sent("folder.lend").empty());
}

TEST_F(FolderCommands, AFolderNameThatIsNotUtf8IsRefusedAndNothingIsSent) {
    show_folder_conversation("s1");
    auto lend = pick("s1");
    wait_for_chooser();
    // A Linux file name may hold bytes that are not UTF-8, but JSON text may not, so such a path
    // has to be stopped before a request is built.
    dialogs.choose_folder("/home/me/\xff");
    EXPECT_EQ(ready(lend), host::refused("That folder's name can't be used."));
    auto adding = add("s1", std::nullopt);
    // That a second chooser opens also shows the refusal above gave its key back.
    wait_for_chooser(2);
    dialogs.choose_folder("/home/me/\xff");
    EXPECT_EQ(ready(adding), host::refused("That folder's name can't be used."));
    EXPECT_TRUE(sent("folder.lend").empty());
    EXPECT_TRUE(sent("folder.add").empty());
}

TEST_F(FolderCommands, AddingToAnEverydayThreadChecksTheAgentsLatestThreadBeforeAndAfter) {
    show({{"session_id", "t1"}, {"agent_id", "a1"}});
    // The last argument limits the reply to one use. The agent names "t0" where the view shows
    // "t1", so the command ends before a chooser opens.
    agent.reply("conversation.latest", {{"ok", true}, {"session_id", "t0"}}, {}, 1);
    auto moved = add("t1", "a1");
    EXPECT_EQ(ready(moved), host::refused("This view has moved on to another thread. Open the strip again."));
    EXPECT_TRUE(dialogs.folder_titles().empty());

    // Two single-use replies are taken in order: "t1" answers the check before the chooser, and
    // "t2" the check after it.
    agent.reply("conversation.latest", {{"ok", true}, {"session_id", "t1"}}, {}, 1);
    agent.reply("conversation.latest", {{"ok", true}, {"session_id", "t2"}}, {}, 1);
    auto later = add("t1", "a1");
    wait_for_chooser();
    EXPECT_EQ(dialogs.folder_titles()[0], "Choose a folder to add to this thread");
    dialogs.choose_folder("/d");
    EXPECT_EQ(ready(later), host::refused("A message moved this view to another thread while the folder dialog was "
                                          "open. Nothing was added."));

    // Without a limit this reply serves both checks, so the thread has not moved and the folder is
    // sent.
    agent.reply("conversation.latest", {{"ok", true}, {"session_id", "t1"}});
    auto added = add("t1", "a1");
    wait_for_chooser(2);
    dialogs.choose_folder("/d");
    EXPECT_EQ(ready(added).value("ok", false), true);
    EXPECT_EQ(sent("folder.add"), (std::vector<json>{{{"path", "/d"}, {"session_id", "t1"}}}));
    // One check for the first attempt, which stopped early, and two for each of the other
    // attempts: 1 + 2 + 2 = 5.
    EXPECT_EQ(sent("conversation.latest").size(), 5u);
}

TEST_F(FolderCommands, AddingToAFolderConversationRefusesWhenTheWindowMovedOn) {
    show_folder_conversation("s1");
    auto reply = add("s1", "");
    wait_for_chooser();
    EXPECT_EQ(dialogs.folder_titles()[0], "Choose a folder to add to this conversation");
    // The identity goes from "session:s1" to "everyday:a1" while the chooser is open, so the
    // chosen path must not be sent.
    show({{"agent_id", "a1"}});
    dialogs.choose_folder("/d");
    EXPECT_EQ(ready(reply),
              host::refused("The conversation changed while the folder dialog was open. Nothing was added."));
    EXPECT_TRUE(sent("folder.add").empty());
}

TEST_F(FolderCommands, WithTheAgentGoneNothingIsAsked) {
    // Listening stops before the connection is dropped; the other way round, the client could
    // reconnect in between.
    agent.stop_listening();
    agent.drop();
    ASSERT_TRUE(eventually([&] { return !client->is_connected(); }));
    auto named = pick("s1");
    EXPECT_EQ(ready(named), host::refused("Open that conversation first."));
    // Without an id there is no conversation to check, so the lost connection is what gets
    // reported, and before a chooser opens.
    auto unnamed = pick(std::nullopt);
    EXPECT_EQ(ready(unnamed), host::refused("The agent is not running."));
    EXPECT_TRUE(dialogs.folder_titles().empty());
    EXPECT_FALSE(host::PICKING.contains("picker"));
}

}  // namespace
