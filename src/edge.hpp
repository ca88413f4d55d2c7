#pragma once
// The link to the local edge agent: where its control socket lies, the line protocol
// spoken over it, the connection task that keeps the link open for the life of the
// process, the shared link state, and the client through which everything else in the
// program sends agent operations.
//
// Pure logic: no GTK. The connection task and every request run on the shared async
// runtime; `Shared` is guarded by its one mutex, which is never held across a wait.
#include "json.hpp"

#include <asio.hpp>
#include <asio/experimental/concurrent_channel.hpp>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace edge {

// --- paths ---------------------------------------------------------------------------

// The agent's state directory, from OVRA_EDGE_STATE_DIR, else XDG_CONFIG_HOME or
// HOME/.config joined with "ovra-edge". Never fails; may be relative.
std::filesystem::path state_dir();

// The control socket inside `dir`, or, when that path would not fit a socket address,
// a name derived from the directory's canonical path in the runtime directory. The
// agent derives the same path from the same directory.
std::filesystem::path control_path(const std::filesystem::path& dir);

// Building blocks of `control_path`, exposed so the agent side and tests agree on them.
std::filesystem::path normalised(const std::filesystem::path& dir);
std::filesystem::path canonical_for_hash(const std::filesystem::path& dir);

// Longest control socket path kept inside the state directory: a socket address holds
// 108 bytes including the terminating zero.
inline constexpr std::size_t max_socket_path = 107;

// --- wire protocol ---------------------------------------------------------------------

// The first line written on every connection (without its line feed).
std::string subscription_line();

// Longest incoming line including its line feed, and longest request text we write.
inline constexpr std::size_t max_incoming_line = 16'777'217;
inline constexpr std::size_t max_request_text = 16'777'215;

// --- shared link state -----------------------------------------------------------------

// One reply (or the refusal that replaces it) travels to its waiting request over one
// of these, used once.
using ReplyChannel = asio::experimental::concurrent_channel<void(asio::error_code, json)>;
// Outgoing lines (JSON text without the line end); unbounded, so senders never wait.
using WriterQueue = asio::experimental::concurrent_channel<void(asio::error_code, std::string)>;

// The link's state, one per process. Thread-safe: every member but `next_id` is guarded
// by `mutex`, which each operation holds only while it copies or replaces a field.
struct Shared {
    mutable std::mutex mutex;
    std::vector<std::pair<std::string, json>> approvals;  // open, in arrival order
    std::deque<std::string> resolved;                     // the last 64 resolved ids, oldest first
    std::vector<std::string> folder_sessions;             // sessions once connected with a folder
    std::optional<json> session;
    std::optional<json> artifact;
    std::unordered_map<std::uint64_t, std::shared_ptr<ReplyChannel>> pending;
    std::shared_ptr<WriterQueue> writer;  // present exactly while connected and subscribed
    std::atomic<std::uint64_t> next_id{1};

    static constexpr std::size_t resolved_window = 64;

    // Applies one agent event (an object with "event") to the state.
    void remember(const json& event);
    // Hands one reply to the request waiting for its "id"; anything else is dropped.
    void deliver(json reply);
    // Removes every open approval with this id.
    void forget_approval(std::string_view id);
    // Clears the per-connection state and answers every waiting request with
    // "The agent disconnected.".
    void disconnect();
};

// --- the connection task ------------------------------------------------------------------

// Called on a runtime thread for each incoming event, after `Shared::remember`, with the
// parsed object and the line it came from (valid JSON and UTF-8, already checked), so the
// event can travel on without being written out again.
using EventCallback = std::function<void(json event, std::string_view text)>;
// Called on a runtime thread after a connection is subscribed (true) and after it has
// ended and `Shared` was cleared (false).
using ConnectionCallback = std::function<void(bool connected)>;

// Waits between connection attempts: `initial`, doubling up to `cap`; a connection that
// lasted `reset_after` or longer starts the sequence again.
struct Backoff {
    std::chrono::milliseconds initial{500};
    std::chrono::milliseconds cap{10000};
    std::chrono::milliseconds reset_after{5000};
};

// Keeps the link open for as long as it runs; never returns on its own. Run it on a
// strand (EdgeClient::start does) so the connection's reads and writes never overlap.
asio::awaitable<void> run(std::filesystem::path path, std::shared_ptr<Shared> shared,
                          EventCallback on_event, ConnectionCallback on_connection, Backoff backoff = {});

// Whether a control socket whose peer runs as `peer` may be trusted by a process
// running as `self`: only our own user or root may stand in for the agent.
bool peer_trusted(std::optional<uid_t> peer, uid_t self);
// The user id of a connected Unix socket's peer, if the kernel tells it.
std::optional<uid_t> peer_uid(int socket_descriptor);

// --- requests -----------------------------------------------------------------------------

// {"error": message, "ok": false}: how every command refuses.
json refusal(std::string_view message);

// Sends one operation and waits for its reply; answers the reply object or a refusal,
// never throws.
asio::awaitable<json> call(std::shared_ptr<Shared> shared, std::string op, json params,
                           std::chrono::milliseconds timeout);

// The process's one client of the link. All members are callable from any thread.
class EdgeClient {
public:
    // Creates empty link state and starts the connection task on `executor`.
    static std::shared_ptr<EdgeClient> start(asio::any_io_executor executor, std::filesystem::path control,
                                             EventCallback on_event, ConnectionCallback on_connection,
                                             Backoff backoff = {});

    asio::awaitable<json> call(std::string op, json params, std::chrono::milliseconds timeout);

    bool is_connected() const;
    std::optional<json> session() const;
    std::optional<json> artifact() const;
    std::vector<json> approvals() const;
    std::optional<json> approval(std::string_view id) const;
    std::vector<std::string> folder_sessions() const;
    std::shared_ptr<Shared> shared() const { return shared_; }

    explicit EdgeClient(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

private:
    std::shared_ptr<Shared> shared_;
};

// --- the edge_call gate ------------------------------------------------------------------

// The operations the front end may send itself, in the order they are documented.
inline constexpr std::array<std::string_view, 28> allowed_operations{
    "status",          "conversation.list", "conversation.open",     "conversation.latest",
    "folder.release",  "config.get",        "canvas.visibility",     "voice.mode",
    "voice.mute",      "voice.enroll.cancel", "mcp.servers",         "mcp.of",
    "mcp.found",       "mcp.catalog",       "mcp.setup",             "mcp.pair",
    "mcp.lend",        "mcp.release",       "mcp.remove",            "canvas.network.revoke",
    "ovra.http",       "ovra.http.check",   "ovra.http.cancel",      "ovra.http.body",
    "ovra.reset",      "ovra.ws.open",      "ovra.ws.send",          "ovra.ws.close",
};

bool allowed(std::string_view op);

// How long a request may wait for its reply, by operation name.
std::chrono::seconds timeout_for(std::string_view op);

// False for the wider forms of an operation that need the user's consent first.
bool narrows(std::string_view op, const json& params);

// The body of the `edge_call` command: the allow-list, the narrowing check, then the
// call with the operation's time-out. `client` must outlive the returned task.
asio::awaitable<json> edge_call(EdgeClient& client, std::string op, json params);

}  // namespace edge
