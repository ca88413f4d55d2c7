#pragma once
// The link to the local edge agent: where its control socket lies, the line protocol
// spoken over it, the connection task that keeps the link open for the life of the
// process, the shared link state, and the client through which everything else in the
// program sends agent operations.
//
// Pure logic: no GTK. The connection task and every request run on the shared async
// runtime; `Shared` is guarded by its one mutex, which is never held across a wait.
#include "base/artifact.hpp"
#include "base/json.hpp"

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

// Where one request's reply goes: the reply, or the refusal that replaces it. Called from
// whichever thread the reply, the time-out or the end of the connection comes on; a
// request's waiter is completed once.
class Waiter {
public:
    virtual ~Waiter() = default;
    virtual void complete(json reply) = 0;
};

// The outgoing lines of one connection. Thread-safe. A line nothing is queued ahead of is
// handed to the socket at once on the sending thread when the socket takes it whole;
// anything else waits, in order, for the connection's writer. Lines are never dropped
// while the connection lasts, so senders never wait.
class Outbox {
public:
    // `descriptor` is the connection's socket; it must stay open until `close` returns.
    Outbox(asio::any_io_executor executor, int descriptor);

    // Queues one line (JSON text without its line end); false once closed.
    bool send(std::string line);
    // Refuses further lines; the writer stops at its next step.
    void close();
    // The connection's writer: writes what could not be written at once, until closed,
    // cancelled or the socket fails.
    asio::awaitable<void> drain(asio::local::stream_protocol::socket& socket);

private:
    using Bell = asio::experimental::concurrent_channel<void(asio::error_code, bool)>;
    std::mutex mutex_;
    std::deque<std::string> lines_;  // with their line ends; the first may be partly written
    std::size_t written_ = 0;        // bytes of the first line already written
    bool closed_ = false;
    int descriptor_;
    Bell bell_;  // rung when the queue stops being empty
};

// The link's state, one per process. Thread-safe: every member but `next_id` is guarded
// by `mutex`, which each operation holds only while it copies or replaces a field.
struct Shared {
    mutable std::mutex mutex;
    std::vector<std::pair<std::string, json>> approvals;  // open, in arrival order
    std::deque<std::string> resolved;                     // the last 64 resolved ids, oldest first
    std::vector<std::string> folder_sessions;             // sessions once connected with a folder
    std::optional<json> session;
    Artifact artifact;  // replaced whole, never changed in place: readers share it
    // Requests waiting for their replies. The waiters belong to their time-outs, so a
    // runtime torn down mid-wait takes them (and whatever they would resume) with it.
    std::unordered_map<std::uint64_t, std::weak_ptr<Waiter>> pending;
    std::shared_ptr<Outbox> writer;  // present exactly while connected and subscribed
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

// A bridged body's chunk large enough to be worth carrying as bytes ("ovra.http.chunk"
// with at least `min_text` characters of valid Base64 in "data_base64"): the event
// without that member, as JSON text, and the decoded bytes. Anything else answers
// nothing and travels as the agent's own line.
struct ChunkBytes {
    std::string payload_json;
    std::string bytes;
};
std::optional<ChunkBytes> chunk_bytes(json& event, std::size_t min_text);

// Handles one incoming line (without its line feed): an event is remembered and handed
// to `on_event`, a reply to the request waiting for it; anything else is ignored.
void handle_line(std::string_view line, Shared& shared, const EventCallback& on_event);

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

// The same without a task: sends at once from the calling thread (any thread) and calls
// `done` exactly once with the reply or a refusal, on the thread it came from (the
// caller's own when the request could not be sent). The time-out runs on `executor`.
// For callers on the GTK thread, which would otherwise pay for a hop to the runtime and
// back for each call.
void request(std::shared_ptr<Shared> shared, asio::any_io_executor executor, std::string op, json params,
             std::chrono::milliseconds timeout, std::function<void(json)> done);

// The process's one client of the link. All members are callable from any thread.
class EdgeClient {
public:
    // Creates empty link state and starts the connection task on `executor`.
    static std::shared_ptr<EdgeClient> start(asio::any_io_executor executor, std::filesystem::path control,
                                             EventCallback on_event, ConnectionCallback on_connection,
                                             Backoff backoff = {});

    asio::awaitable<json> call(std::string op, json params, std::chrono::milliseconds timeout);
    void request(std::string op, json params, std::chrono::milliseconds timeout, std::function<void(json)> done);

    bool is_connected() const;
    std::optional<json> session() const;
    // The current artifact, shared rather than copied; empty when the canvas holds none.
    Artifact artifact() const;
    std::vector<json> approvals() const;
    std::optional<json> approval(std::string_view id) const;
    std::vector<std::string> folder_sessions() const;
    std::shared_ptr<Shared> shared() const { return shared_; }

    EdgeClient(std::shared_ptr<Shared> shared, asio::any_io_executor executor)
        : shared_(std::move(shared)), executor_(std::move(executor)) {}

private:
    std::shared_ptr<Shared> shared_;
    asio::any_io_executor executor_;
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
// The same for a caller on any thread; `done` as for `request`.
void edge_call(EdgeClient& client, std::string op, json params, std::function<void(json)> done);

}  // namespace edge
