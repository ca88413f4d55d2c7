/*
 * Turns a page's request for a local tool server, or for network access by the canvas page, into a
 * question in the app's own words, and sends the change to the agent only after a yes. Pure
 * functions build either a Question or a refusal text from the agent's JSON, and the two
 * coroutines at the end await the dialog and the agent. mcp_change fetches the agent's list first
 * and reads the same copy again after the answer, while canvas_network compares page_check from
 * before and after the question. Each coroutine holds a guard while its question is open, and a
 * refusal or a no ends it before any change is sent.
 */
#include "host/tool_servers.hpp"

#include <vector>

#include "canvas/canvas_policy.hpp"
#include "host/members.hpp"

namespace host {

using members::flat_member;
using members::string_member;

namespace {

constexpr std::string_view NOT_AVAILABLE = "Not available in the app.";
constexpr std::string_view TOOLS_BUSY = "A question about local tools is already open.";
constexpr std::string_view NOT_OFFERED = "That local tool isn't one this computer offers.";
constexpr std::string_view ADDED_ALREADY = "That server is added already.";
// For a found entry with no "command" member at all. One whose command is there but holds no
// strings gets NOT_OFFERED instead.
constexpr std::string_view SAYS_NOTHING = "Update Ovra Edge: it doesn't say what this server runs.";
constexpr std::string_view COMMAND_TOO_LONG =
    "That server's command is too long to show in full here, so it can't be added from the app.";
constexpr std::string_view INSTALL_TOO_LONG =
    "That local tool's description is too long to show in full here, so it can't be installed from the app.";
constexpr std::string_view RUNS_OUTSIDE = "It runs on this computer, outside the sandbox, with your permissions.";

constexpr std::string_view NOT_ON_CANVAS = "That page isn't on the canvas.";
constexpr std::string_view ONLY_A_PAGE = "Only a page can reach the network.";
constexpr std::string_view GRANTED_ALREADY = "That page may reach the network already.";
constexpr std::string_view NO_NETWORK = "That page asks for no network.";
constexpr std::string_view TOO_MANY_SITES = "That page asks for too many sites to show here.";
constexpr std::string_view PAGE_BUSY = "A question about this page is already open.";
constexpr std::string_view CANVAS_CHANGED = "The canvas changed while the question was open. Nothing was allowed.";

// The first element of `list_name` whose "id" is the string `id`, byte for byte.
const json* entry_with_id(const json& context, const char* list_name, const std::string& id) {
    // The result points into `context`, so it is good only while that JSON lives unchanged. With
    // duplicate ids the first entry wins, which lets a second lookup in the same list land on the
    // same entry.
    if (!context.is_object()) return nullptr;
    auto list = context.find(list_name);
    if (list == context.end() || !list->is_array()) return nullptr;
    for (const json& entry : *list) {
        // An entry without an id compares as nothing, which equals no string, not even an empty
        // `id`.
        if (string_member(entry, "id") == id) return &entry;
    }
    return nullptr;
}

// The string elements of an array member, in order; other elements are skipped.
std::vector<std::string> string_elements(const json& object, const char* name) {
    std::vector<std::string> out;
    if (!object.is_object()) return out;
    auto found = object.find(name);
    if (found == object.end() || !found->is_array()) return out;
    for (const json& element : *found) {
        if (element.is_string()) out.push_back(element.get<std::string>());
    }
    return out;
}

// The fallback is cleaned as well as the member, because callers pass ids that came from the page
// as fallbacks. An empty string member counts as present and does not bring in the fallback.
std::string flat_or(const json& object, const char* name, std::string_view fallback) {
    auto text = string_member(object, name);
    return flat(text ? std::string_view(*text) : fallback);
}

// The page supplies only an id. The title and source come from the agent's catalog entry, so an id
// the catalog lacks is refused before any text is built.
QuestionOrRefusal install_question(const json& params, const json& context) {
    auto catalog_id = string_member(params, "catalog_id");
    if (!catalog_id) return std::string(NOT_OFFERED);
    const json* entry = entry_with_id(context, "entries", *catalog_id);
    if (!entry) return std::string(NOT_OFFERED);
    const std::string title = flat_or(*entry, "title", *catalog_id);
    if (members::is_false(*entry, "available")) return title + " is not available on this computer yet.";
    const std::string source = flat_or(*entry, "source", "its source");

    Question question;
    std::string first;
    // An installed tool is only added, so its question leaves out the id and source. For id
    // "notes", title "Notes" and no source, the other branch gives "Install Notes (notes, from its
    // source) on this computer and add it as a local tool?".
    if (members::is_true(*entry, "installed")) {
        question.title = "Add a local tool?";
        question.ok_label = "Add";
        first = "Add " + title + " as a local tool?";
    } else {
        question.title = "Install a local tool?";
        question.ok_label = "Install";
        // The id comes from the page; it is shown cleaned like every other text.
        first = "Install " + title + " (" + flat(*catalog_id) + ", from " + source + ") on this computer and add it as a local tool?";
    }
    question.message = first + "\n\n" + std::string(RUNS_OUTSIDE);
    // Checked on the finished message, since every part adds to its size. Text over the caps is
    // refused and not shortened, so nobody agrees to something shown in part.
    if (!members::within_caps(question.message)) return std::string(INSTALL_TOO_LONG);
    return question;
}

QuestionOrRefusal add_question(const json& params, const json& context) {
    auto found_id = string_member(params, "found_id");
    if (!found_id) return std::string(NOT_OFFERED);
    const json* entry = entry_with_id(context, "found", *found_id);
    // A missing "kind" is unequal to "local" too, so only entries that state it get past here.
    if (!entry || string_member(*entry, "kind") != "local") return std::string(NOT_OFFERED);
    if (members::is_true(*entry, "added")) return std::string(ADDED_ALREADY);
    const std::string title = flat_or(*entry, "title", *found_id);
    const std::string app = flat_or(*entry, "app_title", "another app");
    if (!entry->contains("command")) return std::string(SAYS_NOTHING);
    const std::vector<std::string> words = string_elements(*entry, "command");
    if (words.empty()) return std::string(NOT_OFFERED);

    std::string args;
    for (const std::string& word : words) {
        if (!args.empty()) args += ' ';
        args += shown_argument(word);
    }
    // Every name in "env_keys" is listed, but a value follows only where "env_shown" has a string
    // for it. Names A and B with a value for A alone read "With these set: A=…, B", so the user
    // still learns that B is set.
    std::string env;
    const std::vector<std::string> names = string_elements(*entry, "env_keys");
    const json shown = members::member_or_null(*entry, "env_shown");
    for (const std::string& name : names) {
        env += env.empty() ? "\nWith these set: " : ", ";
        env += flat(name);
        if (shown.is_object()) {
            // Looked up by the raw name. The cleaned form may differ from the key the agent used.
            auto value = shown.find(name);
            if (value != shown.end() && value->is_string()) env += "=" + shown_argument(value->get<std::string>());
        }
    }
    Question question;
    question.title = "Add a local tool?";
    question.ok_label = "Add";
    question.message = "Add \u201C" + title + "\u201D, as " + app + " set it up, as a local tool?\n\nIt runs: " + args +
                       env + "\n\n" + std::string(RUNS_OUTSIDE);
    if (!members::within_caps(question.message)) return std::string(COMMAND_TOO_LONG);
    return question;
}

// The page's own name as the question quotes it: without quotation marks of any kind,
// so it cannot seem to end the quotation, and at most 60 characters.
std::string page_name(const json& artifact) {
    std::string name = flat_or(artifact, "title", "this page");
    // Marks go before the length is measured, so they use up none of the allowed characters. The
    // ellipsis is added on top of the characters kept.
    for (std::string_view mark : {"\"", "'", "\u201C", "\u201D", "\u2018", "\u2019"}) members::erase_all(name, mark);
    if (characters(name) > PAGE_NAME_CHARACTERS) name = first_characters(name, PAGE_NAME_CHARACTERS) + "\u2026";
    return name;
}

bool local_entry(const std::string& entry) {
    // Looks only at what is written in the entry: "localhost", or an address that is not public.
    // Any other host name gives false, as no name is resolved here. The answer adds a note to the
    // question and refuses nothing.
    const std::string host = canvas_proxy::origin_host(entry);
    if (host == "localhost") return true;
    auto address = canvas_proxy::parse_address(host);
    return address && !canvas_proxy::is_public(*address);
}

// The value at a path of object members, or nothing when any step is missing or is
// not an object.
const json* nested(const json& value, std::initializer_list<const char*> path) {
    // The result points into `value`. A last member that holds null is still found and gives a
    // pointer to that null, unlike a missing one, which gives nullptr.
    const json* at = &value;
    for (const char* name : path) {
        if (!at->is_object()) return nullptr;
        auto found = at->find(name);
        if (found == at->end()) return nullptr;
        at = &*found;
    }
    return at;
}

}  // namespace

QuestionOrRefusal mcp_question(std::string_view op, const json& params, const json& context) {
    if (op == "mcp.install") return install_question(params, context);
    if (op == "mcp.add") return add_question(params, context);
    return std::string(NOT_AVAILABLE);
}

QuestionOrRefusal network_question(const json& artifact) {
    const auto kind = string_member(artifact, "kind");
    // An artifact without a "kind" is refused here as well, since nothing equals neither string.
    if (kind != "html" && kind != "site") return std::string(ONLY_A_PAGE);
    const json* network = nested(artifact, {"content", "network"});
    if (network && members::is_true(*network, "granted")) return std::string(GRANTED_ALREADY);
    const json* requested = network ? nested(*network, {"requested"}) : nullptr;
    if (!requested) return std::string(NO_NETWORK);

    std::string what;
    const auto level = string_member(*requested, "level");
    if (level == "hosts") {
        std::string shown;
        // The local check reads the raw entry and the display uses the cleaned one. An entry whose
        // host is localhost gets its own line ending in "(on this computer or your local
        // network)".
        for (const std::string& entry : string_elements(*requested, "hosts")) {
            shown += "\n" + flat(entry);
            if (local_entry(entry)) shown += " (on this computer or your local network)";
        }
        // Reached when "hosts" is missing, empty or has no strings. Without this the question
        // would name no site at all.
        if (shown.empty()) return std::string(NO_NETWORK);
        what = "these sites:" + shown;
    } else if (level == "open") {
        what = "any website on the internet (never this computer or your local network)";
    } else {
        return std::string(NO_NETWORK);
    }
    Question question;
    question.title = "Let this page reach the network?";
    question.message = "The page on the canvas would reach " + what +
                       "\n\nIt can then send what it holds to them.\n\nThe page calls itself: " + page_name(artifact);
    question.ok_label = "Allow";
    if (!members::within_caps(question.message)) return std::string(TOO_MANY_SITES);
    return question;
}

std::optional<std::string> page_check(ArtifactRef artifact, std::string_view artifact_id) {
    // Also covers an empty canvas, so a caller that got a value may dereference the artifact.
    if (!artifact || string_member(*artifact, "id") != std::optional<std::string>(artifact_id)) return std::nullopt;
    std::string check = canvas_proxy::signature(artifact);
    if (artifact->contains("version")) check += dump_compact((*artifact)["version"]);
    // The signature holds the requested grant only once it is granted, so the request and
    // the name the question showed are compared on their own.
    const json* requested = nested(*artifact, {"content", "network", "requested"});
    // With signature S, version 3, a request for level "open" and the title "Map", the result is
    // S3|{"level":"open"}|"Map". A change in any of these parts while the question is open makes
    // the two strings differ.
    check += "|" + (requested ? dump_compact(*requested) : std::string());
    check += "|" + dump_compact(members::member_or_null(*artifact, "title"));
    return check;
}

// `op` and `params` are taken by value because they are used after several suspensions, when the
// caller's own objects may be gone.
asio::awaitable<json> mcp_change(edge::EdgeClient& client, Dialogs& dialogs, std::string op, json params) {
    if ((op != "mcp.install" && op != "mcp.add") || !params.is_object()) co_return refused(NOT_AVAILABLE);
    // Taken before the list is fetched, so a second request is refused even while the first still
    // waits for the agent and shows no dialog yet.
    std::optional<OneAtATime> guard = take(ANSWERING, "mcp_change");
    if (!guard) co_return refused(TOOLS_BUSY);

    const bool adding = op == "mcp.add";
    std::string context_op = adding ? "mcp.found" : "mcp.catalog";
    // add_question refuses an entry without its command, so the found list is requested with
    // commands included.
    json context_params = adding ? json{{"with_commands", true}} : json::object();
    // Worked out in its own statement because the call moves the op name away, and the order in
    // which arguments are evaluated is not fixed.
    auto context_timeout = members::millis(edge::timeout_for(context_op));
    json context = co_await client.call(std::move(context_op), std::move(context_params), context_timeout);
    if (members::refused_reply(context)) co_return context;

    QuestionOrRefusal built = mcp_question(op, params, context);
    if (auto* refusal = std::get_if<std::string>(&built)) co_return refused(*refusal);
    Question& question = std::get<Question>(built);
    const bool yes = co_await confirm_with(dialogs, std::move(question.title), std::move(question.message),
                                           std::move(question.ok_label));
    // Released once the question is answered, so a slow install does not block the next question.
    // The early returns above release it through its destructor.
    guard.reset();
    if (!yes) co_return cancelled();

    // Only what the question showed goes to the agent: the id, and for a found server the
    // command and environment digest of the entry that was shown, for the agent to hold
    // the change to them. Whatever else the page put in its parameters stays here.
    json sent;
    if (adding) {
        // The get cannot fail on type: add_question gives a question only when "found_id" is a
        // string.
        const std::string found_id = params["found_id"].get<std::string>();
        // Searched in the list the question was built from, not a fresh one, so the expected
        // command and digest belong to the entry the user saw.
        const json* entry = entry_with_id(context, "found", found_id);
        sent = {{"found_id", found_id},
                {"expect_command", entry ? members::member_or_null(*entry, "command") : json(nullptr)},
                {"expect_env_digest", entry ? members::member_or_null(*entry, "env_digest") : json(nullptr)}};
    } else {
        sent = {{"catalog_id", params["catalog_id"]}};
    }
    auto timeout = members::millis(edge::timeout_for(op));
    json reply = co_await client.call(std::move(op), std::move(sent), timeout);
    co_return reply;
}

asio::awaitable<json> canvas_network(edge::EdgeClient& client, Dialogs& dialogs, std::string artifact_id) {
    // Kept for the whole task: the question, and later the version and request in the grant, are
    // read from this one artifact.
    const Artifact artifact = client.artifact();
    const std::optional<std::string> before = page_check(artifact, artifact_id);
    if (!before) co_return refused(NOT_ON_CANVAS);
    QuestionOrRefusal built = network_question(*artifact);
    if (auto* refusal = std::get_if<std::string>(&built)) co_return refused(*refusal);

    std::optional<OneAtATime> guard = take(ANSWERING, "canvas_network");
    if (!guard) co_return refused(PAGE_BUSY);
    Question& question = std::get<Question>(built);
    const bool yes = co_await confirm_with(dialogs, std::move(question.title), std::move(question.message),
                                           std::move(question.ok_label));
    guard.reset();
    if (!yes) co_return cancelled();

    // `before` holds a value here, so a page that has left the canvas, for which page_check gives
    // nothing, counts as changed too.
    if (page_check(client.artifact(), artifact_id) != before) co_return refused(CANVAS_CHANGED);
    const json* requested = nested(*artifact, {"content", "network", "requested"});
    // The version and request come from the artifact that was shown, and the comparison above has
    // just found both unchanged on the canvas.
    json params{{"artifact_id", artifact_id},
                {"version", members::member_or_null(*artifact, "version")},
                {"request", requested ? *requested : json(nullptr)}};
    std::string op = "canvas.network.grant";
    auto timeout = members::millis(GRANT_TIMEOUT);
    json reply = co_await client.call(std::move(op), std::move(params), timeout);
    co_return reply;
}

}  // namespace host
