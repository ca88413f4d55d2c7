// The approval and HTTP-confirmation commands against the stand-in agent on a real
// socket, with a scripted dialog layer standing in for the person.
#include "host/host.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/experimental/concurrent_channel.hpp>
#include <asio/use_future.hpp>
#include <chrono>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/runtime.hpp"
#include "scripted_dialogs.hpp"
#include "stub_agent.hpp"

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using host::Allowed;
using host::Remember;

// Appends whole pieces, so a character of several bytes stays intact. Zero times gives an empty
// string.
std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// Polls every two milliseconds and returns as soon as the condition holds. The extra check after
// the deadline counts a condition that came true during the last sleep. The condition runs many
// times, so it should only look and change nothing.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition()) return true;
        std::this_thread::sleep_for(2ms);
    }
    return condition();
}

// --- the approval question's message ---------------------------------------------------

TEST(ConfirmationText, BuildsTheMessageFromTheCleanedFields) {
    // The agent's name is put in front unless the summary already opens with it as a whole word
    // followed by more text. "Builder run the tests" stays as it is, while "Builders run" and a
    // bare "Builder" both get the "asks to" form. A blank or non-string summary falls back to the
    // action, then to a fixed phrase. Direction marks are spelled out, because drawn as they are
    // they could make a name read differently.
    const std::vector<std::pair<json, std::string>> cases{
        {json::object(), "The agent asks to: do something on this computer"},
        {{{"summary", "Builder, run the tests"}, {"agent", "Builder"}}, "Builder, run the tests"},
        {{{"summary", "Builder run the tests"}, {"agent", " Builder "}}, "Builder run the tests"},
        {{{"summary", "Builders run"}, {"agent", "Builder"}}, "Builder asks to: Builders run"},
        {{{"summary", "Builder"}, {"agent", "Builder"}}, "Builder asks to: Builder"},
        {{{"summary", "run it"}, {"agent", " \u2028\t"}}, "The agent asks to: run it"},
        {{{"summary", " \n "}, {"action", "delete\n  the   cache"}}, "The agent asks to: delete the cache"},
        {{{"summary", 7}, {"action", "list"}, {"agent", 3}}, "The agent asks to: list"},
        {{{"summary", "open\u202Efdp.exe"}}, "The agent asks to: open\\u{202e}fdp.exe"},
        // The detail keeps its breaks and tabs, trimmed; CR and other controls are shown.
        {{{"summary", "run"}, {"detail", "\n  make\tall\r\n  make test \n"}},
         "The agent asks to: run\n\nmake\tall\\u{d}\n  make test"},
        {{{"summary", "run"}, {"detail", " \t\n "}}, "The agent asks to: run"},
        // The workspace keeps its own leading spaces, but a blank one adds nothing.
        {{{"summary", "run"}, {"workspace", "  /home/ana\tx"}}, "The agent asks to: run\n\nIn:   /home/ana\\u{9}x"},
        {{{"summary", "run"}, {"workspace", " \u3000"}}, "The agent asks to: run"},
        {{{"summary", "run"}, {"conversation_label", " Weekly\nreport "}},
         "The agent asks to: run\nFrom: Weekly report"},
        {{{"summary", "run"}, {"detail", "ls"}, {"workspace", "/w"}, {"conversation_label", "Chat"}},
         "The agent asks to: run\n\nls\n\nIn: /w\nFrom: Chat"},
    };
    // The whole request is printed on failure, since the rows have no names.
    for (const auto& [request, expected] : cases) {
        EXPECT_EQ(host::confirmation_text(request), expected) << request.dump();
    }
}

TEST(ConfirmationText, RefusesAMessageOverThirtySixRows) {
    // One row for the first line, one for the empty line, then the detail's rows.
    const json fits{{"summary", "run"}, {"detail", repeat("x\n", 33) + "x"}};
    // Thirty-three breaks make 34 detail rows, which with the two rows above them come to exactly
    // 36. One more break makes 37, and the message is refused.
    const json too_long{{"summary", "run"}, {"detail", repeat("x\n", 34) + "x"}};
    // This must stop the test on failure, because the next line dereferences the optional.
    ASSERT_TRUE(host::confirmation_text(fits).has_value());
    EXPECT_EQ(host::drawn_lines(*host::confirmation_text(fits)), 36u);
    EXPECT_FALSE(host::confirmation_text(too_long).has_value());
    // Wide characters take two columns each: 25 per row.
    EXPECT_TRUE(host::confirmation_text({{"summary", "run"}, {"detail", repeat("日", 25 * 34)}}).has_value());
    // 850 wide characters fill 34 rows of 25; the 851st starts a 35th detail row and takes the
    // message to 37.
    EXPECT_FALSE(host::confirmation_text({{"summary", "run"}, {"detail", repeat("日", 25 * 34 + 1)}}).has_value());
    // A detail over 3000 characters is refused whatever its shape.
    EXPECT_FALSE(host::confirmation_text({{"summary", "run"}, {"detail", repeat("a", 3001)}}).has_value());
}

// --- the confirmed HTTP call and its wording ---------------------------------------------

TEST(ConfirmedRequest, KeepsOnlyWhatTheAgentNeedsAndMarksItConfirmed) {
    // The input mixes members that are kept with some that must not pass: "op" and "timeout" are
    // dropped, and the caller's own "confirmed" is overwritten.
    const json request{{"method", "pöst"},      {"path", "/api/teams"},
                       {"query", {{"a", "1"}}}, {"headers", {{"content-type", "application/json"}}},
                       {"body_base64", "e30="}, {"body_staged", nullptr},
                       {"request", 12},         {"confirmed", false},
                       {"op", "mcp.install"},   {"timeout", 1}};
    // Only ASCII letters are raised, so "ö" stays small. A null body_staged is kept as null and
    // not treated as absent.
    EXPECT_EQ(host::confirmed_request(request), (json{{"method", "PöST"},
                                                      {"path", "/api/teams"},
                                                      {"query", {{"a", "1"}}},
                                                      {"headers", {{"content-type", "application/json"}}},
                                                      {"body_base64", "e30="},
                                                      {"body_staged", nullptr},
                                                      {"request", 12},
                                                      {"confirmed", true}}));
    // A missing or non-string method becomes GET, but an empty string is passed on as it is, not
    // replaced by the default.
    const std::vector<std::pair<json, json>> methods{
        {{{"path", "/p"}}, "GET"}, {{{"path", "/p"}, {"method", 5}}, "GET"}, {{{"path", "/p"}, {"method", ""}}, ""}};
    for (const auto& [given, method] : methods) EXPECT_EQ(host::confirmed_request(given)->at("method"), method);
    // A call has to be an object with a string path; anything else gives no request at all.
    for (const json& not_a_call : {json(nullptr), json("GET /p"), json{{"method", "GET"}}, json{{"path", 3}}}) {
        EXPECT_FALSE(host::confirmed_request(not_a_call).has_value()) << not_a_call.dump();
    }
}

TEST(ConfirmWording, EachCodeHasItsTitlesAndMessage) {
    struct Case {
        std::string code, without_target, with_target, message;
    };
    // Each code has one title for a missing target, one with the target in quotes, and a message
    // that both share. The pairing code uses the same title twice, so its target is not shown.
    const std::vector<Case> cases{
        {"teams", "Create a team?", "Change the team “X”?",
         "This changes who can reach the team's agents and their conversations."},
        {"people", "Add a person who can use this server?", "Change “X”'s access or password?",
         "This changes who can sign in to Ovra, or how."},
        {"ssh_key", "Change an agent's SSH key?", "Change “X”'s SSH key?",
         "Wherever the old key is trusted, the agent can no longer sign in with it."},
        {"credentials", "Add a stored credential?", "Change the stored credential “X”?",
         "Agents you allow use it to reach other services on your behalf."},
        {"pairing_code", "Make a pairing code for a new device?", "Make a pairing code for a new device?",
         "Whoever uses it in the next 10 minutes can sign a device in to your account."},
        {"mcp_credentials", "Change a connected system's credentials?", "Change how Ovra signs in to “X”?",
         "Agents reach that system with it."},
        {"computer_sign_out", "Sign a computer out of your account?", "Sign out the computer “X”?",
         "It stops reaching Ovra. If it's this computer, the app stops working until you sign in again."},
        {"system_credentials", "Change the server's shared credentials?", "Change the server's shared credential “X”?",
         "Every agent on this server that uses it is affected."},
    };
    for (const auto& c : cases) {
        // Whole questions are compared, so the Allow label is checked for each code along with the
        // title and message.
        EXPECT_EQ(host::confirm_wording(c.code, std::nullopt), (host::Question{c.without_target, c.message, "Allow"}))
            << c.code;
        EXPECT_EQ(host::confirm_wording(c.code, "X"), (host::Question{c.with_target, c.message, "Allow"})) << c.code;
    }
    // Codes match exactly, with no trimming and no folding of case. An unknown code gives no
    // question, which the HTTP command then reports as a call that needs no confirmation.
    for (std::string_view unknown : {"", "Teams", "teams ", "approval"}) {
        EXPECT_FALSE(host::confirm_wording(unknown, "X").has_value()) << unknown;
    }
}

TEST(ConfirmWording, TheTargetIsCleanedAndCutByCharacter) {
    // Dereferencing without a check works here because "teams" is a known code and so has a
    // wording.
    const auto title = [](std::string_view target) { return host::confirm_wording("teams", target)->title; };
    // Straight and curly quotes are removed so that the target can't close the title's own quotes
    // early, and runs of blanks become one space.
    EXPECT_EQ(title(" \"Ops\u201D  \n team\u201C "), "Change the team “Ops team”?");
    EXPECT_EQ(title("\" \u201C\u201D \""), "Create a team?");  // only quotes and spaces: no target
    EXPECT_EQ(title(""), "Create a team?");
    // The quote is removed before the cut: 79 letters and "b" make the 80 characters allowed, and
    // only "c" is lost.
    EXPECT_EQ(title(repeat("a", 79) + "\"" + "bc"), "Change the team “" + repeat("a", 79) + "b”?");
    // The limit counts characters, not bytes. Each "é" takes two bytes in UTF-8, so a cut at 80
    // bytes would leave only 40 of them.
    EXPECT_EQ(title(repeat("é", 81)), "Change the team “" + repeat("é", 80) + "”?");
    // The three spaces become one, which is the 80th character; the cut would leave it at the end,
    // so it is trimmed and 79 letters remain.
    EXPECT_EQ(title(repeat("a", 79) + "   b"), "Change the team “" + repeat("a", 79) + "”?");
    EXPECT_EQ(title("red\u202Eteam"), "Change the team “red\\u{202e}team”?");
}

// --- against the stand-in agent ----------------------------------------------------------

using test_support::ScriptedDialogs;

class HostAgainstAgent : public ::testing::Test {
protected:
    // Waits for the connection, because a command started earlier could find no agent to talk to.
    // The two callbacks do nothing: the tests read the client's state directly.
    void SetUp() override {
        client = edge::EdgeClient::start(
            runtime.executor(), agent.socket_path(), [](json, std::string_view) {}, [](bool) {});
        ASSERT_TRUE(eventually([&] { return client->is_connected(); }));
    }

    // Waits until the client holds this very request, not just its id, so it also works for
    // replacing an open approval with new content under the same id.
    void open_approval(const json& request) {
        agent.push({{"event", "approval"}, {"request", request}});
        ASSERT_TRUE(eventually([&] { return client->approval(request.at("id").get<std::string>()) == request; }));
    }

    // The command runs on the runtime's threads and the future carries its reply, so the test
    // thread is free to answer the dialog in the meantime.
    std::future<json> answer(std::string id, Allowed allow, Remember remember = Remember::No) {
        return asio::co_spawn(runtime.executor(),
                              host::approval_answer(*client, dialogs, std::move(id), allow, remember),
                              asio::use_future);
    }

    std::future<json> http(json request) {
        return asio::co_spawn(runtime.executor(), host::ovra_http_confirmed(*client, dialogs, std::move(request)),
                              asio::use_future);
    }

    // A command that hangs gives the text "no reply" after ten seconds, which equals none of the
    // expected objects, so the test fails instead of blocking for good.
    static json ready(std::future<json>& reply) {
        if (reply.wait_for(10s) != std::future_status::ready) return "no reply";
        return reply.get();
    }

    // A request as the agent received it, without the members every request carries.
    static json params(json request) {
        request.erase("id");
        request.erase("op");
        return request;
    }

    // The order of these members matters. The client needs the agent's socket path and the
    // runtime's executor, and the dialogs are built from the executor too. Members are destroyed
    // in reverse, so the runtime outlives the dialogs and the fixture's hold on the client.
    test_support::StubAgent agent;
    Runtime runtime{2, 1};
    std::shared_ptr<edge::EdgeClient> client;
    ScriptedDialogs dialogs{runtime.executor()};
};

TEST_F(HostAgainstAgent, ADenialIsSentWithoutAQuestionAndNeverRemembered) {
    agent.reply("approval.respond", {{"ok", true}, {"note", "as sent"}});
    // The client has never held this id, and still the denial goes out: only allowing needs a
    // request to show. The wish to remember is dropped on the way.
    auto reply = answer("never-seen", Allowed::No, Remember::Yes);
    EXPECT_EQ(ready(reply), (json{{"ok", true}, {"note", "as sent"}, {"id", 1}})) << "the agent's reply, unchanged";
    EXPECT_EQ(dialogs.asked_count(), 0u);
    ASSERT_EQ(agent.requests("approval.respond").size(), 1u);
    EXPECT_EQ(params(agent.requests("approval.respond")[0]),
              (json{{"allowed", false}, {"remember", false}, {"request_id", "never-seen"}}));
}

TEST_F(HostAgainstAgent, AllowingAsksInTheAppsWordsThenSendsAndForgetsTheApproval) {
    open_approval(
        {{"id", "r1"}, {"summary", "Delete the build folder"}, {"agent", "Builder"}, {"detail", "rm -rf build"}});
    agent.reply("approval.respond", {{"ok", true}});
    auto reply = answer("r1", Allowed::Yes);
    ASSERT_TRUE(eventually([&] { return dialogs.asked_count() == 1; }));
    // A copy of the question, so the checks below don't depend on the list inside the dialogs.
    const MessageQuestion asked = dialogs.asked()[0];
    EXPECT_EQ(asked.title, "Allow this?");
    EXPECT_EQ(asked.message, "Builder asks to: Delete the build folder\n\nrm -rf build");
    EXPECT_EQ(asked.yes_label, "Allow");
    EXPECT_EQ(asked.no_label, "Cancel");
    EXPECT_EQ(agent.requests("approval.respond").size(), 0u) << "nothing is sent before the answer";
    dialogs.answer(true);
    EXPECT_EQ(ready(reply).value("ok", false), true);
    EXPECT_EQ(params(agent.requests("approval.respond").at(0)),
              (json{{"allowed", true}, {"remember", false}, {"request_id", "r1"}}));
    // An ok reply from the agent is what makes the client drop the approval.
    EXPECT_TRUE(client->approvals().empty());
}

TEST_F(HostAgainstAgent, RememberingIsOfferedAndSentOnlyWhenTheRequestAllowsIt) {
    struct Case {
        // Null stands for leaving the member out of the request altogether.
        json always_ask;
        Remember remember;
        // Whether the question must carry the sentence about allowing this again. It goes together
        // with the flag that is sent, so nothing is remembered without having been shown.
        bool sentence;
        bool sent;
    };
    // Only the boolean true turns remembering off; the text "true" does not. When the person did
    // not ask for it, it stays off whatever the request says.
    const std::vector<Case> cases{
        {nullptr, Remember::Yes, true, true}, {false, Remember::Yes, true, true}, {true, Remember::Yes, false, false},
        {"true", Remember::Yes, true, true},  {true, Remember::No, false, false}, {nullptr, Remember::No, false, false},
    };
    agent.reply("approval.respond", {{"ok", true}});
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // Each row needs an id of its own, since the rows share one client and one agent.
        const std::string id = "remember-" + std::to_string(i);
        json request{{"id", id}, {"summary", "run"}};
        if (!c.always_ask.is_null()) request["always_ask"] = c.always_ask;
        open_approval(request);
        auto reply = answer(id, Allowed::Yes, c.remember);
        // Questions add up over the loop, so row i waits for i + 1 of them.
        ASSERT_TRUE(eventually([&] { return dialogs.asked_count() == i + 1; }));
        dialogs.answer(true);
        // The reply itself is not checked here; waiting for it makes sure that the agent has
        // recorded request i before it is read below.
        ready(reply);
        const std::string expected_message =
            "The agent asks to: run"s + (c.sentence ? "\n\nAnd allow this again without asking." : "");
        EXPECT_EQ(dialogs.asked()[i].message, expected_message) << i;
        EXPECT_EQ(agent.requests("approval.respond").at(i).at("remember"), c.sent) << i;
    }
}

TEST_F(HostAgainstAgent, RefusalsComeBeforeAnyQuestionAndSendNothing) {
    open_approval({{"id", "long-detail"}, {"summary", "run"}, {"detail", repeat("x", 3001)}});
    // 34 rows alone fit; the remember sentence adds two more.
    open_approval({{"id", "long-remember"}, {"summary", "run"}, {"detail", repeat("x\n", 32) + "x"}});
    // Here 32 detail rows, the two rows above them and two for the remember sentence make exactly
    // 36. The approval before this one has one detail row more and comes to 37, but only when
    // remembering is asked for.
    open_approval({{"id", "fits-remember"}, {"summary", "run"}, {"detail", repeat("x\n", 31) + "x"}});
    // An unusable detail and a message made too long by the remember sentence have different
    // refusals: one speaks of the command, the other of the request.
    const std::vector<std::tuple<std::string, Remember, json>> cases{
        {"not-open", Remember::No, host::refused("This request is no longer waiting.")},
        {"long-detail", Remember::No,
         host::refused("This command is too long to confirm here. Deny it, and ask the agent for a shorter one.")},
        {"long-remember", Remember::Yes,
         host::refused("This request is too long to confirm here. Deny it, and ask the agent for a shorter one.")},
    };
    for (const auto& [id, remember, expected] : cases) {
        auto reply = answer(id, Allowed::Yes, remember);
        EXPECT_EQ(ready(reply), expected) << id;
        // A refused answer must not keep the key, or a later denial of the same approval would be
        // turned away as already being answered.
        EXPECT_FALSE(host::ANSWERING.contains(host::approval_key(id))) << id;
    }
    EXPECT_EQ(dialogs.asked_count(), 0u);

    auto fits = answer("fits-remember", Allowed::Yes, Remember::Yes);
    ASSERT_TRUE(eventually([&] { return dialogs.asked_count() == 1; }));
    // The largest message that fits is still asked, which shows that the limit itself is allowed.
    EXPECT_EQ(host::drawn_lines(dialogs.asked()[0].message), 36u);
    dialogs.answer(false);
    EXPECT_EQ(ready(fits), host::cancelled());
    EXPECT_TRUE(agent.requests("approval.respond").empty());
}

TEST_F(HostAgainstAgent, DecliningSendsNothingAndLeavesTheApprovalOpen) {
    open_approval({{"id", "r2"}, {"summary", "run"}});
    auto reply = answer("r2", Allowed::Yes);
    ASSERT_TRUE(eventually([&] { return dialogs.asked_count() == 1; }));
    dialogs.answer(false);
    EXPECT_EQ(ready(reply), (json{{"cancelled", true}, {"ok", true}}));
    EXPECT_TRUE(agent.requests("approval.respond").empty());
    // Declining the app's question is not a denial: the agent hears nothing, so the approval must
    // stay available for another answer.
    EXPECT_TRUE(client->approval("r2").has_value());
    EXPECT_FALSE(host::ANSWERING.contains(host::approval_key("r2")));
}

TEST_F(HostAgainstAgent, AnAnswerTheAgentRefusesKeepsTheApprovalOpen) {
    open_approval({{"id", "kept"}, {"summary", "run"}});
    open_approval({{"id", "stale"}, {"summary", "run"}});
    // Single use, so that the later answer meets the stale reply and not this error.
    agent.reply("approval.respond", {{"ok", false}, {"error", "no"}}, {}, 1);
    auto refused = answer("kept", Allowed::No);
    EXPECT_EQ(ready(refused), (json{{"ok", false}, {"error", "no"}, {"id", 1}}));
    // The agent did not accept the answer, so forgetting the approval here would leave the person
    // no way to try again.
    EXPECT_TRUE(client->approval("kept").has_value());

    // Answered elsewhere: the agent's "stale" reply passes through, and the app forgets it.
    agent.reply("approval.respond", {{"ok", true}, {"stale", true}});
    auto stale = answer("stale", Allowed::No);
    // The id is 2 because this is the second request on the connection; the reply is otherwise as
    // scripted.
    EXPECT_EQ(ready(stale), (json{{"ok", true}, {"stale", true}, {"id", 2}}));
    EXPECT_FALSE(client->approval("stale").has_value());
    EXPECT_TRUE(client->approval("kept").has_value());
}

TEST_F(HostAgainstAgent, TheSameApprovalIsAnsweredOnceAtATime) {
    open_approval({{"id", "twice"}, {"summary", "run"}});
    open_approval({{"id", "other"}, {"summary", "run"}});
    agent.reply("approval.respond", {{"ok", true}});
    auto first = answer("twice", Allowed::Yes);
    ASSERT_TRUE(eventually([&] { return dialogs.asked_count() == 1; }));

    // While the question is open, a denial is held back as well as a second approval. Otherwise
    // the agent could be sent two opposite answers to one request.
    for (Allowed allow : {Allowed::Yes, Allowed::No}) {
        auto second = answer("twice", allow);
        EXPECT_EQ(ready(second), host::refused("This request is already being answered."));
    }
    // The key is made from the approval's id, so an open question blocks only its own approval.
    auto different = answer("other", Allowed::No);
    EXPECT_EQ(ready(different).value("ok", false), true) << "another approval is not held up";

    dialogs.answer(true);
    EXPECT_EQ(ready(first).value("ok", false), true);
    // The two refused attempts sent nothing. The denial of "other" went out first, and "twice"
    // followed only after its dialog was answered.
    ASSERT_EQ(agent.requests("approval.respond").size(), 2u);
    EXPECT_EQ(agent.requests("approval.respond")[1].at("request_id"), "twice");
    EXPECT_FALSE(host::ANSWERING.contains(host::approval_key("twice")));
}

TEST_F(HostAgainstAgent, TheKeyStaysHeldUntilTheAgentHasAnswered) {
    open_approval({{"id", "slow"}, {"summary", "run"}});
    // The delay keeps the command waiting long enough for the test to see the key while the answer
    // is under way.
    agent.reply("approval.respond", {{"ok", true}}, 400ms);
    auto reply = answer("slow", Allowed::No);
    ASSERT_TRUE(agent.wait_for_op("approval.respond"));
    // This command keeps its key past the dialog and through the agent's reply, unlike the HTTP
    // confirmation, which gives its key back before sending. Releasing it sooner would let a
    // second answer to the same approval out.
    EXPECT_TRUE(host::ANSWERING.contains(host::approval_key("slow")));
    EXPECT_EQ(ready(reply).value("ok", false), true);
    EXPECT_FALSE(host::ANSWERING.contains(host::approval_key("slow")));
}

TEST_F(HostAgainstAgent, AnApprovalIdNeverHoldsAFixedKey) {
    // The id is spelled like the key that saving settings uses. Approval ids share the ANSWERING
    // set with such fixed keys, so approval_key has to keep the two apart.
    open_approval({{"id", "config_save"}, {"summary", "run"}});
    auto reply = answer("config_save", Allowed::Yes);
    ASSERT_TRUE(eventually([&] { return dialogs.asked_count() == 1; }));
    {
        // The inner block ends the hold on the key as soon as it has been checked.
        auto settings = host::take(host::ANSWERING, "config_save");
        EXPECT_TRUE(settings.has_value()) << "a page must not block saving settings through an approval id";
    }
    dialogs.answer(false);
    EXPECT_EQ(ready(reply), host::cancelled());
}

TEST_F(HostAgainstAgent, ARequestThatChangedOrWentAwayWhileAskedIsNotAllowed) {
    open_approval({{"id", "changing"}, {"summary", "list the files"}});
    auto changed = answer("changing", Allowed::Yes);
    ASSERT_TRUE(eventually([&] { return dialogs.asked_count() == 1; }));
    // Same id, different action: the person is still looking at "list the files" when the request
    // turns into a deletion.
    open_approval({{"id", "changing"}, {"summary", "delete the files"}});
    // The answer is yes, and the command still refuses, because it compares the request held now
    // with the one it asked about.
    dialogs.answer(true);
    EXPECT_EQ(ready(changed), host::refused("This request changed while the question was open. Nothing was allowed."));

    open_approval({{"id", "leaving"}, {"summary", "run"}});
    auto gone = answer("leaving", Allowed::Yes);
    ASSERT_TRUE(eventually([&] { return dialogs.asked_count() == 2; }));
    agent.push({{"event", "approval.resolved"}, {"request_id", "leaving"}});
    // The client must have processed the event before the dialog is answered, or the command could
    // still find the approval and send it.
    ASSERT_TRUE(eventually([&] { return !client->approval("leaving").has_value(); }));
    dialogs.answer(true);
    EXPECT_EQ(ready(gone), host::refused("This request is no longer waiting."));

    EXPECT_TRUE(agent.requests("approval.respond").empty());
}

// The method is in lower case and "extra" is not a member the agent needs, so the tests that send
// this also see both cleaned up.
const json CALL{{"method", "post"}, {"path", "/api/teams"}, {"body_base64", "e30="}, {"request", 4}, {"extra", 1}};

TEST_F(HostAgainstAgent, AConfirmedCallIsCheckedAskedAndSentConfirmed) {
    // The check's reply picks the wording by code and supplies the target, so neither comes from
    // the caller's request.
    agent.reply("ovra.http.check", {{"ok", true}, {"confirm", "teams"}, {"target", "Ops"}});
    agent.reply("ovra.http", {{"ok", true}, {"status", 202}});
    auto reply = http(CALL);
    ASSERT_TRUE(eventually([&] { return dialogs.asked_count() == 1; }));
    EXPECT_EQ(dialogs.asked()[0].title, "Change the team “Ops”?");
    EXPECT_EQ(dialogs.asked()[0].message, "This changes who can reach the team's agents and their conversations.");
    EXPECT_EQ(dialogs.asked()[0].yes_label, "Allow");
    EXPECT_TRUE(agent.requests("ovra.http").empty());
    dialogs.answer(true);
    // The id is 2 because the check was the first request. The caller gets the reply to the call,
    // not the one to the check.
    EXPECT_EQ(ready(reply), (json{{"ok", true}, {"status", 202}, {"id", 2}}));

    ASSERT_EQ(agent.requests("ovra.http.check").size(), 1u);
    // The check gets only the method and path; the body waits until the person has agreed.
    EXPECT_EQ(params(agent.requests("ovra.http.check")[0]), (json{{"method", "POST"}, {"path", "/api/teams"}}));
    ASSERT_EQ(agent.requests("ovra.http").size(), 1u);
    EXPECT_EQ(
        params(agent.requests("ovra.http")[0]),
        (json{
            {"method", "POST"}, {"path", "/api/teams"}, {"body_base64", "e30="}, {"request", 4}, {"confirmed", true}}));
    const auto lines = agent.recorded();
    // The second search includes the quotes, because a bare ovra.http would also match the check's
    // own line. Both requests were counted above, so each search finds its line and comparing
    // positions tells which came first.
    EXPECT_LT(std::find_if(lines.begin(), lines.end(), [](auto& l) { return l.find("ovra.http.check") != l.npos; }),
              std::find_if(lines.begin(), lines.end(), [](auto& l) { return l.find("\"ovra.http\"") != l.npos; }));
}

TEST_F(HostAgainstAgent, ADeclinedCallSendsNothingMore) {
    // The target is sent on purpose: the title for this code has no place for it and must come out
    // unchanged.
    agent.reply("ovra.http.check", {{"ok", true}, {"confirm", "pairing_code"}, {"target", "phone"}});
    auto reply = http(CALL);
    ASSERT_TRUE(eventually([&] { return dialogs.asked_count() == 1; }));
    EXPECT_EQ(dialogs.asked()[0].title, "Make a pairing code for a new device?");
    dialogs.answer(false);
    EXPECT_EQ(ready(reply), host::cancelled());
    // Declining has to free the key, or no later call could be confirmed.
    EXPECT_FALSE(host::ANSWERING.contains("ovra_http_confirmed"));
    // One more round trip, so anything sent after the answer would have arrived.
    agent.reply("status", {{"ok", true}});
    auto status = asio::co_spawn(runtime.executor(), client->call("status", json::object(), 5s), asio::use_future);
    ready(status);
    EXPECT_TRUE(agent.requests("ovra.http").empty());
}

TEST_F(HostAgainstAgent, ACallThatCannotBeConfirmedIsRefusedWithoutAQuestion) {
    agent.reply("ovra.http.check", {{"ok", false}, {"error", "The agent refused."}}, {}, 1);
    auto refused = http(CALL);
    EXPECT_EQ(ready(refused), (json{{"ok", false}, {"error", "The agent refused."}, {"id", 1}}));

    // Without a path this is refused before the agent is asked, so it adds nothing to the checks
    // counted below.
    auto not_a_call = http(json{{"method", "GET"}});
    EXPECT_EQ(ready(not_a_call), host::refused("Not a call."));

    // The code is missing, empty, wrongly cased or not a string. None of these has a wording, so
    // the call is refused and not sent unasked.
    for (const json& check : {json{{"ok", true}}, json{{"ok", true}, {"confirm", ""}}, json{{"confirm", "Teams"}},
                              json{{"ok", true}, {"confirm", 3}}}) {
        agent.reply("ovra.http.check", check, {}, 1);
        auto reply = http(CALL);
        EXPECT_EQ(ready(reply), host::refused("That call needs no confirmation.")) << check.dump();
    }
    EXPECT_EQ(dialogs.asked_count(), 0u);
    // One check for the refusal by the agent and one for each of the four replies in the loop; the
    // malformed call made none.
    EXPECT_EQ(agent.requests("ovra.http.check").size(), 5u);
    EXPECT_TRUE(agent.requests("ovra.http").empty());
}

TEST_F(HostAgainstAgent, OneCallQuestionAtATimeAndTheKeyIsFreedBeforeSending) {
    // This reply has no limit, so it also answers the check of the second call below.
    agent.reply("ovra.http.check", {{"ok", true}, {"confirm", "ssh_key"}});
    auto first = http(CALL);
    ASSERT_TRUE(eventually([&] { return dialogs.asked_count() == 1; }));

    auto second = http(CALL);
    EXPECT_EQ(ready(second), host::refused("Another question is already open."));
    // A single-use reply goes ahead of the standing one, so only the next check gets the unknown
    // code.
    agent.reply("ovra.http.check", {{"ok", true}, {"confirm", "unknown"}}, {}, 1);
    // The first question is still open, yet the refusal is about the code. The key is taken only
    // once there is a question to ask.
    auto unknown = http(CALL);
    EXPECT_EQ(ready(unknown), host::refused("That call needs no confirmation.")) << "checked before the key";

    // The delay leaves the call unfinished while the test looks at the key.
    agent.reply("ovra.http", {{"ok", true}}, 400ms);
    dialogs.answer(true);
    ASSERT_TRUE(agent.wait_for_op("ovra.http"));
    // The key guards only the open question, so a slow call does not stop the next one from being
    // asked about.
    EXPECT_FALSE(host::ANSWERING.contains("ovra_http_confirmed")) << "released when the dialog answered";
    EXPECT_EQ(ready(first).value("ok", false), true);
}

}  // namespace
