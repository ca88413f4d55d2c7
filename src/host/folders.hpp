#pragma once
// Lending a folder of this computer to a conversation, or adding one more folder to it.
// The agent reaches a folder only after the person chose it in the native chooser, and
// only when the window still shows the conversation it was chosen for.
#include <asio/awaitable.hpp>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/dialogs.hpp"
#include "app/edge.hpp"
#include "host/host_text.hpp"
#include "base/json.hpp"

namespace host {

inline constexpr std::chrono::seconds LEND_TIMEOUT{100};
inline constexpr std::chrono::seconds ADD_TIMEOUT{110};
inline constexpr std::chrono::seconds LATEST_TIMEOUT{15};

// Nothing when a folder may be lent to `session_id`, else the refusal text.
std::optional<std::string> lendable(const std::optional<json>& session, std::string_view session_id,
                                    const std::vector<std::string>& folder_sessions);
// Nothing when a folder may be added to `session_id` (with `agent_id`: the agent's
// everyday thread), else the refusal text.
std::optional<std::string> addable(const std::optional<json>& session, std::string_view session_id,
                                   const std::optional<std::string>& agent_id,
                                   const std::vector<std::string>& folder_sessions);

// Which conversation the window shows: "session:" and the id of a folder conversation,
// "everyday:" and the agent of an everyday thread; nothing without a session.
std::optional<std::string> shown_conversation(const std::optional<json>& session);
std::optional<std::string> shown_session_id(const edge::EdgeClient& client);

// The operation that lends `path`: "folder.lend" to a named conversation, else
// "activate", which starts a folder conversation on it.
std::pair<std::string, json> lend_request(const std::optional<std::string>& session_id, std::string path);
std::pair<std::string, json> add_request(std::string session_id, std::string path);

// The agent's latest everyday thread, or nothing when it has none or cannot say.
asio::awaitable<std::optional<std::string>> latest_thread(edge::EdgeClient& client, std::string agent_id);


// The bodies of the `folder_pick` and `folder_add` commands. An empty id counts as
// none. `client` and `dialogs` must outlive the task.
asio::awaitable<json> folder_pick(edge::EdgeClient& client, Dialogs& dialogs, std::optional<std::string> session_id);
asio::awaitable<json> folder_add(edge::EdgeClient& client, Dialogs& dialogs, std::string session_id,
                                 std::optional<std::string> agent_id);

}  // namespace host
