/*
 * Records a voiceprint, starts or restarts the agent service, and brings a terminal window to the
 * front, each as a coroutine that answers with JSON. Service control and window focusing block, so
 * they run on the thread pool while the coroutine waits. The agent's status reply serves two of
 * them: a restart reads the running work from it, and a focus request checks its pid against the
 * listed terminals. Focusing then asks Hyprland for its windows, walks up the process tree through
 * /proc until a window's owner turns up, and sends a second command to focus it.
 */
#include "host/voice_terminal_service.hpp"

#include <fstream>
#include <sstream>

#include "host/members.hpp"
#include "host/host_text.hpp"
#include "base/runtime.hpp"
#include "base/spawn.hpp"

namespace host {

namespace {

constexpr std::string_view NO_NAME = "Say whose voice it is.";
constexpr std::string_view NAME_TOO_LONG = "That name is too long.";
constexpr std::string_view ENROLLING = "An enrolment is already running.";
constexpr std::string_view ONLY_START = "Only start or restart.";
constexpr std::string_view RESTART_WAITS = "The agent is busy; the restart waits.";
constexpr std::string_view NOT_STARTED = "The agent could not be started.";
constexpr std::string_view TERMINAL_GONE = "That terminal isn't open any more.";
constexpr std::string_view NO_WINDOW = "Its window couldn't be found.";

// The reply comes back unchecked and may be a refusal, so callers test its shape before reading
// members.
asio::awaitable<json> agent_status(edge::EdgeClient& client) {
    std::string op = "status";
    json params = json::object();
    auto timeout = members::millis(STATUS_TIMEOUT);
    json reply = co_await client.call(std::move(op), std::move(params), timeout);
    co_return reply;
}

// A JSON integer that is a valid unsigned 32-bit process id; larger values are never cut
// down to one.
std::optional<std::uint32_t> pid_value(const json& object, const char* name) {
    if (!object.is_object()) return std::nullopt;
    auto found = object.find(name);
    if (found == object.end() || !found->is_number_integer()) return std::nullopt;
    // The JSON library keeps signed and unsigned integers apart, so each is range-checked in its
    // own type before the cast. Cut to 32 bits, 4294967297 would become pid 1; here it gives
    // nothing.
    if (found->is_number_unsigned()) {
        const auto value = found->get<std::uint64_t>();
        if (value > UINT32_MAX) return std::nullopt;
        return static_cast<std::uint32_t>(value);
    }
    const auto value = found->get<std::int64_t>();
    if (value < 0 || value > static_cast<std::int64_t>(UINT32_MAX)) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

// The address ends up between quotes in focus_terminal's dispatch text. Allowing only hex digits
// after "0x" keeps out a quote or brace that would end that text early.
bool window_address(const std::string& address) {
    if (address.size() < 2 || address.compare(0, 2, "0x") != 0) return false;
    for (std::size_t i = 2; i < address.size(); ++i) {
        const char c = address[i];
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

}  // namespace

asio::awaitable<json> voice_enroll(edge::EdgeClient& client, Dialogs& dialogs, std::string name) {
    std::string trimmed = trim_white_space(name);
    // Tested after trimming, so a name of spaces alone counts as empty and outer spaces do not
    // count towards the limit.
    if (trimmed.empty()) co_return refused(NO_NAME);
    if (characters(trimmed) > MOST_NAME_CHARACTERS) co_return refused(NAME_TOO_LONG);
    // Held through the recording too: one microphone, one enrolment.
    std::optional<OneAtATime> guard = take(ANSWERING, "voice_enroll");
    if (!guard) co_return refused(ENROLLING);

    std::string title = "Teach Ovra your voice?";
    std::string message = "Record your voice now, as " + flat(trimmed) +
                          "?\n\nThe microphone listens while you read five short lines aloud, and Ovra keeps a "
                          "voiceprint under that name.";
    std::string ok_label = "Record";
    const bool yes = co_await confirm_with(dialogs, std::move(title), std::move(message), std::move(ok_label));
    if (!yes) co_return cancelled();

    std::string op = "voice.enroll";
    // The move empties `trimmed`, so the question text above has to be built first.
    json params{{"name", std::move(trimmed)}};
    auto timeout = members::millis(ENROL_TIMEOUT);
    json reply = co_await client.call(std::move(op), std::move(params), timeout);
    co_return reply;
}

asio::awaitable<json> agent_service(edge::EdgeClient& client, asio::thread_pool& pool, ServiceControl service,
                                    std::string action, bool interrupt) {
    if (action != "start" && action != "restart") co_return refused(ONLY_START);
    const bool restart = action == "restart";
    // Read once, so the busy check and the service function work from the same answer even if the
    // connection changes in between.
    const bool connected = client.is_connected();
    if (restart && !interrupt && connected) {
        json status = co_await agent_status(client);
        json busy = json::array();
        // An agent that refuses to give its status counts as busy with "unknown", so the restart
        // waits unless `interrupt` is set. A reply that is no refusal and has no "busy" array
        // counts as idle.
        if (members::refused_reply(status)) {
            busy.push_back("unknown");
        } else if (status.is_object() && status.contains("busy") && status["busy"].is_array()) {
            busy = status["busy"];
        }
        // The work is passed back with the refusal: a status with busy ["build"] gives that same
        // list beside the error and "ok" false.
        if (!busy.empty()) co_return json{{"busy", std::move(busy)}, {"error", RESTART_WAITS}, {"ok", false}};
    }
    std::optional<std::string> failure;
    try {
        // The lambda owns the service function, as it runs on a pool thread. A returned text is
        // shown as it stands, while an exception becomes NOT_STARTED.
        failure = co_await run_blocking(pool, [service = std::move(service), restart, connected] {
            return service(restart, connected);
        });
    } catch (const std::exception&) {
        co_return refused(NOT_STARTED);
    }
    if (failure) co_return refused(*failure);
    co_return json{{"ok", true}};
}

asio::awaitable<json> terminal_focus(edge::EdgeClient& client, asio::thread_pool& pool,
                                     std::function<bool(std::uint32_t)> focus, std::uint32_t pid) {
    json status = co_await agent_status(client);
    bool listed = false;
    if (status.is_object() && status.contains("terminals") && status["terminals"].is_array()) {
        // A terminal without a valid pid yields nothing, which never equals `pid`. A refused or
        // oddly shaped status leaves `listed` false, so no window is touched unless the agent
        // names the process.
        for (const json& terminal : status["terminals"]) listed = listed || pid_value(terminal, "pid") == pid;
    }
    if (!listed) co_return refused(TERMINAL_GONE);
    bool focused = false;
    try {
        focused = co_await run_blocking(pool, [focus = std::move(focus), pid] { return focus(pid); });
    } catch (const std::exception&) {
        focused = false;
    }
    if (!focused) co_return refused(NO_WINDOW);
    co_return json{{"ok", true}};
}

bool focus_terminal(std::uint32_t pid) {
    std::optional<std::string> out = hyprctl({"clients", "-j"});
    if (!out) return false;
    // Parsed with exceptions off: output that is not JSON gives a discarded value, tested on the
    // next line.
    const json clients = json::parse(*out, nullptr, false);
    if (clients.is_discarded() || !clients.is_array()) return false;
    std::optional<std::string> address = window_for(clients, pid, parent_of);
    if (!address) return false;
    // For address 0x55d0 the second argument reads hl.dsp.focus({ window = "address:0x55d0" }).
    // Getting output back is not yet success; the printed text decides that.
    out = hyprctl({"dispatch", "hl.dsp.focus({ window = \"address:" + *address + "\" })"});
    if (!out) return false;
    // A stray byte stays in the trimmed text, so it never passes for "ok".
    return trim_white_space(*out) == "ok";
}

std::optional<std::string> window_for(const json& clients, std::uint32_t pid, const ParentLookup& parent_of) {
    std::vector<std::pair<std::uint32_t, std::string>> candidates;
    if (clients.is_array()) {
        for (const json& client : clients) {
            auto client_pid = pid_value(client, "pid");
            auto address = members::string_member(client, "address");
            if (client_pid && address && window_address(*address)) candidates.emplace_back(*client_pid, *address);
        }
    }
    std::uint32_t at = pid;
    // A program in a terminal often owns no window, but the terminal emulator above it does. If
    // 4000 has no window and its parent 3990 has one, the second step returns the address for
    // 3990. The step limit also ends the walk should the parents read ever form a loop.
    for (int step = 0; step < MOST_ANCESTORS; ++step) {
        for (const auto& [candidate, address] : candidates) {
            if (candidate == at) return address;
        }
        std::optional<std::uint32_t> parent = parent_of(at);
        // Parent 0 means there is none and 1 is the init process, so the search ends there without
        // a window.
        if (!parent || *parent < 2) return std::nullopt;
        at = *parent;
    }
    return std::nullopt;
}

std::optional<std::uint32_t> parent_of(std::uint32_t pid) {
    // The open fails once the process has ended, which stops the walk in window_for.
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat", std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) return std::nullopt;
    return parse_ppid(text.str());
}

std::optional<std::uint32_t> parse_ppid(std::string_view stat) {
    // The process name stands in parentheses and may itself hold spaces or a ")", so fields are
    // counted from the last one. "4000 (a) b) S 3990 4000" leaves " S 3990 4000", giving state S
    // and then parent 3990.
    const auto close = stat.rfind(')');
    if (close == std::string_view::npos) return std::nullopt;
    std::string_view rest = stat.substr(close + 1);
    // Each call skips white space, returns the next word and removes it from `rest`; at the end of
    // the text it returns an empty view.
    auto next_piece = [&rest]() -> std::string_view {
        const auto white = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
        std::size_t start = 0;
        while (start < rest.size() && white(rest[start])) ++start;
        std::size_t end = start;
        while (end < rest.size() && !white(rest[end])) ++end;
        std::string_view piece = rest.substr(start, end - start);
        rest.remove_prefix(end);
        return piece;
    };
    if (next_piece().empty()) return std::nullopt;  // the process state
    std::string_view number = next_piece();
    if (!number.empty() && number.front() == '+') number.remove_prefix(1);
    if (number.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : number) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after every digit, so `value` is at most UINT32_MAX before the next
        // multiplication and cannot overflow 64 bits.
        if (value > UINT32_MAX) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

std::optional<std::string> hyprctl(const std::vector<std::string>& arguments) {
    spawn::Command command;
    command.argv.push_back("hyprctl");
    // Each argument stays its own argv element, so the dispatch text with its spaces and quotes
    // arrives as one argument.
    command.argv.insert(command.argv.end(), arguments.begin(), arguments.end());
    command.search_path = true;
    command.input = spawn::Stream::Inherit;
    command.output = spawn::Stream::Pipe;
    // Error output is dropped, so focus_terminal parses and compares only what went to standard
    // output.
    command.error = spawn::Stream::Null;
    return spawn::capture_output(std::move(command), members::millis(HYPRCTL_DEADLINE), HYPRCTL_MOST_BYTES);
}

}  // namespace host
