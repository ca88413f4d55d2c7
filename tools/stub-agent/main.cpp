// The stand-in edge agent: listens on the control socket the desktop program computes
// for a state directory, answers every request with exactly one reply carrying its
// "id", and pushes events. A second socket (--control) lets a test script it: answer an
// operation with a given object after a delay (or never), push lines or raw bytes, drop
// connections, and wait until given lines have arrived. Single-threaded: everything
// runs on one io_context.
#include "app/edge.hpp"
#include "base/base64.hpp"
#include "bridge_ops.hpp"
#include "stand_in_server.hpp"
#include "consent_ops.hpp"
#include "handlers.hpp"
#include "websocket.hpp"

#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <openssl/evp.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace stub_agent {
namespace {

using asio::experimental::as_tuple;
using namespace asio::experimental::awaitable_operators;
using Socket = asio::local::stream_protocol::socket;
using Acceptor = asio::local::stream_protocol::acceptor;
using std::chrono::milliseconds;
// Calls made with this hand back their error as a value instead of throwing. The loops below rely
// on that, since cancelling a timer is how they are woken.
constexpr auto use_tuple = as_tuple(asio::use_awaitable);

// Longer than anything the desktop program may send, so an over-long request shows up
// in the recording instead of being cut.
constexpr std::size_t max_line = 64u << 20;

struct Options {
    std::optional<std::filesystem::path> state_dir;
    std::optional<std::filesystem::path> control;
    std::optional<std::filesystem::path> record;
    std::optional<std::string> upstream;
    bool demo = false;
    bool signed_out = false;
    bool exit_on_stdin_close = false;
};

void usage() {
    std::fputs(
        "usage: stub-agent [--state-dir DIR] [--demo] [--signed-out] [--control PATH] [--record FILE] [--upstream http://HOST:PORT] [--exit-on-stdin-close]\n",
        stderr);
}

std::optional<Options> parse_options(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        std::string_view argument = argv[i];
        // Moves the loop's own `i` on to the value, so the next turn starts after it: in
        // `--control c --demo`, `i` goes from 1 to 2 here and the loop continues at 3 with
        // `--demo`.
        auto value = [&]() -> std::optional<std::filesystem::path> {
            if (i + 1 >= argc) return std::nullopt;
            return std::filesystem::path(argv[++i]);
        };
        if (argument == "--demo") {
            options.demo = true;
        } else if (argument == "--signed-out") {
            options.signed_out = true;
        } else if (argument == "--exit-on-stdin-close") {
            options.exit_on_stdin_close = true;
        } else if (argument == "--state-dir") {
            if (!(options.state_dir = value())) return std::nullopt;
        } else if (argument == "--control") {
            if (!(options.control = value())) return std::nullopt;
        } else if (argument == "--upstream") {
            if (i + 1 >= argc) return std::nullopt;
            options.upstream = argv[++i];
        } else if (argument == "--record") {
            if (!(options.record = value())) return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    return options;
}

void close_on_exec(int descriptor) { ::fcntl(descriptor, F_SETFD, FD_CLOEXEC); }


json failure(std::string message) { return {{"ok", false}, {"error", std::move(message)}}; }

// A socket file in our way is stale (an earlier run that did not clean up); anything
// else at that path is not ours to remove.
bool clear_stale_socket(const std::filesystem::path& path) {
    struct stat status {};
    // `lstat` does not follow a symbolic link, so a link at this path counts as something other
    // than a socket and is left alone. A path that does not exist is fine; other errors are a
    // refusal.
    if (::lstat(path.c_str(), &status) != 0) return errno == ENOENT;
    if (!S_ISSOCK(status.st_mode)) return false;
    return ::unlink(path.c_str()) == 0;
}

std::optional<Acceptor> listen_at(asio::io_context& io, const std::filesystem::path& path) {
    std::error_code directory_error;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), directory_error);
    if (!clear_stale_socket(path)) return std::nullopt;
    asio::error_code error;
    Acceptor acceptor(io);
    acceptor.open(asio::local::stream_protocol(), error);
    if (error) return std::nullopt;
    close_on_exec(acceptor.native_handle());
    // Binding creates the socket file, which is why the path had to be cleared first: `bind`
    // refuses a path that exists, even one nobody listens on.
    acceptor.bind(asio::local::stream_protocol::endpoint(path.native()), error);
    if (error) return std::nullopt;
    acceptor.listen(asio::socket_base::max_listen_connections, error);
    if (error) return std::nullopt;
    return acceptor;
}

// One agent connection: a reader on the agent side and a queue of outgoing bytes.
class Connection : public Peer, public std::enable_shared_from_this<Connection> {
public:
    // `wake_` takes its executor from the member `socket_`, which must therefore be declared
    // before it. The timer's expiry is out of reach, so a wait on it ends only by cancellation.
    explicit Connection(Socket socket)
        : socket_(std::move(socket)), wake_(socket_.get_executor(), std::chrono::steady_clock::time_point::max()) {}

    void send(const json& line) override { send_raw(dump_compact(line) + "\n"); }
    void send_text(std::string line) override {
        line.push_back('\n');
        send_raw(std::move(line));
    }
    asio::any_io_executor executor() override { return socket_.get_executor(); }

    // Queues the bytes as they are, with no newline added, and returns at once. `write_loop` is
    // the only writer, so messages go out whole and in the order they were queued.
    void send_raw(std::string bytes) {
        if (closed_) return;
        outbox_.push_back(std::move(bytes));
        wake_.cancel();
    }

    // Drops whatever is still queued. Closing the socket ends the pending read with an error, and
    // `read_loop` then takes the connection off the agent's list; cancelling the timer lets an
    // idle `write_loop` see `closed_` and finish.
    void close() {
        if (closed_) return;
        closed_ = true;
        asio::error_code ignored;
        socket_.shutdown(asio::socket_base::shutdown_both, ignored);
        socket_.close(ignored);
        wake_.cancel();
    }

    bool closed() const { return closed_; }
    Socket& socket() { return socket_; }

    asio::awaitable<void> write_loop() {
        auto self = shared_from_this();
        while (!closed_) {
            // Nothing can be queued between this test and the wait, since no suspension lies
            // between them. A cancel that comes during a write finds no wait to end, but the loop
            // tests the queue again before sleeping.
            if (outbox_.empty()) {
                co_await wake_.async_wait(use_tuple);
                continue;
            }
            // The buffer refers to the string in the queue, so that string stays at the front
            // until it is fully written. Adding to the back of a deque leaves references to its
            // elements valid.
            auto [error, written] = co_await asio::async_write(socket_, asio::buffer(outbox_.front()), use_tuple);
            if (error) {
                close();
                co_return;
            }
            outbox_.pop_front();
        }
    }

private:
    Socket socket_;
    asio::steady_timer wake_;
    std::deque<std::string> outbox_;
    bool closed_ = false;
};

struct Rule {
    std::string op;
    std::optional<json> reply;  // absent: never answer
    milliseconds delay{0};
    int times = 0;  // 0: until replaced; otherwise used up after that many requests
    std::vector<json> events;
};

// Holds the state shared by agent connections and control sessions. No locks are needed because
// its coroutines all run on `io_`. Code that changes something `condition_met` looks at must call
// `notify` afterwards, or a waiting script sleeps on until its timeout.
class Agent {
public:
    Agent(asio::io_context& io, Options options, std::filesystem::path socket_path)
        : io_(io), options_(std::move(options)), socket_path_(std::move(socket_path)),
          changed_(io, std::chrono::steady_clock::time_point::max()) {}

    bool open_record() {
        if (!options_.record) return true;
        record_ = std::fopen(options_.record->c_str(), "ae");
        return record_ != nullptr;
    }

    bool listen() {
        if (acceptor_) return true;
        acceptor_ = listen_at(io_, socket_path_);
        if (!acceptor_) return false;
        asio::co_spawn(io_, accept_loop(), asio::detached);
        return true;
    }

    // Stops new connections only; those already accepted stay open. The pending accept ends with
    // `operation_aborted`, which ends `accept_loop`. Closing a local socket leaves its file
    // behind, hence the unlink.
    void stop_listening() {
        if (!acceptor_) return;
        asio::error_code ignored;
        acceptor_->close(ignored);
        acceptor_.reset();
        ::unlink(socket_path_.c_str());
    }

    bool listen_control() {
        if (!options_.control) return true;
        auto acceptor = listen_at(io_, *options_.control);
        if (!acceptor) return false;
        // The acceptor moves into the coroutine rather than a member, so "stop_listening" does not
        // touch it and the script can still send "listen".
        asio::co_spawn(io_, control_accept_loop(std::move(*acceptor)), asio::detached);
        return true;
    }

    void cleanup() {
        stop_listening();
        if (options_.control) ::unlink(options_.control->c_str());
        if (record_) std::fclose(record_);
        record_ = nullptr;
    }

    const std::filesystem::path& socket_path() const { return socket_path_; }

private:
    asio::awaitable<void> accept_loop() {
        for (;;) {
            if (!acceptor_) co_return;
            auto [error, socket] = co_await acceptor_->async_accept(use_tuple);
            if (error) {
                if (error == asio::error::operation_aborted || !acceptor_) co_return;
                continue;
            }
            close_on_exec(socket.native_handle());
            auto connection = std::make_shared<Connection>(std::move(socket));
            // Listed and counted before the notification, so a script woken by it finds the
            // connection already reachable by "send".
            connections_.push_back(connection);
            ++connections_total_;
            notify();
            asio::co_spawn(io_, connection->write_loop(), asio::detached);
            asio::co_spawn(io_, read_loop(connection), asio::detached);
        }
    }

    // Leaves its loop when the peer hangs up or a line outgrows `max_line`; a last piece without a
    // newline is discarded.
    asio::awaitable<void> read_loop(std::shared_ptr<Connection> connection) {
        std::string buffer;
        for (;;) {
            auto [error, length] = co_await asio::async_read_until(
                connection->socket(), asio::dynamic_buffer(buffer, max_line), '\n', use_tuple);
            if (error) break;
            // `length` includes the newline, and one read may bring more than one line. With
            // `ab\ncd` in the buffer, `length` is 3, the line is `ab`, and `cd` stays as the start
            // of the next one.
            std::string line = buffer.substr(0, length - 1);
            buffer.erase(0, length);
            received(line, connection);
        }
        // Closing first lets the write loop finish. The counter changes before `notify`, because a
        // woken "wait" must find the new value.
        connection->close();
        std::erase(connections_, connection);
        ++disconnections_;
        notify();
    }

    void received(const std::string& line, const std::shared_ptr<Connection>& connection) {
        // Recording comes before parsing, so lines that are not valid requests are kept too. The
        // flush lets another process read the file while this one runs.
        if (record_) {
            std::fwrite(line.data(), 1, line.size(), record_);
            std::fputc('\n', record_);
            std::fflush(record_);
        }
        lines_.push_back(line);
        json request = parse_json(line);
        std::string op;
        if (request.is_object() && request.contains("op") && request["op"].is_string()) op = request["op"];
        ++op_counts_[op];
        notify();
        if (op.empty()) return;
        // A subscription returns here before scripted rules or handlers are looked at, and gets no
        // reply, only the events in demo mode.
        if (op == "subscribe") {
            if (options_.demo) {
                for (const auto& event : welcome_events()) connection->send(event);
            }
            return;
        }
        // Without an "id" there is nothing to match a reply to, so none is sent and no scripted
        // rule is used up.
        if (!request.contains("id")) return;
        respond(request, op, connection);
    }

    // Limited rules come first, oldest first, then standing ones, newest first, so a later
    // standing rule for the same operation hides an earlier one.
    std::optional<Rule> take_rule(const std::string& op) {
        for (auto it = once_rules_.begin(); it != once_rules_.end(); ++it) {
            if (it->op != op) continue;
            // A copy, because the erase below destroys the entry. With `times` 2 the first request
            // lowers it to 1 and keeps the rule; the second lowers it to 0 and removes it.
            Rule rule = *it;
            if (--it->times <= 0) once_rules_.erase(it);
            return rule;
        }
        for (auto it = standing_rules_.rbegin(); it != standing_rules_.rend(); ++it) {
            if (it->op == op) return *it;
        }
        return std::nullopt;
    }

    // A scripted rule is taken before the built-in handler for the same operation. A rule without
    // a reply still sends its events, and the handler is not asked then either.
    void respond(const json& request, const std::string& op, const std::shared_ptr<Connection>& connection) {
        if (auto rule = take_rule(op)) {
            for (const auto& event : rule->events) connection->send(event);
            if (!rule->reply) return;
            json reply = answer(request, *rule->reply);
            if (rule->delay.count() == 0) {
                connection->send(reply);
            } else {
                // Waiting in a coroutine of its own leaves the read loop free, so later requests
                // may be answered before this one.
                asio::co_spawn(io_, send_later(connection, std::move(reply), rule->delay), asio::detached);
            }
            return;
        }
        const auto& table = handlers();
        if (auto handler = table.find(op); handler != table.end()) {
            std::shared_ptr<Peer> peer = connection;
            if (auto reply = handler->second(request, peer)) connection->send(answer(request, std::move(*reply)));
            return;
        }
        connection->send(answer(request, unknown_operation(op)));
    }

    asio::awaitable<void> send_later(std::shared_ptr<Connection> connection, json reply, milliseconds delay) {
        asio::steady_timer timer(io_, delay);
        co_await timer.async_wait(use_tuple);
        connection->send(reply);
    }

    // Wakes every waiting "wait" command so it checks its condition again.
    void notify() { changed_.cancel(); }

    // --- the control channel ---------------------------------------------------------

    asio::awaitable<void> control_accept_loop(Acceptor acceptor) {
        for (;;) {
            auto [error, socket] = co_await acceptor.async_accept(use_tuple);
            if (error) co_return;
            close_on_exec(socket.native_handle());
            asio::co_spawn(io_, control_session(std::move(socket)), asio::detached);
        }
    }

    // Runs one command at a time: a "wait" holds up later commands on the same connection, while
    // other control connections carry on.
    asio::awaitable<void> control_session(Socket socket) {
        std::string buffer;
        for (;;) {
            auto [error, length] =
                co_await asio::async_read_until(socket, asio::dynamic_buffer(buffer, max_line), '\n', use_tuple);
            if (error) co_return;
            // With exceptions off, bad JSON gives a discarded value, which is not an object, so
            // `execute` answers it with a failure. The view points into `buffer`, so the erase has
            // to follow the parse.
            json command = json::parse(std::string_view(buffer).substr(0, length - 1), nullptr, false);
            buffer.erase(0, length);
            bool exit_after = command.is_object() && command.value("cmd", "") == "exit";
            json result;
            // A field of the wrong type, such as a string in "times", makes the JSON library
            // throw. That becomes a failed reply and the session goes on.
            try {
                result = co_await execute(command);
            } catch (const std::exception& e) {
                result = failure(std::string("the command failed: ") + e.what());
            }
            std::string reply = dump_compact(result) + "\n";
            auto [write_error, written] = co_await asio::async_write(socket, asio::buffer(reply), use_tuple);
            // Stopping only after the write lets the script learn that "exit" was accepted. The
            // test comes before `write_error`, so the command takes effect even if the script has
            // already hung up.
            if (exit_after) {
                io_.stop();
                co_return;
            }
            if (write_error) co_return;
        }
    }

    // Counts the connections the bytes were queued for, which says nothing about their arrival.
    std::size_t send_to_all(const std::string& bytes) {
        std::size_t count = 0;
        for (const auto& connection : connections_) {
            if (connection->closed()) continue;
            connection->send_raw(bytes);
            ++count;
        }
        return count;
    }

    // Gives nothing unless "op" is a string and, without "never", "reply" is an object. With
    // "never", a "reply" is ignored.
    static std::optional<Rule> parse_rule(const json& command) {
        auto op = command.find("op");
        if (op == command.end() || !op->is_string()) return std::nullopt;
        Rule rule;
        rule.op = op->get<std::string>();
        bool never = command.value("never", false);
        if (!never) {
            auto reply = command.find("reply");
            if (reply == command.end() || !reply->is_object()) return std::nullopt;
            rule.reply = *reply;
        }
        rule.delay = milliseconds(command.value("delay_ms", 0));
        rule.times = command.value("times", 0);
        if (auto events = command.find("events"); events != command.end() && events->is_array()) {
            for (const auto& event : *events) rule.events.push_back(event);
        }
        return rule;
    }

    // Looks at the first of these keys that is present and ignores the rest; with none of them the
    // condition holds at once. The counts run from the start of the process, so a script waiting
    // for one more line must ask for the old total plus one.
    bool condition_met(const json& command) const {
        if (command.contains("lines")) return lines_.size() >= command["lines"].get<std::size_t>();
        if (command.contains("connections")) return connections_total_ >= command["connections"].get<std::size_t>();
        if (command.contains("disconnections")) {
            return disconnections_ >= command["disconnections"].get<std::size_t>();
        }
        if (command.contains("op")) {
            auto found = op_counts_.find(command["op"].get<std::string>());
            return found != op_counts_.end() && found->second >= command.value("count", std::size_t{1});
        }
        return true;
    }

    asio::awaitable<json> wait(const json& command) {
        asio::steady_timer deadline(io_, milliseconds(command.value("timeout_ms", 10000)));
        for (;;) {
            // Tested before the first wait, since what the script waits for may already have
            // happened and would bring no further notification.
            if (condition_met(command)) co_return json{{"ok", true}};
            // Whichever ends first cancels the other. The cancelled `changed_` counts as finished
            // because its error comes as a value; thrown, it would count as a failure and `||`
            // would go on waiting for the deadline.
            auto outcome = co_await (changed_.async_wait(use_tuple) || deadline.async_wait(use_tuple));
            if (outcome.index() == 1) {
                if (condition_met(command)) co_return json{{"ok", true}};
                co_return failure("timed out");
            }
        }
    }

    asio::awaitable<json> execute(const json& command) {
        if (!command.is_object() || !command.contains("cmd") || !command["cmd"].is_string()) {
            co_return failure("a command is an object with \"cmd\"");
        }
        const std::string name = command["cmd"];
        if (name == "ping" || name == "exit") co_return json{{"ok", true}};
        if (name == "reply") {
            // A positive "times" makes a limited rule; 0 or less makes a standing one.
            auto rule = parse_rule(command);
            if (!rule) co_return failure("reply needs \"op\" and a \"reply\" object, or \"never\": true");
            (rule->times > 0 ? once_rules_ : standing_rules_).push_back(std::move(*rule));
            co_return json{{"ok", true}};
        }
        if (name == "clear_rules") {
            once_rules_.clear();
            standing_rules_.clear();
            co_return json{{"ok", true}};
        }
        if (name == "send") {
            if (!command.contains("line")) co_return failure("send needs \"line\"");
            co_return json{{"ok", true}, {"sent", send_to_all(dump_compact(command["line"]) + "\n")}};
        }
        if (name == "raw") {
            // The bytes are "text", then the decoded "base64", then "fill" repeated "count" times,
            // then "suffix", with no newline added. With text `[`, fill `1,`, count 3 and suffix
            // `1]`, the agent connections get `[1,1,1,1]`.
            std::string bytes = command.value("text", "");
            if (auto encoded = command.find("base64"); encoded != command.end() && encoded->is_string()) {
                auto decoded = base64::decode(encoded->get<std::string>());
                if (!decoded) co_return failure("raw: \"base64\" is not valid base64");
                bytes += *decoded;
            }
            std::string fill = command.value("fill", "");
            std::size_t count = command.value("count", std::size_t{0});
            if (!fill.empty()) {
                bytes.reserve(bytes.size() + fill.size() * count);
                for (std::size_t i = 0; i < count; ++i) bytes += fill;
            }
            bytes += command.value("suffix", "");
            co_return json{{"ok", true}, {"sent", send_to_all(bytes)}};
        }
        if (name == "drop") {
            std::size_t dropped = 0;
            for (const auto& connection : connections_) {
                if (!connection->closed()) ++dropped;
                // Closing does not remove the entry here; the read loop does that later, so the
                // list does not change under this iteration.
                connection->close();
            }
            co_return json{{"ok", true}, {"dropped", dropped}};
        }
        if (name == "stop_listening") {
            stop_listening();
            co_return json{{"ok", true}};
        }
        if (name == "listen") {
            if (!listen()) co_return failure("could not listen on the control socket path");
            co_return json{{"ok", true}};
        }
        if (name == "wait") co_return co_await wait(command);
        if (name == "recorded") co_return json{{"ok", true}, {"lines", lines_}};
        if (name == "stats") {
            // Accepting and ending each change two of these numbers in one step, so the total is
            // the open ones plus the disconnections: after three connections and one hang-up, 3 =
            // 2 + 1.
            co_return json{{"ok", true},
                           {"connections_open", connections_.size()},
                           {"connections_total", connections_total_},
                           {"disconnections", disconnections_},
                           {"lines", lines_.size()},
                           {"socket", socket_path_.native()}};
        }
        co_return failure("unknown command \"" + name + "\"");
    }

    asio::io_context& io_;
    Options options_;
    std::filesystem::path socket_path_;
    std::optional<Acceptor> acceptor_;
    std::vector<std::shared_ptr<Connection>> connections_;
    std::vector<std::string> lines_;
    std::map<std::string, std::size_t> op_counts_;
    std::size_t connections_total_ = 0;
    std::size_t disconnections_ = 0;
    std::vector<Rule> once_rules_;
    std::vector<Rule> standing_rules_;
    std::FILE* record_ = nullptr;
    asio::steady_timer changed_;
};

}  // namespace
}  // namespace stub_agent

int main(int argc, char** argv) {
    using namespace stub_agent;
    auto options = parse_options(argc, argv);
    if (!options) {
        usage();
        return 2;
    }
    // Writing to a pipe whose reader has gone then fails with an error instead of ending the
    // process.
    std::signal(SIGPIPE, SIG_IGN);
    // A streamed body is a line of most of a megabyte every millisecond or two: freed
    // lines are kept for the next ones rather than handed back to the system and faulted
    // in again page by page.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 128 << 20);

    auto state = options->state_dir ? *options->state_dir : edge::state_dir();
    auto socket_path = edge::control_path(state);
    if (options->signed_out) consent::start_signed_out(state);

    asio::io_context io(1);
    // Bridged calls go to the given server; in demo mode without one, to the stand-in server.
    if (options->upstream) {
        auto upstream = bridge::parse_upstream(*options->upstream);
        if (!upstream) {
            std::fprintf(stderr, "stub-agent: --upstream wants http://HOST:PORT, not %s\n", options->upstream->c_str());
            return 2;
        }
        bridge::set_upstream(*upstream);
    } else if (options->demo) {
        if (auto port = demo::start_stand_in_server()) {
            bridge::set_upstream({"127.0.0.1", *port});
            std::fprintf(stderr, "stub-agent: stand-in server on http://127.0.0.1:%u\n", static_cast<unsigned>(*port));
        }
    }
    Agent agent(io, *options, socket_path);
    if (!agent.open_record()) {
        std::fprintf(stderr, "stub-agent: cannot open the record file %s\n", options->record->c_str());
        return 1;
    }
    if (!agent.listen()) {
        std::fprintf(stderr, "stub-agent: cannot listen on %s\n", socket_path.c_str());
        return 1;
    }
    // The control socket comes last: once it accepts, the agent socket is ready too.
    if (!agent.listen_control()) {
        std::fprintf(stderr, "stub-agent: cannot listen on the control channel %s\n", options->control->c_str());
        agent.cleanup();
        return 1;
    }

    asio::signal_set signals(io, SIGINT, SIGTERM);
    // Asio runs this on the loop, not inside the signal handler itself, so it only has to stop the
    // loop; the cleanup follows `run`.
    signals.async_wait([&](const asio::error_code&, int) { io.stop(); });

    if (options->exit_on_stdin_close) {
        // Blocking reads on a thread of their own, so standard input keeps its flags for
        // whoever else shares it.
        std::thread([&io] {
            char bytes[256];
            for (;;) {
                auto count = ::read(STDIN_FILENO, bytes, sizeof bytes);
                // Input is read and thrown away. Zero means end of file, and errors other than an
                // interrupted read are treated the same way.
                if (count > 0 || (count < 0 && errno == EINTR)) continue;
                break;
            }
            asio::post(io, [&io] { io.stop(); });
        }).detach();
    }

    std::fprintf(stderr, "stub-agent: listening on %s\n", socket_path.c_str());
    io.run();
    // `_Exit` runs no destructors and flushes no streams, so the socket files, the record and
    // buffered output are dealt with by hand first.
    agent.cleanup();
    std::fflush(nullptr);
    // The stdin thread may still be blocked in read; leave without unwinding it.
    std::_Exit(0);
}
