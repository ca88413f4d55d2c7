/*
 * Gives canned answers to the operations around folders, tool servers, settings, sign-in and voice
 * enrolment. A handler reads what it needs from the request and builds its reply on the spot; the
 * handlers here store nothing, so one call does not change the answer of the next. The table at
 * the end ties operation names to them, and several names share the plain success reply.
 */
#include "consent_ops.hpp"

#include <string_view>

namespace stub_agent::consent {
namespace {

// Settings that widen what the agent may do, with the names people read.
constexpr std::pair<std::string_view, std::string_view> WIDENING[]{
    {"shell_access", "Run commands on this computer"},
    {"screen_sharing", "See the screen"},
    {"network_access", "Reach the network"},
};
// The pairing code and password the stand-in accepts.
constexpr std::string_view GOOD_CODE = "123456";
constexpr std::string_view GOOD_PASSWORD = "right password";

// The app sends an operation's parameters as members of the request itself.
const json& params_of(const json& request) { return request; }

// Absent and non-string members both come back as an empty string, so callers can't tell them
// apart from a member that was sent empty.
std::string string_param(const json& request, const char* name) {
    const json& params = params_of(request);
    auto found = params.find(name);
    return found != params.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::optional<json> ok(const json&, const std::shared_ptr<Peer>&) { return json{{"ok", true}}; }

std::optional<json> activate(const json& request, const std::shared_ptr<Peer>&) {
    return json{{"ok", true}, {"path", string_param(request, "path")}, {"session_id", "folder-session-1"}};
}

// The session id is built from the agent's: "a1" gives "everyday-a1", and no agent gives
// "everyday-agent". "conversation.open" announces a session by the same pattern, so the two must
// change together.
std::optional<json> latest(const json& request, const std::shared_ptr<Peer>&) {
    const std::string agent = string_param(request, "agent_id");
    return json{{"ok", true},
                {"session_id", "everyday-" + (agent.empty() ? std::string("agent") : agent)},
                {"conversation", {{"id", "conversation-1"}, {"title", "Welcome"}}}};
}

std::optional<json> catalog(const json&, const std::shared_ptr<Peer>&) {
    json entries = json::array({
        {{"id", "files"}, {"title", "Files"}, {"available", true}, {"source", "the Ovra catalog"}, {"installed", false}},
        {{"id", "calendar"}, {"title", "Calendar"}, {"available", true}, {"source", "the Ovra catalog"}, {"installed", true}},
    });
    // The same list goes out under two names, so a reader of either "entries" or "catalog" finds
    // it.
    return json{{"ok", true}, {"entries", entries}, {"catalog", entries}};
}

std::optional<json> found(const json&, const std::shared_ptr<Peer>&) {
    // The extra pair of braces makes "found" an array with one object in it; without them it would
    // be the object itself. "env_keys" names two variables while "env_shown" gives a value for
    // NOTES_DIR alone, so a test can see how a key without a shown value is presented.
    return json{{"ok", true},
                {"found",
                 {{{"id", "found-1"},
                   {"kind", "local"},
                   {"title", "Notes"},
                   {"app_title", "Editor"},
                   {"added", false},
                   {"command", {"npx", "-y", "notes server"}},
                   {"env_keys", {"NOTES_DIR", "NOTES_TOKEN"}},
                   {"env_shown", {{"NOTES_DIR", "/home/me/notes"}}},
                   {"env_digest", "digest-1"}}}}};
}

std::optional<json> config_get(const json&, const std::shared_ptr<Peer>&) {
    json schema = json::array();
    // The widening settings come from the table config_set checks against, so a row added there
    // appears in both the schema and the check.
    for (auto [key, label] : WIDENING) schema.push_back({{"key", key}, {"label", label}});
    schema.push_back({{"key", "language"}, {"label", "Language"}});
    return json{{"ok", true},
                {"config", {{"language", "en"}, {"server", "https://ovra.invalid"}}},
                {"schema", schema},
                {"values", {{"language", "en"}, {"ovra_api", "https://ovra.invalid"}}}};
}

// The check names the changed settings that widen; the save answers what it saved.
std::optional<json> config_set(const json& request, const std::shared_ptr<Peer>&) {
    const json& params = params_of(request);
    auto changes = params.find("changes");
    if (changes == params.end() || !changes->is_object()) return json{{"ok", false}, {"error", "Nothing to save."}};
    // A request with "check" true stops here and reports no save. Changes to "language" and
    // "shell_access" answer a "widening" of just "shell_access".
    if (params.value("check", false)) {
        json widening = json::array();
        for (auto [key, label] : WIDENING) {
            if (changes->contains(key)) widening.push_back(key);
        }
        return json{{"ok", true}, {"widening", widening}};
    }
    json saved = json::array();
    // The changed keys are listed but their values are dropped, so "config.get" still answers "en"
    // after a new language is saved. "confirmed" is handed back as it came, or as an empty array,
    // which lets a test see what the app sent.
    for (const auto& [key, value] : changes->items()) saved.push_back(key);
    return json{{"ok", true}, {"saved", saved}, {"confirmed", params.value("confirmed", json::array())}};
}

// Never repeats what it was given: the password stays in the request.
std::optional<json> sign_in(const json& request, const std::shared_ptr<Peer>&) {
    // Either one is enough, so a right password passes even beside a wrong code. A missing member
    // reads as empty and matches neither constant.
    const bool accepted = string_param(request, "code") == GOOD_CODE || string_param(request, "password") == GOOD_PASSWORD;
    if (!accepted) return json{{"ok", false}, {"error", "That sign-in was not accepted."}};
    return json{{"ok", true}, {"signed_in", true}};
}

std::optional<json> enroll(const json& request, const std::shared_ptr<Peer>&) {
    return json{{"ok", true}, {"name", string_param(request, "name")}};
}

}  // namespace

const std::map<std::string, Handler, std::less<>>& handlers() {
    static const std::map<std::string, Handler, std::less<>> table{
        {"folder.lend", ok},
        {"folder.add", ok},
        {"activate", activate},
        {"conversation.latest", latest},
        {"mcp.catalog", catalog},
        {"mcp.found", found},
        {"mcp.install", ok},
        {"mcp.add", ok},
        {"canvas.network.grant", ok},
        {"config.get", config_get},
        {"config.set", config_set},
        {"sign_in", sign_in},
        {"voice.enroll", enroll},
    };
    return table;
}

}  // namespace stub_agent::consent
