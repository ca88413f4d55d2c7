#pragma once
// Adding a local tool server to the agent, and letting the page on the canvas reach the
// network it asked for. Both ask in the app's own words, built from cleaned agent text,
// and send only what the question showed.
#include <asio/awaitable.hpp>
#include <chrono>
#include <string>
#include <string_view>
#include <variant>

#include "base/artifact.hpp"
#include "base/dialogs.hpp"
#include "app/edge.hpp"
#include "host/host_text.hpp"
#include "base/json.hpp"

namespace host {

inline constexpr std::chrono::seconds GRANT_TIMEOUT{30};

// A question to ask, or the text of the refusal that replaces it.
using QuestionOrRefusal = std::variant<Question, std::string>;

// The question for "mcp.install" or "mcp.add" with the agent's catalog or found list
// (`context`). Pure.
QuestionOrRefusal mcp_question(std::string_view op, const json& params, const json& context);

// The network question for a canvas artifact; the OK label is "Allow". Pure.
QuestionOrRefusal network_question(const json& artifact);

// What the canvas question compares before and after it is open: the page signature,
// its version, the requested grant and the title, each as compact JSON. Nothing when the
// canvas does not hold the artifact `artifact_id`.
std::optional<std::string> page_check(ArtifactRef artifact, std::string_view artifact_id);

// The bodies of the `mcp_change` and `canvas_network` commands. `client` and `dialogs`
// must outlive the task.
asio::awaitable<json> mcp_change(edge::EdgeClient& client, Dialogs& dialogs, std::string op, json params);
asio::awaitable<json> canvas_network(edge::EdgeClient& client, Dialogs& dialogs, std::string artifact_id);

}  // namespace host
