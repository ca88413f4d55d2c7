/*
 * Builds the agent's table of operations and the replies and events around it. The table starts
 * from plain built-in entries, which the bridge, canvas and consent tables then overlay in that
 * order. A handler takes the request and the peer that sent it, may push events to that peer, and
 * returns its reply; answer() turns such a reply into the form that carries the request's id.
 */
#include "handlers.hpp"

#include "bridge_ops.hpp"
#include "canvas_ops.hpp"
#include "consent_ops.hpp"

namespace stub_agent {

namespace {

// Serves both the "status" operation and the first welcome event, so a member added here reaches
// the app by both ways.
json status_reply() {
    return {{"ok", true},
            {"connected", true},
            {"signed_in", consent::signed_in()},
            {"busy", json::array()},
            {"restart_pending", json::array()},
            {"terminals", json::array()},
            {"agent", "stand-in"},
            {"version", "0.0.0"}};
}

std::optional<json> ok(const json&, const std::shared_ptr<Peer>&) { return json{{"ok", true}}; }

// The fallback stands in for an absent or non-string member; an empty string that was sent is
// returned as it is.
std::string string_member(const json& request, const char* name, std::string fallback) {
    auto found = request.find(name);
    return found != request.end() && found->is_string() ? found->get<std::string>() : std::move(fallback);
}

}  // namespace

const std::map<std::string, Handler, std::less<>>& handlers() {
    // The lambda runs once, on the first call, and later calls return the same map. The reference
    // therefore stays good for the life of the program.
    static const std::map<std::string, Handler, std::less<>> table = [] {
    std::map<std::string, Handler, std::less<>> entries{
        {"status", [](const json&, const std::shared_ptr<Peer>&) -> std::optional<json> { return status_reply(); }},
        {"conversation.list",
         [](const json&, const std::shared_ptr<Peer>&) -> std::optional<json> {
             return json{{"ok", true},
                         {"conversations",
                          {{{"id", "conversation-1"}, {"title", "Welcome"}, {"updated_at", "2024-01-01T00:00:00Z"}}}}};
         }},
        {"conversation.open",
         [](const json& request, const std::shared_ptr<Peer>& peer) -> std::optional<json> {
             auto id = string_member(request, "conversation_id", "conversation-1");
             // Asked to open an agent, it moves to that agent's everyday thread (the one
             // "conversation.latest" names) and says so, as the agent does. A conversation
             // opened by id is left to the test to announce, so it can hold the echo back.
             const std::string agent = string_member(request, "agent_id", "");
             // The peer may be null, and then the reply is returned without the event. For agent
             // "a1" the event names session "everyday-a1" and is handed to the peer before this
             // handler returns its reply.
             if (peer && !agent.empty()) {
                 peer->send(json{{"event", "session.connected"}, {"session_id", "everyday-" + agent}, {"agent_id", agent},
                                 {"explicit", false}, {"agent_name", agent}, {"title", ""}});
             }
             return json{{"ok", true}, {"conversation", {{"id", id}, {"title", "Welcome"}, {"messages", json::array()}}}};
         }},
        {"conversation.latest",
         [](const json&, const std::shared_ptr<Peer>&) -> std::optional<json> {
             // The consent table has an entry of this name too and is merged later, so its answer,
             // which adds "session_id", is the one in use. The same goes for "config.get",
             // "mcp.catalog" and "folder.lend".
             return json{{"ok", true}, {"conversation", {{"id", "conversation-1"}, {"title", "Welcome"}}}};
         }},
        {"config.get",
         [](const json&, const std::shared_ptr<Peer>&) -> std::optional<json> {
             return json{{"ok", true}, {"config", {{"language", "en"}, {"server", "https://ovra.invalid"}}}};
         }},
        {"canvas.visibility", ok},
        {"folder.release", ok},
        {"folder.lend", ok},
        {"mcp.servers",
         [](const json&, const std::shared_ptr<Peer>&) -> std::optional<json> {
             return json{{"ok", true}, {"servers", json::array()}};
         }},
        {"mcp.catalog",
         [](const json&, const std::shared_ptr<Peer>&) -> std::optional<json> {
             return json{{"ok", true}, {"catalog", json::array()}};
         }},
        {"voice.mode", ok},
        {"voice.mute", ok},
        {"voice.enroll.cancel", ok},
        {"canvas.network.revoke", ok},
        {"ovra.reset", ok},
    };
    // The bridged HTTP and WebSocket operations replace any plain entry of the same name.
    for (const auto& [op, handler] : bridge::handlers()) entries.insert_or_assign(op, handler);
    for (const auto& [op, handler] : canvas::handlers()) entries.insert_or_assign(op, handler);
    // The last table merged wins a shared name, so moving this line changes which answers the app
    // gets.
    for (const auto& [op, handler] : consent::handlers()) entries.insert_or_assign(op, handler);
    return entries;
    }();
    return table;
}

json unknown_operation(const std::string& op) {
    return {{"ok", false}, {"error", "The stand-in agent does not know the operation \"" + op + "\"."}};
}

std::vector<json> welcome_events() {
    json status = status_reply();
    // "ok" marks a reply to a request, and this is an unasked event, so it is taken out and
    // "event" put in.
    status.erase("ok");
    status["event"] = "status";
    return {status,
            {{"event", "session.connected"}, {"session_id", "session-1"}, {"conversation_id", "conversation-1"}}};
}

json answer(const json& request, json reply) {
    // A bare value has nowhere to hold an id, so it is wrapped first: 5 becomes
    // {"ok":true,"value":5}. An array or null is wrapped likewise.
    if (!reply.is_object()) reply = json{{"ok", true}, {"value", std::move(reply)}};
    // The id is copied with whatever type it has and replaces any "id" the reply already had; a
    // request without one adds none.
    if (auto id = request.find("id"); id != request.end()) reply["id"] = *id;
    return reply;
}

}  // namespace stub_agent
