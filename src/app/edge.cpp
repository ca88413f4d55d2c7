#include "app/edge.hpp"

#include "base/base64.hpp"
#include "base/json.hpp"
#include "base/runtime.hpp"

#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <openssl/evp.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <sys/socket.h>
#include <unistd.h>

namespace edge {

namespace {

using asio::experimental::as_tuple;
using namespace asio::experimental::awaitable_operators;
using Socket = asio::local::stream_protocol::socket;
using Clock = std::chrono::steady_clock;

constexpr auto use_tuple = as_tuple(asio::use_awaitable);

constexpr std::string_view not_connected = "Not connected to this computer's Ovra agent.";
constexpr std::string_view agent_disconnected = "The agent disconnected.";

// An environment variable that is set, valid Unicode and not empty.
std::optional<std::string> usable_env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0' || !valid_utf8(value)) return std::nullopt;
    return std::string(value);
}

std::optional<std::string> nonempty_env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') return std::nullopt;
    return std::string(value);
}

std::optional<std::string> canonicalised(const std::string& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return std::nullopt;
    std::string result(resolved);
    std::free(resolved);
    return result;
}

std::string hex_digest_prefix(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    for (int i = 0; i < 8; ++i) {
        hex.push_back(digits[digest[i] >> 4]);
        hex.push_back(digits[digest[i] & 0x0F]);
    }
    return hex;
}

// Splits on '/', dropping empty components; the root is reported separately.
std::vector<std::string> components_of(std::string_view text) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find('/', start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) parts.emplace_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool reply_id(const json& reply, std::uint64_t& id) {
    auto found = reply.find("id");
    if (found == reply.end()) return false;
    if (found->is_number_unsigned()) {
        id = found->get<std::uint64_t>();
        return true;
    }
    if (found->is_number_integer() && found->get<std::int64_t>() >= 0) {
        id = static_cast<std::uint64_t>(found->get<std::int64_t>());
        return true;
    }
    return false;
}

void report(const char* line) { std::fprintf(stderr, "ovra-desktop: %s\n", line); }

// Runs its function when the scope ends, also when a coroutine frame is destroyed
// without resuming (a runtime shutting down).
template <typename F>
class ScopeExit {
public:
    explicit ScopeExit(F action) : action_(std::move(action)) {}
    ~ScopeExit() { action_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    F action_;
};

}  // namespace

// --- paths ---------------------------------------------------------------------------

std::filesystem::path state_dir() {
    if (auto explicit_dir = usable_env("OVRA_EDGE_STATE_DIR")) return std::filesystem::path(*explicit_dir);
    std::filesystem::path base;
    if (auto config = usable_env("XDG_CONFIG_HOME")) {
        base = *config;
    } else if (auto home = usable_env("HOME")) {
        base = std::filesystem::path(*home) / ".config";
    } else {
        base = ".config";
    }
    return base / "ovra-edge";
}

std::filesystem::path normalised(const std::filesystem::path& dir) {
    const std::string& text = dir.native();
    bool absolute = !text.empty() && text.front() == '/';
    auto parts = components_of(text);
    std::string result = absolute ? "/" : "";
    bool first = true;
    for (const auto& part : parts) {
        // A leading "." of a relative path is kept (it says "here"); interior ones go.
        if (part == "." && !(first && !absolute)) continue;
        if (!result.empty() && result.back() != '/') result.push_back('/');
        result += part;
        first = false;
    }
    return result;
}

std::filesystem::path canonical_for_hash(const std::filesystem::path& dir) {
    auto directory = normalised(dir);
    if (auto whole = canonicalised(directory.native())) return *whole;

    // The directory does not exist yet: resolve as much of its existing leading part as
    // the system can, so the name stays the same once the directory is created.
    std::string absolute = directory.native();
    if (absolute.empty() || absolute.front() != '/') {
        std::error_code error;
        auto here = std::filesystem::current_path(error);
        if (!error) absolute = (here / directory).native();
    }
    std::string accumulated = (!absolute.empty() && absolute.front() == '/') ? "/" : "";
    bool attempts_failed = false;
    auto attempt = [&] {
        if (attempts_failed) return;
        if (auto resolved = canonicalised(accumulated)) {
            accumulated = *resolved;
        } else {
            attempts_failed = true;
        }
    };
    if (accumulated == "/") attempt();
    for (const auto& part : components_of(absolute)) {
        if (part == ".") continue;
        if (part == "..") {
            auto slash = accumulated.find_last_of('/');
            if (slash == std::string::npos) {
                accumulated.clear();
            } else if (slash == 0) {
                accumulated = "/";
            } else {
                accumulated.erase(slash);
            }
            continue;
        }
        if (!accumulated.empty() && accumulated.back() != '/') accumulated.push_back('/');
        accumulated += part;
        attempt();
    }
    return accumulated;
}

std::filesystem::path control_path(const std::filesystem::path& dir) {
    auto directory = normalised(dir);
    auto candidate = directory / "control.sock";
    if (candidate.native().size() <= max_socket_path) return candidate;

    std::filesystem::path runtime;
    if (auto runtime_dir = nonempty_env("XDG_RUNTIME_DIR")) {
        runtime = *runtime_dir;
    } else if (auto temporary = nonempty_env("TMPDIR")) {
        runtime = *temporary;
    } else {
        runtime = "/tmp";
    }
    return runtime / ("ovra-edge-" + hex_digest_prefix(canonical_for_hash(directory).native()) + ".sock");
}

// --- wire protocol ---------------------------------------------------------------------

std::string subscription_line() {
    json subscription = {
        {"op", "subscribe"},
        {"display", "canvas"},
        {"kinds", {"markdown", "text", "json", "table", "chart", "image_url", "iframe", "html", "site"}},
        {"topics", {"status", "session", "approvals", "surface"}},
    };
    return dump_compact(subscription);
}

// --- shared link state -----------------------------------------------------------------

void Shared::remember(const json& event) {
    auto kind = event.find("event");
    if (kind == event.end() || !kind->is_string()) return;
    const auto& name = kind->get_ref<const std::string&>();

    if (name == "surface") {
        auto artifact_member = event.find("artifact");
        Artifact next;
        if (artifact_member != event.end() && artifact_member->is_object()) {
            next = std::make_shared<const json>(*artifact_member);
        }
        std::lock_guard lock(mutex);
        artifact = std::move(next);
    } else if (name == "approval") {
        auto request = event.find("request");
        if (request == event.end() || !request->is_object()) return;
        auto id_member = request->find("id");
        if (id_member == request->end() || !id_member->is_string()) return;
        const auto& id = id_member->get_ref<const std::string&>();
        if (id.empty()) return;
        json copy = *request;
        std::lock_guard lock(mutex);
        if (std::find(resolved.begin(), resolved.end(), id) != resolved.end()) return;
        std::erase_if(approvals, [&](const auto& entry) { return entry.first == id; });
        approvals.emplace_back(id, std::move(copy));
    } else if (name == "approval.resolved") {
        auto request_id = event.find("request_id");
        if (request_id == event.end() || !request_id->is_string()) return;
        const auto& id = request_id->get_ref<const std::string&>();
        forget_approval(id);
        std::lock_guard lock(mutex);
        resolved.push_back(id);
        while (resolved.size() > resolved_window) resolved.pop_front();
    } else if (name == "session.connected") {
        json copy = event;
        copy.erase("streaming");
        std::optional<std::string> folder_session;
        auto folder = event.find("folder");
        auto session_id = event.find("session_id");
        if (folder != event.end() && folder->is_string() && !folder->get_ref<const std::string&>().empty() &&
            session_id != event.end() && session_id->is_string()) {
            folder_session = session_id->get<std::string>();
        }
        std::lock_guard lock(mutex);
        session = std::move(copy);
        if (folder_session &&
            std::find(folder_sessions.begin(), folder_sessions.end(), *folder_session) == folder_sessions.end()) {
            folder_sessions.push_back(std::move(*folder_session));
        }
    }
}

void Shared::deliver(json reply) {
    std::uint64_t id = 0;
    if (!reply.is_object() || !reply_id(reply, id)) return;
    std::shared_ptr<Waiter> waiter;
    {
        std::lock_guard lock(mutex);
        auto entry = pending.find(id);
        if (entry == pending.end()) return;
        waiter = entry->second.lock();
        pending.erase(entry);
    }
    if (waiter) waiter->complete(std::move(reply));
}

void Shared::forget_approval(std::string_view id) {
    std::lock_guard lock(mutex);
    std::erase_if(approvals, [&](const auto& entry) { return entry.first == id; });
}

void Shared::disconnect() {
    std::shared_ptr<Outbox> queue;
    std::unordered_map<std::uint64_t, std::weak_ptr<Waiter>> waiting;
    {
        std::lock_guard lock(mutex);
        queue = std::move(writer);
        writer.reset();
        session.reset();
        artifact.reset();
        approvals.clear();
        waiting.swap(pending);
    }
    if (queue) queue->close();
    for (auto& [id, weak] : waiting) {
        if (auto waiter = weak.lock()) waiter->complete(refusal(agent_disconnected));
    }
}

// --- the connection task ------------------------------------------------------------------

bool peer_trusted(std::optional<uid_t> peer, uid_t self) { return peer && (*peer == self || *peer == 0); }

std::optional<uid_t> peer_uid(int socket_descriptor) {
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (::getsockopt(socket_descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
        length != sizeof credentials) {
        return std::nullopt;
    }
    return credentials.uid;
}

namespace {

enum class Connected { No, Untrusted, Yes };

// Connects with a socket that is close-on-exec from the start: programs the app starts
// for the user must not inherit the agent link.
asio::awaitable<Connected> connect(Socket& socket, const std::filesystem::path& path) {
    const std::string& text = path.native();
    if (text.empty() || text.size() > max_socket_path || text.find('\0') != std::string::npos) {
        co_return Connected::No;
    }
    int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0) co_return Connected::No;
    asio::error_code error;
    socket.assign(asio::local::stream_protocol(), descriptor, error);
    if (error) {
        ::close(descriptor);
        co_return Connected::No;
    }
    auto [connect_error] = co_await socket.async_connect(asio::local::stream_protocol::endpoint(text), use_tuple);
    if (connect_error) co_return Connected::No;
    // Anyone can create a socket at a path in a shared runtime or temporary directory;
    // only a peer running as us (or root) may hear our requests and answer them.
    if (!peer_trusted(peer_uid(socket.native_handle()), ::geteuid())) co_return Connected::Untrusted;
    co_return Connected::Yes;
}

asio::awaitable<void> write_half(Socket& socket, std::shared_ptr<Outbox> queue) {
    co_await queue->drain(socket);
}

}  // namespace

std::optional<ChunkBytes> chunk_bytes(json& event, std::size_t min_text) {
    if (!event.is_object() || event.value("event", json()) != "ovra.http.chunk" || event.contains("data")) return std::nullopt;
    auto text = event.find("data_base64");
    if (text == event.end() || !text->is_string() || text->get_ref<const std::string&>().size() < min_text)
        return std::nullopt;
    // A chunk that does not decode goes on as it came, and the page fails its body.
    auto bytes = base64::decode(text->get_ref<const std::string&>());
    if (!bytes) return std::nullopt;
    event.erase(text);
    return ChunkBytes{dump_compact(event), std::move(*bytes)};
}

void handle_line(std::string_view line, Shared& shared, const EventCallback& on_event) {
    // Invalid UTF-8 inside strings is refused like any other malformed line, so such a
    // line is dropped here.
    json value = parse_json(line);
    if (value.is_discarded() || !value.is_object()) return;
    if (value.contains("event")) {
        shared.remember(value);
        if (!on_event) return;
        try {
            on_event(std::move(value), line);
        } catch (...) {
            // The event's text may hold secrets, so only the fact is reported.
            report("an agent event could not be handled");
        }
    } else {
        shared.deliver(std::move(value));
    }
}

namespace {

constexpr std::size_t read_size = 256 * 1024;

asio::awaitable<void> read_half(Socket& socket, Shared& shared, const EventCallback& on_event) {
    std::string buffer;
    std::size_t start = 0;    // where the unhandled part of `buffer` begins
    std::size_t scanned = 0;  // bytes after `start` already searched for a line feed
    std::size_t read_without_waiting = 0;
    for (;;) {
        auto line_end = buffer.find('\n', start + scanned);
        if (line_end != std::string::npos && line_end - start < max_incoming_line) {
            handle_line(std::string_view(buffer).substr(start, line_end - start), shared, on_event);
            start = line_end + 1;
            scanned = 0;
            continue;
        }
        if (line_end != std::string::npos || buffer.size() - start >= max_incoming_line) {
            report("dropped an over-long or partial control line");
            co_return;
        }
        // Handled lines are dropped in one go rather than one by one, so a burst of short
        // events costs no more than copying what is left.
        buffer.erase(0, start);
        start = 0;
        scanned = buffer.size();

        // While the agent streams, the next bytes are usually there already: take them
        // without a trip through the scheduler, and wait only when there are none. Every
        // megabyte the reader goes through the scheduler anyway, so the writer half on the
        // same strand still gets its turn during a long stream.
        // Bytes are read straight into the line buffer, in pieces large enough that a
        // streamed body's line takes a few calls rather than a hundred.
        asio::error_code error;
        std::size_t count = 0;
        const std::size_t kept = buffer.size();
        buffer.resize(kept + read_size);
        auto room = asio::buffer(buffer.data() + kept, read_size);
        if (read_without_waiting < (1u << 20) && socket.available(error) > 0 && !error) {
            count = socket.read_some(room, error);
            read_without_waiting += count;
        } else {
            read_without_waiting = 0;
            std::tie(error, count) = co_await socket.async_read_some(room, use_tuple);
        }
        buffer.resize(kept + (error ? 0 : count));
        if (error) {
            if (error == asio::error::eof && !buffer.empty()) {
                report("dropped an over-long or partial control line");
            }
            co_return;
        }
    }
}

asio::awaitable<void> serve(Socket& socket, std::shared_ptr<Outbox> queue, Shared& shared,
                            const EventCallback& on_event) {
    co_await (read_half(socket, shared, on_event) || write_half(socket, std::move(queue)));
}

void notify(const ConnectionCallback& on_connection, bool connected) {
    if (!on_connection) return;
    try {
        on_connection(connected);
    } catch (...) {
        report("a change of the agent connection could not be handled");
    }
}

// One connection from connect to disconnect. Answers when the connection was
// established, so the caller can tell a long-lived one from a failed attempt.
asio::awaitable<std::optional<Clock::time_point>> connect_once(const std::filesystem::path& path, Shared& shared,
                                                              const EventCallback& on_event,
                                                              const ConnectionCallback& on_connection,
                                                              bool& reported_untrusted) {
    auto executor = co_await asio::this_coro::executor;
    Socket socket(executor);
    auto outcome = co_await connect(socket, path);
    if (outcome == Connected::Untrusted && !reported_untrusted) {
        std::fprintf(stderr, "ovra-desktop: the control socket at %s belongs to another user; not using it\n",
                     path.c_str());
    }
    reported_untrusted = outcome == Connected::Untrusted;
    if (outcome != Connected::Yes) co_return std::nullopt;

    auto connected_at = Clock::now();
    std::string subscription = subscription_line() + "\n";
    auto [write_error, written] = co_await asio::async_write(socket, asio::buffer(subscription), use_tuple);
    if (write_error) co_return connected_at;

    auto queue = std::make_shared<Outbox>(executor, socket.native_handle());
    std::shared_ptr<Outbox> previous;
    {
        std::lock_guard lock(shared.mutex);
        previous = std::exchange(shared.writer, queue);
    }
    if (previous) previous->close();
    // Channels must not outlive the runtime they belong to: when this frame is destroyed
    // with its runtime, the state lets go of the queue too. Closed before the socket is,
    // as senders write to the socket's descriptor directly.
    ScopeExit release_queue([&shared, &queue] {
        {
            std::lock_guard lock(shared.mutex);
            if (shared.writer == queue) shared.writer.reset();
        }
        queue->close();
    });

    std::fprintf(stderr, "ovra-desktop: connected to the agent at %s\n", path.c_str());
    notify(on_connection, true);

    try {
        co_await serve(socket, queue, shared, on_event);
    } catch (...) {
        report("the agent connection failed unexpectedly");
    }
    shared.disconnect();
    report("the agent disconnected");
    notify(on_connection, false);
    co_return connected_at;
}

}  // namespace

asio::awaitable<void> run(std::filesystem::path path, std::shared_ptr<Shared> shared, EventCallback on_event,
                          ConnectionCallback on_connection, Backoff backoff) {
    auto executor = co_await asio::this_coro::executor;
    auto delay = backoff.initial;
    bool reported_untrusted = false;
    for (;;) {
        std::optional<Clock::time_point> connected_at;
        try {
            connected_at = co_await connect_once(path, *shared, on_event, on_connection, reported_untrusted);
        } catch (...) {
            report("the agent connection failed unexpectedly");
        }
        if (connected_at && Clock::now() - *connected_at >= backoff.reset_after) delay = backoff.initial;

        asio::steady_timer timer(executor, delay);
        co_await timer.async_wait(use_tuple);
        delay = std::min(delay * 2, backoff.cap);
    }
}

// --- requests -----------------------------------------------------------------------------

json refusal(std::string_view message) { return json{{"error", message}, {"ok", false}}; }

namespace {

// A request's waiter with its time-out. While the request waits, the timer's handler owns
// the waiter and the pending table only points at it; the reply, the time-out and the
// end of the connection each take the table's entry first, so exactly one completes it.
class TimedWaiter final : public Waiter, public std::enable_shared_from_this<TimedWaiter> {
public:
    TimedWaiter(asio::any_io_executor executor, std::function<void(json)> done)
        : timer_(asio::make_strand(std::move(executor))), done_(std::move(done)) {}

    // Dropped unanswered (its runtime ended): the table lets go of the entry too.
    ~TimedWaiter() override {
        auto shared = shared_.lock();
        if (!shared || finished_) return;
        std::lock_guard lock(shared->mutex);
        auto entry = shared->pending.find(id_);
        if (entry != shared->pending.end() && entry->second.expired()) shared->pending.erase(entry);
    }

    // Starts the time-out; before the request is registered, so that every later use of
    // the timer comes after this one.
    void arm(std::shared_ptr<Shared> shared, std::uint64_t id, std::chrono::milliseconds timeout) {
        shared_ = shared;
        id_ = id;
        timer_.expires_after(timeout);
        timer_.async_wait([self = shared_from_this(), shared = std::move(shared), id](asio::error_code error) {
            if (error) return;  // cancelled: answered meanwhile
            {
                std::lock_guard lock(shared->mutex);
                auto entry = shared->pending.find(id);
                if (entry == shared->pending.end()) return;
                shared->pending.erase(entry);
            }
            self->finish(refusal("The agent did not answer in time."));
        });
    }

    void complete(json reply) override {
        // The timer is touched on its own strand only; the answer does not wait for that.
        asio::post(timer_.get_executor(), [self = shared_from_this()] { self->timer_.cancel(); });
        finish(std::move(reply));
    }

    void finish(json reply) {
        if (finished_.exchange(true)) return;
        auto done = std::move(done_);
        done(std::move(reply));
    }

private:
    asio::steady_timer timer_;
    std::function<void(json)> done_;
    std::atomic<bool> finished_{false};
    std::weak_ptr<Shared> shared_;
    std::uint64_t id_ = 0;
};

// Registers and sends one request; a request that cannot be sent is refused through its
// waiter before this returns.
void start_request(const std::shared_ptr<Shared>& shared, std::string op, json params,
                   std::chrono::milliseconds timeout, const std::shared_ptr<TimedWaiter>& waiter) {
    try {
        if (params.is_null()) params = json::object();
        if (!params.is_object()) return waiter->finish(refusal("The request's params must be an object."));

        std::uint64_t id = shared->next_id.fetch_add(1);
        params["op"] = std::move(op);
        params["id"] = id;
        std::string text = dump_compact(params);
        params = json();  // the text is all that is needed from here on
        if (text.size() > max_request_text) return waiter->finish(refusal("The request is too long for the agent."));

        waiter->arm(shared, id, timeout);
        bool queued = false;
        {
            // Registering the waiter and queueing its line happen together, so a
            // concurrent disconnect either finds the waiter or has already closed the queue.
            std::lock_guard lock(shared->mutex);
            if (shared->writer) {
                shared->pending.emplace(id, waiter);
                queued = shared->writer->send(std::move(text));
                if (!queued) shared->pending.erase(id);
            }
        }
        if (!queued) waiter->complete(refusal(not_connected));
    } catch (...) {
        // Only resource exhaustion gets here; the request counts as never answered.
        waiter->complete(refusal("The agent did not answer in time."));
    }
}

// Not a coroutine, so the handler-taking function below is an ordinary argument (GCC 12
// destroys prvalue arguments of coroutines twice). The task resumes through a post on its
// own executor, never inside the sending call or on the reader's stack.
auto await_reply(std::shared_ptr<Shared> shared, std::string op, json params, std::chrono::milliseconds timeout) {
    return asio::async_initiate<const asio::use_awaitable_t<>, void(json)>(
        [](auto handler, std::shared_ptr<Shared> shared, std::string op, json params, std::chrono::milliseconds timeout) {
            auto executor = asio::get_associated_executor(handler);
            auto resume = std::make_shared<decltype(handler)>(std::move(handler));
            auto waiter = std::make_shared<TimedWaiter>(executor, [executor, resume](json reply) {
                asio::post(executor, [resume, reply = std::move(reply)]() mutable { std::move(*resume)(std::move(reply)); });
            });
            start_request(shared, std::move(op), std::move(params), timeout, waiter);
        },
        asio::use_awaitable, std::move(shared), std::move(op), std::move(params), timeout);
}

}  // namespace

asio::awaitable<json> call(std::shared_ptr<Shared> shared, std::string op, json params,
                           std::chrono::milliseconds timeout) {
    co_return co_await await_reply(std::move(shared), std::move(op), std::move(params), timeout);
}

void request(std::shared_ptr<Shared> shared, asio::any_io_executor executor, std::string op, json params,
             std::chrono::milliseconds timeout, std::function<void(json)> done) {
    auto waiter = std::make_shared<TimedWaiter>(std::move(executor), std::move(done));
    start_request(shared, std::move(op), std::move(params), timeout, waiter);
}

// --- the outgoing queue ---------------------------------------------------------------------

Outbox::Outbox(asio::any_io_executor executor, int descriptor) : descriptor_(descriptor), bell_(std::move(executor), 1) {}

bool Outbox::send(std::string line) {
    line.push_back('\n');
    std::lock_guard lock(mutex_);
    if (closed_) return false;
    if (lines_.empty()) {
        // Nothing is ahead of this line: give it to the socket right here, which spares
        // a small request the writer's wake-up. Whatever the socket does not take goes
        // to the writer, which also sees any error.
        ssize_t sent = ::send(descriptor_, line.data(), line.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent == static_cast<ssize_t>(line.size())) return true;
        written_ = sent > 0 ? static_cast<std::size_t>(sent) : 0;
        lines_.push_back(std::move(line));
        bell_.try_send(asio::error_code{}, true);
        return true;
    }
    // The writer has lines in hand and looks again before it waits.
    lines_.push_back(std::move(line));
    return true;
}

void Outbox::close() {
    {
        std::lock_guard lock(mutex_);
        closed_ = true;
    }
    bell_.close();
}

asio::awaitable<void> Outbox::drain(Socket& socket) {
    for (;;) {
        const char* data = nullptr;
        std::size_t size = 0;
        {
            // Only the writer removes lines, and a deque keeps its elements in place as
            // lines are added, so the first line stays valid while it is written.
            std::lock_guard lock(mutex_);
            if (closed_) co_return;
            if (!lines_.empty()) {
                data = lines_.front().data() + written_;
                size = lines_.front().size() - written_;
            }
        }
        if (size == 0) {
            auto [error, rung] = co_await bell_.async_receive(use_tuple);
            if (error) co_return;
            continue;
        }
        auto [error, written] = co_await asio::async_write(socket, asio::buffer(data, size), use_tuple);
        if (error) co_return;
        std::lock_guard lock(mutex_);
        lines_.pop_front();
        written_ = 0;
    }
}

asio::awaitable<json> EdgeClient::call(std::string op, json params, std::chrono::milliseconds timeout) {
    auto shared = shared_;
    co_return co_await edge::call(std::move(shared), std::move(op), std::move(params), timeout);
}

void EdgeClient::request(std::string op, json params, std::chrono::milliseconds timeout,
                         std::function<void(json)> done) {
    edge::request(shared_, executor_, std::move(op), std::move(params), timeout, std::move(done));
}

std::shared_ptr<EdgeClient> EdgeClient::start(asio::any_io_executor executor, std::filesystem::path control,
                                              EventCallback on_event, ConnectionCallback on_connection,
                                              Backoff backoff) {
    auto shared = std::make_shared<Shared>();
    auto client = std::make_shared<EdgeClient>(shared, executor);
    spawn_detached(asio::make_strand(executor),
                   run(std::move(control), shared, std::move(on_event), std::move(on_connection), backoff));
    return client;
}

bool EdgeClient::is_connected() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->writer != nullptr;
}

std::optional<json> EdgeClient::session() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->session;
}

Artifact EdgeClient::artifact() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->artifact;
}

std::vector<json> EdgeClient::approvals() const {
    std::lock_guard lock(shared_->mutex);
    std::vector<json> requests;
    requests.reserve(shared_->approvals.size());
    for (const auto& [id, request] : shared_->approvals) requests.push_back(request);
    return requests;
}

std::optional<json> EdgeClient::approval(std::string_view id) const {
    std::lock_guard lock(shared_->mutex);
    for (const auto& [open_id, request] : shared_->approvals) {
        if (open_id == id) return request;
    }
    return std::nullopt;
}

std::vector<std::string> EdgeClient::folder_sessions() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->folder_sessions;
}

// --- the edge_call gate ------------------------------------------------------------------

bool allowed(std::string_view op) {
    return std::find(allowed_operations.begin(), allowed_operations.end(), op) != allowed_operations.end();
}

std::chrono::seconds timeout_for(std::string_view op) {
    using std::chrono::seconds;
    if (op == "conversation.list") return seconds(40);
    if (op == "conversation.open" || op == "mcp.add") return seconds(100);
    if (op == "ovra.http") return seconds(310);
    if (op == "mcp.install") return seconds(320);
    return seconds(30);
}

bool narrows(std::string_view op, const json& params) {
    auto member = [&](const char* name) -> const json* {
        if (!params.is_object()) return nullptr;
        auto found = params.find(name);
        return found == params.end() ? nullptr : &*found;
    };
    if (op == "mcp.found") return member("with_commands") == nullptr;
    if (op == "ovra.http") return member("confirmed") == nullptr;
    if (op == "voice.mode") {
        auto mode = member("mode");
        return mode != nullptr && mode->is_string() && mode->get_ref<const std::string&>() == "ptt";
    }
    if (op == "voice.mute") {
        auto muted = member("muted");
        return muted != nullptr && muted->is_boolean() && muted->get<bool>();
    }
    return true;
}

asio::awaitable<json> edge_call(EdgeClient& client, std::string op, json params) {
    if (!allowed(op) || !narrows(op, params)) co_return refusal("Not available in the app.");
    auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(timeout_for(op));
    co_return co_await client.call(std::move(op), std::move(params), timeout);
}

void edge_call(EdgeClient& client, std::string op, json params, std::function<void(json)> done) {
    if (!allowed(op) || !narrows(op, params)) return done(refusal("Not available in the app."));
    auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(timeout_for(op));
    client.request(std::move(op), std::move(params), timeout, std::move(done));
}

}  // namespace edge
