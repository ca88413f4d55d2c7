/*
 * Lets a person choose a folder in a native dialog and hands it to the agent for a conversation.
 * The coroutines run in a fixed order: check the rules against the link's state, take the dialog
 * key, ask, check again, then send one operation. The rule functions answer a refusal sentence, or
 * nothing when the step may go ahead, so the same functions serve before and after the dialog.
 * State is read afresh after the wait, because the conversation can change while the dialog is
 * open.
 */
#include "host/folders.hpp"

#include <algorithm>

#include "host/members.hpp"
#include "host/host_text.hpp"
#include "base/json.hpp"

namespace host {

using members::string_member;

// The coroutines below build every argument they await with as a named local first (see
// approvals.cpp).

namespace {

constexpr std::string_view OPEN_FIRST = "Open that conversation first.";
constexpr std::string_view NOT_A_FOLDER_CONVERSATION =
    "Only a folder conversation holds a folder. Use Work in a folder\u2026 instead.";
constexpr std::string_view OFF_THE_RECORD = "This conversation is off the record: it can't hold a folder.";
constexpr std::string_view NOT_RUNNING = "The agent is not running.";
constexpr std::string_view DIALOG_OPEN = "A folder dialog is already open.";
constexpr std::string_view MOVED_ON = "This view has moved on to another thread. Open the strip again.";
constexpr std::string_view CHANGED_NOT_LENT =
    "The conversation changed while the folder dialog was open. Nothing was lent.";
constexpr std::string_view CHANGED_NOT_ADDED =
    "The conversation changed while the folder dialog was open. Nothing was added.";
constexpr std::string_view MOVED_WHILE_OPEN =
    "A message moved this view to another thread while the folder dialog was open. Nothing was added.";
constexpr std::string_view UNUSABLE_NAME = "That folder's name can't be used.";

// Folds an empty string into an absent one, so the callers' plain presence tests also cover "".
std::optional<std::string> non_empty(std::optional<std::string> text) {
    if (text && text->empty()) return std::nullopt;
    return text;
}

bool listed(const std::vector<std::string>& folder_sessions, std::string_view session_id) {
    return std::find(folder_sessions.begin(), folder_sessions.end(), session_id) != folder_sessions.end();
}

// What the commands compare before and after the chooser: the conversation shown and
// the folder sessions, read once together.
struct Snapshot {
    std::optional<json> session;
    std::vector<std::string> folder_sessions;
};

Snapshot snapshot(const edge::EdgeClient& client) { return {client.session(), client.folder_sessions()}; }

}  // namespace

// Answers why the folder can't be lent, so an empty result means yes. The first failing check
// picks the sentence. A session without a string id matches no requested id, not even an empty
// one.
std::optional<std::string> lendable(const std::optional<json>& session, std::string_view session_id,
                                    const std::vector<std::string>& folder_sessions) {
    if (!session || string_member(*session, "session_id") != std::optional<std::string>(session_id))
        return std::string(OPEN_FIRST);
    if (!members::is_true(*session, "explicit")) return std::string(NOT_A_FOLDER_CONVERSATION);
    const auto policy = string_member(*session, "memory_policy");
    // A session with no policy compares unequal to both words and passes.
    if (policy == "fresh" || policy == "off_record") return std::string(OFF_THE_RECORD);
    if (!listed(folder_sessions, session_id)) return std::string(NOT_A_FOLDER_CONVERSATION);
    return std::nullopt;
}

std::optional<std::string> addable(const std::optional<json>& session, std::string_view session_id,
                                   const std::optional<std::string>& agent_id,
                                   const std::vector<std::string>& folder_sessions) {
    // Without an agent id this is a folder conversation, and the lending rules apply unchanged.
    if (!agent_id || agent_id->empty()) return lendable(session, session_id, folder_sessions);
    // The session's own id is not compared for an everyday thread: the agent's latest
    // thread is, before and after the chooser.
    if (!session || members::is_true(*session, "explicit") || string_member(*session, "agent_id") != agent_id ||
        session_id.empty())
        return std::string(OPEN_FIRST);
    return std::nullopt;
}

// The prefix keeps the two kinds apart: session "7" gives "session:7", agent "7" gives
// "everyday:7". An everyday thread is keyed by its agent, so a switch to another thread of the
// same agent leaves this value unchanged; folder_add asks the agent about that separately.
std::optional<std::string> shown_conversation(const std::optional<json>& session) {
    if (!session) return std::nullopt;
    if (members::is_true(*session, "explicit")) return "session:" + string_member(*session, "session_id").value_or("");
    return "everyday:" + string_member(*session, "agent_id").value_or("");
}

// Yields the prefixed form, not a bare session id.
std::optional<std::string> shown_session_id(const edge::EdgeClient& client) {
    return shown_conversation(client.session());
}

// With a session id the folder goes to that conversation; otherwise "activate" carries the path
// alone.
std::pair<std::string, json> lend_request(const std::optional<std::string>& session_id, std::string path) {
    if (session_id && !session_id->empty())
        return {"folder.lend", json{{"path", std::move(path)}, {"session_id", *session_id}}};
    return {"activate", json{{"path", std::move(path)}}};
}

std::pair<std::string, json> add_request(std::string session_id, std::string path) {
    return {"folder.add", json{{"path", std::move(path)}, {"session_id", std::move(session_id)}}};
}

// A refused or timed-out call carries no "session_id" and yields nothing, which the caller's
// comparison treats as a thread that has moved on.
asio::awaitable<std::optional<std::string>> latest_thread(edge::EdgeClient& client, std::string agent_id) {
    std::string op = "conversation.latest";
    json params{{"agent_id", std::move(agent_id)}};
    auto timeout = members::millis(LATEST_TIMEOUT);
    json reply = co_await client.call(std::move(op), std::move(params), timeout);
    co_return string_member(reply, "session_id");
}

asio::awaitable<json> folder_pick(edge::EdgeClient& client, Dialogs& dialogs, std::optional<std::string> session_id) {
    session_id = non_empty(std::move(session_id));
    const Snapshot before = snapshot(client);
    if (session_id) {
        if (auto refusal = lendable(before.session, *session_id, before.folder_sessions)) co_return refused(*refusal);
    }
    // Asked before the dialog so that nobody chooses a folder in vain. The link can still drop
    // later; the call then answers a refusal itself.
    if (!client.is_connected()) co_return refused(NOT_RUNNING);

    // folder_pick and folder_add take the same key, so one's dialog also keeps out the other's.
    std::optional<OneAtATime> guard = take(PICKING, "picker");
    if (!guard) co_return refused(DIALOG_OPEN);
    std::string title =
        session_id ? "Choose a folder for this conversation" : "Choose a folder for a new folder conversation";
    std::optional<std::filesystem::path> chosen = co_await pick_folder(dialogs, std::move(title));
    // Released once the dialog has closed, so a slow agent reply doesn't hold up the next dialog.
    guard.reset();
    if (!chosen) co_return cancelled();

    // The person chose for the conversation the checks saw; both the identity and the
    // rules are compared again against the window as it is now.
    const Snapshot after = snapshot(client);
    if (shown_conversation(after.session) != shown_conversation(before.session)) co_return refused(CHANGED_NOT_LENT);
    // Catches changes that keep the identity, such as the same session turning off the record. The
    // specific sentence gives way to the one saying nothing was lent.
    if (session_id && lendable(after.session, *session_id, after.folder_sessions)) co_return refused(CHANGED_NOT_LENT);
    // A Linux path can hold arbitrary bytes, while JSON text must be UTF-8.
    if (!valid_utf8(chosen->native())) co_return refused(UNUSABLE_NAME);

    auto [op, params] = lend_request(session_id, chosen->native());
    auto timeout = members::millis(LEND_TIMEOUT);
    json reply = co_await client.call(std::move(op), std::move(params), timeout);
    co_return reply;
}

asio::awaitable<json> folder_add(edge::EdgeClient& client, Dialogs& dialogs, std::string session_id,
                                 std::optional<std::string> agent_id) {
    agent_id = non_empty(std::move(agent_id));
    const Snapshot before = snapshot(client);
    if (auto refusal = addable(before.session, session_id, agent_id, before.folder_sessions))
        co_return refused(*refusal);
    if (!client.is_connected()) co_return refused(NOT_RUNNING);

    // Taken before the agent is asked for its latest thread, so a second request arriving during
    // that wait is refused too.
    std::optional<OneAtATime> guard = take(PICKING, "picker");
    if (!guard) co_return refused(DIALOG_OPEN);
    if (agent_id) {
        std::optional<std::string> latest = co_await latest_thread(client, *agent_id);
        if (latest != session_id) co_return refused(MOVED_ON);
    }
    std::string title = agent_id ? "Choose a folder to add to this thread" : "Choose a folder to add to this conversation";
    std::optional<std::filesystem::path> chosen = co_await pick_folder(dialogs, std::move(title));
    guard.reset();
    if (!chosen) co_return cancelled();

    const Snapshot after = snapshot(client);
    if (shown_conversation(after.session) != shown_conversation(before.session) ||
        addable(after.session, session_id, agent_id, after.folder_sessions))
        co_return refused(CHANGED_NOT_ADDED);
    // The snapshots can't show this move. If the view was on "t1" and a message started "t2" for
    // the same agent, both snapshots give the same "everyday:" value, but the latest thread is now
    // "t2" and the request is refused.
    if (agent_id) {
        std::optional<std::string> latest = co_await latest_thread(client, *agent_id);
        if (latest != session_id) co_return refused(MOVED_WHILE_OPEN);
    }
    if (!valid_utf8(chosen->native())) co_return refused(UNUSABLE_NAME);

    // The id is moved away here, so the comparisons that need it must stay above.
    auto [op, params] = add_request(std::move(session_id), chosen->native());
    auto timeout = members::millis(ADD_TIMEOUT);
    json reply = co_await client.call(std::move(op), std::move(params), timeout);
    co_return reply;
}

}  // namespace host
