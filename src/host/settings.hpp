#pragma once
// Saving the agent's settings, asking first when the agent says a change widens what it
// may do, and signing this computer in to the agent's server.
#include <asio/awaitable.hpp>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/dialogs.hpp"
#include "app/edge.hpp"
#include "host/host_text.hpp"
#include "base/json.hpp"

namespace host {

inline constexpr std::chrono::seconds SETTINGS_TIMEOUT{110};

// The settings question's message for the widening `keys`, or nothing when it would
// take more than 36 display rows.
std::optional<std::string> widening_text(const json& schema, const json& changes, const std::vector<std::string>& keys);

// The agent's sign-in parameters from the page's object: {"code"} or {"email",
// "password"}; nothing when neither form is complete.
std::optional<json> sign_in_params(const json& params);

// The body of `config_save` without a setup language. `client` and `dialogs` must
// outlive the task.
asio::awaitable<json> config_save(edge::EdgeClient& client, Dialogs& dialogs, json changes);

// The body of `sign_in`: asks, forwards the sign-in, and retires the manual-setup marker
// of `state_directory` once the agent signed in. The reply carries "setupRetired".
asio::awaitable<json> sign_in(edge::EdgeClient& client, Dialogs& dialogs, json params,
                              std::filesystem::path state_directory);

}  // namespace host
