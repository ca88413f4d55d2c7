// Saving settings and signing in: the message builders as tables, then both commands
// against the stand-in agent.
#include "host/settings.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>

#include "consent_fixture.hpp"
#include "host/host_text.hpp"

namespace {

using namespace std::string_literals;
using test_support::eventually;

TEST(WideningText, ListsEachWideningSettingWithItsLabelAndShownValue) {
    // The schema supplies labels only. A line break in a label becomes a space, an entry without a
    // label falls back to its key, and an entry whose key is not a string is passed over.
    const json schema{{{"key", "shell"}, {"label", "Run\ncommands"}}, {{"key", "unlabelled"}}, {{"key", 7}}};
    const json changes{{"shell", true}, {"screen", false}, {"name", "Dev\tbox"}, {"count", 5},
                       {"hosts", {"a", "b"}}, {"unlabelled", nullptr}};
    // Booleans read as on and off, strings lose their control breaks, and other values are shown
    // as JSON. "gone" is not among the changes, yet it keeps its line with an empty value, so a
    // widening key is not dropped silently.
    EXPECT_EQ(host::widening_text(schema, changes, {"shell", "screen", "name", "count", "hosts", "unlabelled", "gone"}),
              "These changes let the agent do more:\n\n"
              "\u2022 Run commands: on\n\u2022 screen: off\n\u2022 name: Dev box\n\u2022 count: 5\n"
              "\u2022 hosts: [\"a\",\"b\"]\n\u2022 unlabelled: null\n\u2022 gone: ");
    // A schema that is not a list costs only the labels: the question is still built, with the key
    // in place of the label.
    EXPECT_EQ(host::widening_text("not a list", changes, {"shell"}), "These changes let the agent do more:\n\n\u2022 shell: on");
}

// The heading and the empty line take two rows and each setting one, so 34 settings fill the 36
// rows allowed and 35 would need 37.
TEST(WideningText, ThirtyFourSettingsAreAskedAndThirtyFiveRefused) {
    json changes = json::object();
    std::vector<std::string> keys;
    for (int i = 0; i < 35; ++i) {
        keys.push_back("k" + std::to_string(i));
        changes[keys.back()] = true;
    }
    const std::vector<std::string> fits(keys.begin(), keys.begin() + 34);
    const auto text = host::widening_text(nullptr, changes, fits);
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(host::drawn_lines(*text), 36u);
    // Too many settings give no text at all, not a shortened list, because a cut list would hide
    // what is being agreed to.
    EXPECT_EQ(host::widening_text(nullptr, changes, keys), std::nullopt);
}

TEST(SignInParams, TakesACodeOrAnEmailAndPasswordAndNothingElse) {
    // A code that is not blank wins over the email and password. Code and email are trimmed, but
    // the password keeps its spaces, since they may belong to it. Unknown members such as "server"
    // are left out, so the caller can't choose where the sign-in goes.
    const std::vector<std::pair<json, std::optional<json>>> cases{
        {{{"code", " 123 "}, {"email", "a@b"}, {"password", "p"}}, json{{"code", "123"}}},
        {{{"code", "  "}, {"email", " a@b "}, {"password", " p w "}, {"server", "x"}},
         json{{"email", "a@b"}, {"password", " p w "}}},
        {{{"code", "  "}}, std::nullopt},
        {{{"email", "a@b"}, {"password", ""}}, std::nullopt},
        {{{"email", " "}, {"password", "p"}}, std::nullopt},
        {{{"code", 123456}, {"email", "a@b"}, {"password", 5}}, std::nullopt},
        {json::array({"code"}), std::nullopt},
        {"123456", std::nullopt},
    };
    for (const auto& [params, expected] : cases) EXPECT_EQ(host::sign_in_params(params), expected) << params;
}

class SettingsCommands : public test_support::ConsentFixture {
protected:
    std::future<json> save(json changes) { return start(host::config_save(*client, dialogs, std::move(changes))); }
    // The state directory is passed in because a successful sign-in removes the setup marker
    // there.
    std::future<json> sign_in(json params) {
        return start(host::sign_in(*client, dialogs, std::move(params), agent.state_dir()));
    }
    // Counts all questions asked so far in the test, answered ones included.
    void wait_for_question(std::size_t count = 1) {
        ASSERT_TRUE(eventually([&] { return dialogs.asked_count() == count; }));
    }
    // A state directory whose marker is the second name of its configuration file.
    std::filesystem::path marker() {
        std::filesystem::create_directories(agent.state_dir());
        // The temporary stream closes at the end of this statement, so the file exists before it
        // is linked.
        std::ofstream(agent.state_dir() / "config.json") << "{}";
        const auto path = agent.state_dir() / ".manual-setup";
        // Creating a hard link fails when the name is already taken, so an old marker goes first.
        std::filesystem::remove(path);
        std::filesystem::create_hard_link(agent.state_dir() / "config.json", path);
        return path;
    }
};

TEST_F(SettingsCommands, WithoutWideningTheSaveGoesOutWithoutAQuestion) {
    auto reply = save({{"language", "es"}});
    EXPECT_EQ(ready(reply).value("saved", json()), json({"language"}));
    // A save takes two requests: one with "check" that asks what would widen the agent's reach,
    // then the real one. With nothing widening, the confirmed list is sent empty rather than left
    // out.
    EXPECT_EQ(sent("config.set"), (std::vector<json>{{{"changes", {{"language", "es"}}}, {"check", true}},
                                                     {{"changes", {{"language", "es"}}}, {"confirmed", json::array()}}}));
    EXPECT_TRUE(sent("config.get").empty());
    EXPECT_EQ(dialogs.asked_count(), 0u);
}

TEST_F(SettingsCommands, AWideningSaveAsksAndSendsOnlyTheConfirmedKeys) {
    // Single use, so only the check gets this answer and not the save after it. The 5 is not a
    // key: it appears neither in the question nor among the confirmed keys.
    agent.reply("config.set", {{"ok", true}, {"widening", {"shell_access", 5}}}, {}, 1);
    const json changes{{"shell_access", true}, {"language", "es"}};
    auto reply = save(changes);
    wait_for_question();
    EXPECT_EQ(dialogs.asked()[0].title, "Save these settings?");
    EXPECT_EQ(dialogs.asked()[0].message, "These changes let the agent do more:\n\n\u2022 Run commands on this computer: on");
    EXPECT_EQ(dialogs.asked()[0].yes_label, "Save");
    // The first question is still unanswered, so the save key is held and this attempt is turned
    // away without sending its own check.
    auto busy = save(changes);
    EXPECT_EQ(ready(busy), host::refused("Settings are already being saved."));
    dialogs.answer(true);
    EXPECT_EQ(ready(reply).value("ok", false), true);
    // All the changes are sent, but only the setting named in the question counts as confirmed;
    // "language" is saved without being listed.
    EXPECT_EQ(sent("config.set").back(), (json{{"changes", changes}, {"confirmed", {"shell_access"}}}));

    agent.reply("config.set", {{"ok", true}, {"widening", {"shell_access"}}}, {}, 1);
    auto declined = save(changes);
    wait_for_question(2);
    dialogs.answer(false);
    EXPECT_EQ(ready(declined), host::cancelled());
    // Check and save from the first attempt plus this check make three, which also proves that the
    // busy attempt sent nothing.
    EXPECT_EQ(sent("config.set").size(), 3u) << "the declined save sent its check only";

    // Changes must be an object of settings; a list is refused before the agent is asked.
    auto refused = save(json::array({1}));
    EXPECT_EQ(ready(refused), host::refused("Nothing to save."));
    EXPECT_FALSE(host::ANSWERING.contains("config_save"));
}

TEST_F(SettingsCommands, SigningInAsksNamingServerAndAccountAndRetiresTheMarkerOnlyOnSuccess) {
    const auto path = marker();
    ::testing::internal::CaptureStderr();
    auto wrong = sign_in({{"email", " me@example.com "}, {"password", "wrong one"}});
    wait_for_question();
    EXPECT_EQ(dialogs.asked()[0].title, "Sign in this computer?");
    // The account appears trimmed and the password is not shown. The server named here is the one
    // sent with the request below.
    EXPECT_EQ(dialogs.asked()[0].message,
              "Sign this computer in to https://ovra.invalid as me@example.com?\n\n"
              "That account's agents can then use what this computer shares.");
    EXPECT_EQ(dialogs.asked()[0].yes_label, "Sign in");
    auto second = sign_in({{"code", "123456"}});
    EXPECT_EQ(ready(second), host::refused("A sign-in is already waiting for an answer."));
    dialogs.answer(true);
    const json failed = ready(wrong);
    // The defaults are the opposite of what is expected, so a reply that lacks the member fails
    // the check too.
    EXPECT_EQ(failed.value("ok", true), false);
    EXPECT_EQ(failed.value("setupRetired", true), false);
    EXPECT_TRUE(std::filesystem::exists(path)) << "first run stays reachable after a wrong password";
    EXPECT_EQ(sent("sign_in"), (std::vector<json>{{{"email", "me@example.com"}, {"password", "wrong one"},
                                                   {"server", "https://ovra.invalid"}}}));

    auto declined = sign_in({{"code", "123456"}});
    wait_for_question(2);
    EXPECT_EQ(dialogs.asked()[1].message,
              "Sign this computer in to https://ovra.invalid with a pairing code?\n\n"
              "That account's agents can then use what this computer shares.");
    dialogs.answer(false);
    EXPECT_EQ(ready(declined), host::cancelled());
    EXPECT_TRUE(std::filesystem::exists(path));

    // The spaces around the code are trimmed, as they are for an email.
    auto signed_in = sign_in({{"code", " 123456 "}});
    wait_for_question(3);
    dialogs.answer(true);
    const json done = ready(signed_in);
    EXPECT_EQ(done.value("ok", false), true);
    EXPECT_EQ(done.value("setupRetired", false), true);
    EXPECT_FALSE(std::filesystem::exists(path));
    // Only the wrong password and this code reached the agent; the busy attempt and the declined
    // one sent nothing.
    EXPECT_EQ(sent("sign_in").size(), 2u);
    // This ends the capture started at the top, so it holds what all the attempts wrote. Neither
    // the password nor the code may appear in it.
    const std::string diagnostics = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(diagnostics.find("wrong one"), std::string::npos) << diagnostics;
    EXPECT_EQ(diagnostics.find("123456"), std::string::npos) << diagnostics;
}

TEST_F(SettingsCommands, SignInRefusesBeforeAskingWhenItCannotNameTheServerOrTheQuestionIsTooLong) {
    auto incomplete = sign_in({{"code", " "}});
    EXPECT_EQ(ready(incomplete), host::refused("Give a pairing code, or an email and password."));
    // An address of spaces counts as unknown. Without a server to name, the question can't say
    // where the account lives, so it is not asked.
    agent.reply("config.get", {{"ok", true}, {"values", {{"ovra_api", "  "}}}}, {}, 1);
    auto unknown = sign_in({{"code", "1"}});
    EXPECT_EQ(ready(unknown), host::refused("The agent's server isn't known right now. Try again in a moment."));
    // The address alone is over 3000 characters, more than the question can show, and it is
    // refused rather than cut.
    agent.reply("config.get", {{"ok", true}, {"values", {{"ovra_api", "https://" + std::string(3000, 'a')}}}}, {}, 1);
    auto long_server = sign_in({{"code", "1"}});
    EXPECT_EQ(ready(long_server),
              host::refused("The server's address or the account is too long to show here. Check them, and try again."));
    EXPECT_EQ(dialogs.asked_count(), 0u);
    EXPECT_TRUE(sent("sign_in").empty());
    // The refusals must leave the key free, or the next sign-in would be reported as already
    // waiting.
    EXPECT_FALSE(host::ANSWERING.contains("sign_in"));
}

TEST_F(SettingsCommands, AnAgentThatDoesNotAnswerTheSignInLeavesTheMarker) {
    const auto path = marker();
    agent.reply("sign_in", {{"ok", true}}, std::chrono::milliseconds(0), 0);
    agent.never_answer("sign_in", 1);
    auto reply = sign_in({{"code", "123456"}});
    wait_for_question();
    dialogs.answer(true);
    // The request has to arrive before the connection is cut, so that the sign-in is lost after
    // sending and not before.
    ASSERT_TRUE(agent.wait_for_op("sign_in"));
    // Cutting the connection ends the command's wait for an answer that will not come.
    agent.drop();
    const json answered = ready(reply);
    // An unknown outcome counts as a failure: the marker stays, so first-run setup can still be
    // reached.
    EXPECT_EQ(answered.value("ok", true), false);
    EXPECT_EQ(answered.value("setupRetired", true), false);
    EXPECT_TRUE(std::filesystem::exists(path));
}

}  // namespace
