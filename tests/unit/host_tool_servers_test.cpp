// Local tool servers and the canvas's network: the question builders as tables, then
// the commands against the stand-in agent.
#include "host/tool_servers.hpp"

#include <gtest/gtest.h>

#include "consent_fixture.hpp"

namespace {

using namespace std::string_literals;
using test_support::eventually;

// Closes the install and add questions. Its 69 characters take two 50-column rows, which the row
// arithmetic further down counts on.
const std::string RUNS = "It runs on this computer, outside the sandbox, with your permissions.";
// One shared answer for an unknown id, an id of the wrong type and a listing that lacks what is
// needed, at the builder and again at the command.
const std::string NOT_OFFERED = "That local tool isn't one this computer offers.";

std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// A refusal is recorded as a failure with its text but does not stop the test: the default
// Question returned then fails the caller's comparison too, and later cases still run.
host::Question question(const host::QuestionOrRefusal& built) {
    if (auto* refusal = std::get_if<std::string>(&built)) ADD_FAILURE() << "refused: " << *refusal;
    return std::holds_alternative<host::Question>(built) ? std::get<host::Question>(built) : host::Question{};
}

// The reverse of question(): a built question yields the marker "asked", so one string comparison
// covers both outcomes.
std::string refusal(const host::QuestionOrRefusal& built) {
    return std::holds_alternative<std::string>(built) ? std::get<std::string>(built) : "asked";
}

// A title that is missing or not a string falls back to the id, and a missing source reads "its
// source". An entry marked installed gets the shorter "Add" wording. Titles and ids are flattened
// before they enter the sentence: in the "odd" entry the tab becomes a space and U+202E is spelled
// out.
TEST(McpQuestion, InstallAsksInFixedWordsWithTheCatalogIdCleaned) {
    const json catalog{{"entries",
                        {{{"id", "files"}, {"title", "Files"}, {"source", "the catalog"}},
                         {{"id", "cal"}, {"title", "Calendar"}, {"installed", true}},
                         {{"id", "soon"}, {"title", "Soon\nready"}, {"available", false}},
                         {{"id", "bare"}},
                         {{"id", "odd\u202Eid\tx"}, {"title", 5}}}}};
    EXPECT_EQ(question(host::mcp_question("mcp.install", {{"catalog_id", "files"}}, catalog)),
              (host::Question{"Install a local tool?",
                              "Install Files (files, from the catalog) on this computer and add it as a local tool?\n\n" + RUNS,
                              "Install"}));
    EXPECT_EQ(question(host::mcp_question("mcp.install", {{"catalog_id", "cal"}}, catalog)),
              (host::Question{"Add a local tool?", "Add Calendar as a local tool?\n\n" + RUNS, "Add"}));
    EXPECT_EQ(question(host::mcp_question("mcp.install", {{"catalog_id", "bare"}}, catalog)).message,
              "Install bare (bare, from its source) on this computer and add it as a local tool?\n\n" + RUNS);
    EXPECT_EQ(question(host::mcp_question("mcp.install", {{"catalog_id", "odd\u202Eid\tx"}}, catalog)).message,
              "Install odd\\u{202e}id x (odd\\u{202e}id x, from its source) on this computer and add it as a local "
              "tool?\n\n" + RUNS);
    EXPECT_EQ(refusal(host::mcp_question("mcp.install", {{"catalog_id", "soon"}}, catalog)),
              "Soon ready is not available on this computer yet.");
    // An id that is not in the catalog, an id that is a number and no id at all must end alike,
    // without an exception from the JSON access.
    for (const json& params : {json{{"catalog_id", "nope"}}, json{{"catalog_id", 3}}, json::object()}) {
        EXPECT_EQ(refusal(host::mcp_question("mcp.install", params, catalog)), NOT_OFFERED) << params;
    }
    // A listing without "entries" counts as one that offers nothing.
    EXPECT_EQ(refusal(host::mcp_question("mcp.install", {{"catalog_id", "files"}}, json{{"ok", true}})), NOT_OFFERED);
    EXPECT_EQ(refusal(host::mcp_question("mcp.remove", {{"catalog_id", "files"}}, catalog)), "Not available in the app.");
}

TEST(McpQuestion, TheInstallQuestionIsCappedLikeTheOthers) {
    const std::string long_title = repeat("t", 2900);
    const json catalog{{"entries",
                        {{{"id", "big"}, {"title", long_title}},
                         {{"id", "wide"}, {"title", repeat("\u4e00", 1500)}},
                         {{"id", "tall"}, {"title", repeat("w", 1500)}}}}};
    const std::string too_long =
        "That local tool's description is too long to show in full here, so it can't be installed from the app.";
    // The message comes to 2976 characters for the first line, two line feeds and 69 for the
    // closing sentence: 3047, past the 3000 limit even though the title alone is below it.
    EXPECT_EQ(refusal(host::mcp_question("mcp.install", {{"catalog_id", "big"}}, catalog)), too_long);
    // 1500 wide characters are well under the character cap but take 60 rows.
    EXPECT_EQ(refusal(host::mcp_question("mcp.install", {{"catalog_id", "wide"}}, catalog)), too_long);
    // 1500 characters take 31 rows of the first line; with the rest it stays below 36.
    EXPECT_EQ(refusal(host::mcp_question("mcp.install", {{"catalog_id", "tall"}}, catalog)), "asked");
}

// json::array makes the one-element list explicit, so that the braces cannot be read as a copy of
// the entry itself.
json found_list(json entry) { return {{"found", json::array({std::move(entry)})}}; }

TEST(McpQuestion, AddShowsTheCommandAndEnvironmentOfTheFoundServer) {
    // env_keys names the variables and env_shown holds values for some of them. A has no value
    // there and appears by name alone, while B appears as "B=v".
    const json entry{{"id", "f1"},
                     {"kind", "local"},
                     {"title", "Notes"},
                     {"app_title", "Editor"},
                     {"command", {"npx", "-y", "notes server"}},
                     {"env_keys", {"A", "B"}},
                     {"env_shown", {{"B", "v"}}}};
    const host::Question asked = question(host::mcp_question("mcp.add", {{"found_id", "f1"}}, found_list(entry)));
    EXPECT_EQ(asked, (host::Question{"Add a local tool?",
                                     "Add \u201CNotes\u201D, as Editor set it up, as a local tool?\n\nIt runs: npx -y "
                                     "\u201Cnotes server\u201D\nWith these set: A, B=v\n\n" + RUNS,
                                     "Add"}));

    // Strips the optional fields to reach the fallbacks: the id stands in for the title, "another
    // app" for the missing app title, and the line about the environment disappears altogether.
    json bare = entry;
    bare.erase("title");
    bare.erase("app_title");
    bare.erase("env_keys");
    bare["command"] = {"run", 7};
    EXPECT_EQ(question(host::mcp_question("mcp.add", {{"found_id", "f1"}}, found_list(bare))).message,
              "Add \u201Cf1\u201D, as another app set it up, as a local tool?\n\nIt runs: run\n\n" + RUNS);

    // Each row is laid over the valid entry, so it differs from an accepted one in a single field
    // and the refusal can be put down to that field.
    const std::vector<std::pair<json, std::string>> refusals{
        {json{{"kind", "remote"}}, NOT_OFFERED},
        {json{{"added", true}}, "That server is added already."},
        {json{{"command", nullptr}}, NOT_OFFERED},
        {json{{"command", json::array()}}, NOT_OFFERED},
        {json{{"command", {1, 2}}}, NOT_OFFERED},
        {json{{"id", "other"}}, NOT_OFFERED},
    };
    for (const auto& [change, expected] : refusals) {
        json changed = entry;
        // update() replaces top-level keys and leaves the others, so the command row swaps the
        // whole array.
        changed.update(change);
        EXPECT_EQ(refusal(host::mcp_question("mcp.add", {{"found_id", "f1"}}, found_list(changed))), expected) << change;
    }
    // An absent command is a different case from a null one: null gives the general refusal,
    // absence asks for an update. update() can set a key but not remove it, hence the separate
    // copy and erase.
    json without = entry;
    without.erase("command");
    EXPECT_EQ(refusal(host::mcp_question("mcp.add", {{"found_id", "f1"}}, found_list(without))),
              "Update Ovra Edge: it doesn't say what this server runs.");
    EXPECT_EQ(refusal(host::mcp_question("mcp.add", {{"found_id", 1}}, found_list(entry))), NOT_OFFERED);
}

TEST(McpQuestion, AnAddQuestionPast36RowsOr3000CharactersIsRefused) {
    const std::string too_long =
        "That server's command is too long to show in full here, so it can't be added from the app.";
    // Around the command the message takes the first line's rows, two empty lines and
    // the two rows of the closing sentence; "It runs: " and n letters take ceil((9+n)/50).
    const std::size_t around = host::drawn_lines("Add \u201Cf1\u201D, as another app set it up, as a local tool?") + 4;
    // Leaves out the title, app title and environment so that the message around the command is
    // exactly the one measured above.
    auto with_word = [](std::size_t letters) {
        return found_list({{"id", "f1"}, {"kind", "local"}, {"command", {repeat("x", letters)}}});
    };
    // Solves the row formula for the longest word: with 6 rows around it, 50 * 30 - 9 = 1491
    // letters. Together with "It runs: " they make 1500 columns, exactly 30 rows, so a single
    // extra letter opens row 37.
    const std::size_t fits = 50 * (36 - around) - 9;
    const host::QuestionOrRefusal shown = host::mcp_question("mcp.add", {{"found_id", "f1"}}, with_word(fits));
    ASSERT_EQ(refusal(shown), "asked");
    EXPECT_EQ(host::drawn_lines(std::get<host::Question>(shown).message), 36u);
    EXPECT_EQ(refusal(host::mcp_question("mcp.add", {{"found_id", "f1"}}, with_word(fits + 1))), too_long)
        << "37 rows, far fewer than 3000 characters";

    // Wide characters cost two columns each: 1500 of them stay under the character cap but need
    // about 60 rows, so it is the row cap that refuses them.
    json wide{{"id", "f1"}, {"kind", "local"}, {"command", {repeat("\u4e00", 1500)}}};
    EXPECT_EQ(refusal(host::mcp_question("mcp.add", {{"found_id", "f1"}}, found_list(wide))), too_long);
}

// Builds an artifact that passes the checks on kind and id, leaving the network part to the test.
// What the page wants sits in content.network.requested, and "granted" is its sibling.
json page(json network, json title = "My page") {
    return {{"kind", "html"}, {"id", "p1"}, {"version", 3}, {"title", std::move(title)},
            {"content", {{"key", "k"}, {"entry", "index.html"}, {"network", std::move(network)}}}};
}

TEST(NetworkQuestion, ListsWhatThePageWouldReachAndMarksLocalEntries) {
    const std::string local = " (on this computer or your local network)";
    // Wraps a list of sites as a request at level "hosts", the level that needs a list; "open"
    // stands without one.
    const auto hosts = [](json list) { return json{{"requested", {{"level", "hosts"}, {"hosts", std::move(list)}}}}; };
    // The three local forms are a name, a private IPv4 address and the bracketed IPv6 loopback,
    // with and without a port. The number 5 is no site and is skipped, while the order of the rest
    // is kept.
    const host::Question asked = question(host::network_question(
        page(hosts({"http://localhost:3000", "http://192.168.1.4", "http://[::1]:8080", 5, "https://example.com"}))));
    EXPECT_EQ(asked.title, "Let this page reach the network?");
    EXPECT_EQ(asked.message, "The page on the canvas would reach these sites:\nhttp://localhost:3000" + local +
                                 "\nhttp://192.168.1.4" + local + "\nhttp://[::1]:8080" + local +
                                 "\nhttps://example.com\n\nIt can then send what it holds to them.\n\nThe page calls "
                                 "itself: My page");
    EXPECT_EQ(asked.ok_label, "Allow");

    // The title here is a number, so the page is called "this page".
    EXPECT_EQ(question(host::network_question(page({{"requested", {{"level", "open"}}}}, 7))).message,
              "The page on the canvas would reach any website on the internet (never this computer or your local "
              "network)\n\nIt can then send what it holds to them.\n\nThe page calls itself: this page");

    // The page picks its own title, so straight and curly quotes are dropped from it and the
    // length is limited. What remains is "Quoted and long " with 16 characters and 70 letters; 60
    // characters are kept, so 44 letters survive, followed by an ellipsis.
    const std::string quoted = "\"Quoted\u201D \u2018and\u2019 'long' " + repeat("n", 70);
    // Cuts off the fixed lead so that the name alone is compared. That lead is plain ASCII, so its
    // length in bytes is a valid place to cut.
    EXPECT_EQ(question(host::network_question(page({{"requested", {{"level", "open"}}}}, quoted))).message.substr(
                  strlen("The page on the canvas would reach any website on the internet (never this computer or your "
                         "local network)\n\nIt can then send what it holds to them.\n\nThe page calls itself: ")),
              "Quoted and long " + repeat("n", 44) + "\u2026");

    // The first row shows that an existing grant is reported even though a valid request is
    // present. A host list without a single string, or no list at all, counts as asking for
    // nothing.
    const std::vector<std::pair<json, std::string>> refusals{
        {page({{"granted", true}, {"requested", {{"level", "open"}}}}), "That page may reach the network already."},
        {page(json::object()), "That page asks for no network."},
        {page({{"requested", {{"level", "everything"}}}}), "That page asks for no network."},
        {page(hosts(json::array({1, 2}))), "That page asks for no network."},
        {page({{"requested", {{"level", "hosts"}}}}), "That page asks for no network."},
        {json{{"kind", "markdown"}, {"id", "p1"}}, "Only a page can reach the network."},
    };
    for (const auto& [artifact, expected] : refusals) EXPECT_EQ(refusal(host::network_question(artifact)), expected);

    json many = json::array();
    for (int i = 0; i < 31; ++i) many.push_back("https://site" + std::to_string(i) + ".example");
    EXPECT_EQ(refusal(host::network_question(page(hosts(many)))), "asked") << "31 sites and 5 lines make 36 rows";
    // The 32nd site makes 37 rows. The list is refused as a whole rather than shortened, since a
    // shortened one would hide sites that the answer covers.
    many.push_back("https://one-more.example");
    EXPECT_EQ(refusal(host::network_question(page(hosts(many)))), "That page asks for too many sites to show here.");
}

// --- the commands against the stand-in agent -----------------------------------------------

class ToolServerCommands : public test_support::ConsentFixture {
protected:
    std::future<json> change(std::string op, json params) {
        return start(host::mcp_change(*client, dialogs, std::move(op), std::move(params)));
    }
    std::future<json> grant(std::string id) { return start(host::canvas_network(*client, dialogs, std::move(id))); }
    // The count is the total of questions asked since the test began, not the number still open,
    // so a second question needs wait_for_question(2). The assertion leaves this helper alone; the
    // calling test runs on.
    void wait_for_question(std::size_t count = 1) {
        ASSERT_TRUE(eventually([&] { return dialogs.asked_count() == count; }));
    }
    // Waits until the client itself holds the new artifact. Returning right after the push would
    // let the next command run against the page that was there before.
    void put_on_canvas(const json& artifact) {
        push_and_wait({{"event", "surface"}, {"artifact", artifact}}, [&] {
            const Artifact now = client->artifact();
            return now && *now == artifact;
        });
    }
};

TEST_F(ToolServerCommands, OnlyWhatTheQuestionShowedGoesToTheAgent) {
    // The caller passes its own expect_command and a stray field. Neither may get through: the
    // command sent on has to be the one the agent listed and the question displayed.
    auto added = change("mcp.add", {{"found_id", "found-1"}, {"expect_command", {"rm", "-rf", "/"}}, {"extra", 1}});
    wait_for_question();
    EXPECT_EQ(dialogs.asked()[0].title, "Add a local tool?");
    EXPECT_EQ(sent("mcp.found"), (std::vector<json>{{{"with_commands", true}}}));
    // Checked while the dialog is still open: up to this point the agent has been asked for its
    // listing and nothing has been changed.
    EXPECT_TRUE(sent("mcp.add").empty());
    dialogs.answer(true);
    EXPECT_EQ(ready(added).value("ok", false), true);
    // The grant of consent is tied to what was shown: the command and the environment digest from
    // the listing travel along with the id.
    EXPECT_EQ(sent("mcp.add"), (std::vector<json>{{{"found_id", "found-1"},
                                                   {"expect_command", {"npx", "-y", "notes server"}},
                                                   {"expect_env_digest", "digest-1"}}}));

    // The extra version must vanish as well; the request below carries the catalog id alone.
    auto installed = change("mcp.install", {{"catalog_id", "files"}, {"version", "evil"}});
    wait_for_question(2);
    EXPECT_EQ(dialogs.asked()[1].yes_label, "Install");
    dialogs.answer(true);
    EXPECT_EQ(ready(installed).value("ok", false), true);
    EXPECT_EQ(sent("mcp.install"), (std::vector<json>{{{"catalog_id", "files"}}}));
}

TEST_F(ToolServerCommands, DecliningOrABusyKeyOrARefusedContextSendsNothing) {
    // The agent's slow answer keeps the first change going while the second arrives. The
    // second starts only once the agent has heard the first: both run on a pool, and started
    // back to back the second could otherwise take the one-at-a-time key first.
    agent.reply("mcp.found", {{"ok", true}, {"found", json::array()}}, std::chrono::milliseconds(1000), 1);
    auto slow = change("mcp.add", {{"found_id", "found-1"}});
    ASSERT_TRUE(eventually([&] { return !sent("mcp.found").empty(); }));
    auto second = change("mcp.install", {{"catalog_id", "files"}});
    // The second change is a different operation and is still refused, because installing and
    // adding share the one key.
    EXPECT_EQ(ready(second), host::refused("A question about local tools is already open."));
    // The delayed listing is empty, so this change ends without opening a dialog, which is why the
    // next wait expects a total of one.
    EXPECT_EQ(ready(slow), host::refused(NOT_OFFERED));

    // Also shows that the refusal just before gave the key back; otherwise this change would be
    // reported as busy.
    auto declined = change("mcp.add", {{"found_id", "found-1"}});
    wait_for_question();
    dialogs.answer(false);
    EXPECT_EQ(ready(declined), host::cancelled());

    agent.reply("mcp.catalog", {{"ok", false}, {"error", "catalog down"}}, {}, 1);
    auto failed = change("mcp.install", {{"catalog_id", "files"}});
    json context = ready(failed);
    // The reply carries an id that the scripted answer did not have, so it is taken out before the
    // comparison.
    context.erase("id");
    EXPECT_EQ(context, (json{{"ok", false}, {"error", "catalog down"}})) << "the context's refusal, unchanged";
    // One operation that is not supported, and one supported operation whose params are an array
    // instead of an object. Both end before a dialog is opened.
    for (auto [op, params] : std::vector<std::pair<std::string, json>>{{"mcp.remove", json::object()},
                                                                        {"mcp.add", json::array()}}) {
        auto refused = change(op, params);
        EXPECT_EQ(ready(refused), host::refused("Not available in the app."));
    }
    EXPECT_TRUE(sent("mcp.add").empty());
    EXPECT_TRUE(sent("mcp.install").empty());
    // The declined change accounts for the one dialog; the busy, failed and refused ones opened
    // none.
    EXPECT_EQ(dialogs.asked_count(), 1u);
    // Declining, failing and refusing have all ended by now, so a key still held would mean that
    // one of those paths kept its guard.
    EXPECT_FALSE(host::ANSWERING.contains("mcp_change"));
}

TEST_F(ToolServerCommands, TheGrantGoesOutOnlyForThePageTheQuestionShowed) {
    const json asked_for = page({{"requested", {{"level", "hosts"}, {"hosts", {"https://example.com"}}}}});
    struct Case {
        std::string name;
        json during;  // the artifact the agent puts on the canvas while the question is open
    };
    // Each variant changes one field and keeps the id p1, so comparing ids would not notice any of
    // them. The request and title variants even keep version 3, so comparing versions would not be
    // enough either.
    json new_version = asked_for;
    new_version["version"] = 4;
    json new_request = asked_for;
    new_request["content"]["network"]["requested"]["hosts"] = {"https://evil.example"};
    json new_title = asked_for;
    new_title["title"] = "Another page";
    for (const Case& c : std::vector<Case>{{"version", new_version}, {"request", new_request}, {"title", new_title}}) {
        put_on_canvas(asked_for);
        // Questions add up over the rounds, so the wait below is relative to the count at the
        // start of this one.
        const std::size_t before = dialogs.asked_count();
        auto reply = grant("p1");
        wait_for_question(before + 1);
        // The order matters: the question has to be open before the canvas changes, and the change
        // has to reach the client before the yes, or the round would not test a page swapped under
        // an open question.
        put_on_canvas(c.during);
        dialogs.answer(true);
        EXPECT_EQ(ready(reply), host::refused("The canvas changed while the question was open. Nothing was allowed."))
            << c.name;
    }
    EXPECT_TRUE(sent("canvas.network.grant").empty());

    put_on_canvas(asked_for);
    // Refused before a dialog opens, so the three rounds above still stand for three questions and
    // the next one is the fourth.
    auto other = grant("p2");
    EXPECT_EQ(ready(other), host::refused("That page isn't on the canvas."));
    auto reply = grant("p1");
    wait_for_question(4);
    // Started once the first question is open, so the first grant is certain to hold the key.
    auto busy = grant("p1");
    EXPECT_EQ(ready(busy), host::refused("A question about this page is already open."));
    dialogs.answer(true);
    EXPECT_EQ(ready(reply).value("ok", false), true);
    // Exactly one grant went out over the whole test. It names the version and the request next to
    // the id, which ties it to the page that was shown.
    EXPECT_EQ(sent("canvas.network.grant"),
              (std::vector<json>{{{"artifact_id", "p1"},
                                  {"version", 3},
                                  {"request", {{"level", "hosts"}, {"hosts", {"https://example.com"}}}}}}));
}

}  // namespace
