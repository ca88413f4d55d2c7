#pragma once
// Recording a voiceprint after a native question, starting or restarting the agent
// service, and bringing one of the agent's terminals to the front on Hyprland.
#include <asio/awaitable.hpp>
#include <asio/thread_pool.hpp>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/dialogs.hpp"
#include "app/edge.hpp"
#include "host/host_text.hpp"
#include "base/json.hpp"

namespace host {

inline constexpr std::chrono::seconds ENROL_TIMEOUT{600};
inline constexpr std::chrono::seconds STATUS_TIMEOUT{110};
inline constexpr std::size_t MOST_NAME_CHARACTERS = 80;
// How long one run of `hyprctl` may take, and how much it may print.
inline constexpr std::chrono::seconds HYPRCTL_DEADLINE{2};
inline constexpr std::size_t HYPRCTL_MOST_BYTES = 16 * 1024 * 1024;
// The terminal's own pid and up to 31 ancestors are looked at.
inline constexpr int MOST_ANCESTORS = 32;

// The parent of a process, or nothing when it cannot be read.
using ParentLookup = std::function<std::optional<std::uint32_t>(std::uint32_t)>;
// Starts or restarts the agent service; nothing on success, else the message to show.
// Blocking.
using ServiceControl = std::function<std::optional<std::string>(bool restart, bool connected)>;

// The body of `voice_enroll`. `client` and `dialogs` must outlive the task.
asio::awaitable<json> voice_enroll(edge::EdgeClient& client, Dialogs& dialogs, std::string name);

// The body of `agent_service`: "start" or "restart" through `service` on `pool`; a
// restart waits while the agent reports running work, unless `interrupt`.
asio::awaitable<json> agent_service(edge::EdgeClient& client, asio::thread_pool& pool, ServiceControl service,
                                    std::string action, bool interrupt);

// The body of `terminal_focus`: checks the terminal with the agent, then runs `focus`
// (normally `focus_terminal`) on `pool`.
asio::awaitable<json> terminal_focus(edge::EdgeClient& client, asio::thread_pool& pool,
                                     std::function<bool(std::uint32_t)> focus, std::uint32_t pid);

// Focuses the Hyprland window of `pid` or of its nearest ancestor. Blocking.
bool focus_terminal(std::uint32_t pid);

// The address of the window of `pid` or of its nearest ancestor in Hyprland's client
// list, walking up through `parent_of`.
std::optional<std::string> window_for(const json& clients, std::uint32_t pid, const ParentLookup& parent_of);

// The parent pid from /proc/PID/stat.
std::optional<std::uint32_t> parent_of(std::uint32_t pid);
std::optional<std::uint32_t> parse_ppid(std::string_view stat);

// Runs `hyprctl` with `arguments` and gives what it printed, or nothing when it could
// not start, did not end within two seconds, or printed more than the cap. Blocking.
std::optional<std::string> hyprctl(const std::vector<std::string>& arguments);

}  // namespace host
