#include "host/approvals.hpp"
#include "host/members.hpp"

#include <array>
#include <utility>
#include <vector>

namespace host {

using members::erase_all;
using members::flat_member;
using members::is_true;
using members::refused_reply;
using members::string_member;

// GCC 12 may destroy a non-trivial temporary inside a co_await expression twice, so the
// coroutines below build every argument they await with as a named local first.

namespace {

constexpr std::string_view ALREADY_ANSWERING = "This request is already being answered.";
constexpr std::string_view NO_LONGER_WAITING = "This request is no longer waiting.";
constexpr std::string_view COMMAND_TOO_LONG =
    "This command is too long to confirm here. Deny it, and ask the agent for a shorter one.";
constexpr std::string_view REQUEST_TOO_LONG =
    "This request is too long to confirm here. Deny it, and ask the agent for a shorter one.";
constexpr std::string_view REQUEST_CHANGED = "This request changed while the question was open. Nothing was allowed.";
constexpr std::string_view REMEMBER_SENTENCE = "\n\nAnd allow this again without asking.";

constexpr std::string_view NOT_A_CALL = "Not a call.";
constexpr std::string_view NEEDS_NO_CONFIRMATION = "That call needs no confirmation.";
constexpr std::string_view ANOTHER_QUESTION = "Another question is already open.";
constexpr std::string_view HTTP_KEY = "ovra_http_confirmed";

struct Wording {
    std::string_view code;
    std::string_view title;
    // The title around a target: before + T + after. Empty `before` and `after` mean the
    // target is never shown.
    std::string_view before;
    std::string_view after;
    std::string_view message;
};

constexpr std::array<Wording, 8> WORDINGS{{
    {"teams", "Create a team?", "Change the team ", "?",
     "This changes who can reach the team's agents and their conversations."},
    {"people", "Add a person who can use this server?", "Change ", "'s access or password?",
     "This changes who can sign in to Ovra, or how."},
    {"ssh_key", "Change an agent's SSH key?", "Change ", "'s SSH key?",
     "Wherever the old key is trusted, the agent can no longer sign in with it."},
    {"credentials", "Add a stored credential?", "Change the stored credential ", "?",
     "Agents you allow use it to reach other services on your behalf."},
    {"pairing_code", "Make a pairing code for a new device?", "", "",
     "Whoever uses it in the next 10 minutes can sign a device in to your account."},
    {"mcp_credentials", "Change a connected system's credentials?", "Change how Ovra signs in to ", "?",
     "Agents reach that system with it."},
    {"computer_sign_out", "Sign a computer out of your account?", "Sign out the computer ", "?",
     "It stops reaching Ovra. If it's this computer, the app stops working until you sign in again."},
    {"system_credentials", "Change the server's shared credentials?", "Change the server's shared credential ", "?",
     "Every agent on this server that uses it is affected."},
}};

// The call's target as the title shows it: flattened, without double quotes (so it
// cannot fake the end of its own quotation), cut to 80 characters and put in curly quotes.
std::optional<std::string> shown_target(std::string_view target) {
    std::string text = flat(target);
    erase_all(text, "\u201C");
    erase_all(text, "\u201D");
    erase_all(text, "\"");
    text = trim_white_space(first_characters(text, TARGET_CHARACTERS));
    if (text.empty()) return std::nullopt;
    return "\u201C" + text + "\u201D";
}

}  // namespace

std::string approval_key(std::string_view request_id) { return "approval:" + std::string(request_id); }

// --- approvals -----------------------------------------------------------------------------

asio::awaitable<json> respond(edge::EdgeClient& client, std::string request_id, Allowed allowed, Remember remember) {
    json params{
        {"allowed", allowed == Allowed::Yes}, {"remember", remember == Remember::Yes}, {"request_id", request_id}};
    std::string op = "approval.respond";
    std::chrono::milliseconds timeout = RESPOND_TIMEOUT;
    json reply = co_await client.call(std::move(op), std::move(params), timeout);
    // Forgotten at once so the tray and the window stop offering it before the agent's
    // own "approval.resolved" arrives; a refusal (ours or the link's) keeps it open.
    if (!refused_reply(reply)) client.shared()->forget_approval(request_id);
    co_return reply;
}

std::optional<std::string> confirmation_text(const json& request) {
    std::string what = "do something on this computer";
    if (auto summary = flat_member(request, "summary")) {
        what = std::move(*summary);
    } else if (auto action = flat_member(request, "action")) {
        what = std::move(*action);
    }

    std::vector<std::string> lines;
    if (auto agent = flat_member(request, "agent")) {
        // A summary that already names the agent reads better without the name twice.
        const bool named = what.starts_with(*agent) && what.size() > agent->size() &&
                           (what[agent->size()] == ' ' || what[agent->size()] == ',');
        lines.push_back(named ? what : *agent + " asks to: " + what);
    } else {
        lines.push_back("The agent asks to: " + what);
    }

    if (auto detail = string_member(request, "detail")) {
        std::string trimmed = trim_white_space(*detail);
        if (!trimmed.empty()) {
            if (!within_character_cap(trimmed)) return std::nullopt;
            lines.emplace_back();
            lines.push_back(visible(trimmed, Breaks::Keep));
        }
    }
    if (auto workspace = string_member(request, "workspace")) {
        if (!trim_white_space(*workspace).empty()) {
            lines.emplace_back();
            lines.push_back("In: " + visible(*workspace, Breaks::Escape));
        }
    }
    if (auto conversation = flat_member(request, "conversation_label")) lines.push_back("From: " + *conversation);

    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text.push_back('\n');
        text += lines[i];
    }
    if (!within_row_cap(text)) return std::nullopt;
    return text;
}

asio::awaitable<json> approval_answer(edge::EdgeClient& client, Dialogs& dialogs, std::string request_id, Allowed allow,
                                      Remember remember) {
    // Taken before anything else, for a denial too, so the window and the tray can never
    // answer the same approval twice at once.
    auto guard = take(ANSWERING, approval_key(request_id));
    if (!guard) co_return refused(ALREADY_ANSWERING);

    if (allow == Allowed::No) {
        // Denying needs no question, and the agent decides about an id we no longer list.
        // A denial is never remembered.
        json reply = co_await respond(client, request_id, Allowed::No, Remember::No);
        co_return reply;
    }

    const std::optional<json> shown = client.approval(request_id);
    if (!shown) co_return refused(NO_LONGER_WAITING);
    const Remember effective =
        remember == Remember::Yes && !is_true(*shown, "always_ask") ? Remember::Yes : Remember::No;

    std::optional<std::string> text = confirmation_text(*shown);
    if (!text) co_return refused(COMMAND_TOO_LONG);
    if (effective == Remember::Yes) {
        *text += REMEMBER_SENTENCE;
        if (!within_row_cap(*text)) co_return refused(REQUEST_TOO_LONG);
    }

    std::string title = "Allow this?";
    std::string ok_label = "Allow";
    const bool yes = co_await confirm_with(dialogs, std::move(title), std::move(*text), std::move(ok_label));
    if (!yes) co_return cancelled();

    // The person agreed to what the question showed. If the agent replaced the request
    // while the question was open, or it went away, that consent does not carry over.
    const std::optional<json> now = client.approval(request_id);
    if (!now) co_return refused(NO_LONGER_WAITING);
    if (*now != *shown) co_return refused(REQUEST_CHANGED);

    json reply = co_await respond(client, request_id, Allowed::Yes, effective);
    co_return reply;
}

// --- HTTP calls that need confirmation -----------------------------------------------------

std::optional<json> confirmed_request(const json& request) {
    auto path = string_member(request, "path");
    if (!path) return std::nullopt;
    json confirmed = json::object();
    for (const char* name : {"request", "query", "headers", "body_base64", "body_staged"}) {
        if (auto found = request.find(name); found != request.end()) confirmed[name] = *found;
    }
    std::string method = "GET";
    if (auto given = string_member(request, "method")) {
        method = std::move(*given);
        for (char& c : method) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
    }
    confirmed["method"] = std::move(method);
    confirmed["path"] = std::move(*path);
    confirmed["confirmed"] = true;
    return confirmed;
}

std::optional<Question> confirm_wording(std::string_view code, std::optional<std::string_view> target) {
    const Wording* wording = nullptr;
    for (const Wording& candidate : WORDINGS) {
        if (candidate.code == code) wording = &candidate;
    }
    if (!wording) return std::nullopt;
    Question question;
    question.title = std::string(wording->title);
    if (target && !wording->before.empty()) {
        if (auto shown = shown_target(*target)) {
            question.title = std::string(wording->before) + *shown + std::string(wording->after);
        }
    }
    question.message = std::string(wording->message);
    question.ok_label = "Allow";
    return question;
}

asio::awaitable<json> ovra_http_confirmed(edge::EdgeClient& client, Dialogs& dialogs, json request) {
    std::optional<json> confirmed = confirmed_request(request);
    if (!confirmed) co_return refused(NOT_A_CALL);

    json check_params{{"method", (*confirmed)["method"]}, {"path", (*confirmed)["path"]}};
    std::string check_op = "ovra.http.check";
    std::chrono::milliseconds check_timeout = CHECK_TIMEOUT;
    json check = co_await client.call(std::move(check_op), std::move(check_params), check_timeout);
    if (refused_reply(check)) co_return check;

    const std::string code = string_member(check, "confirm").value_or("");
    const std::optional<std::string> target = string_member(check, "target");
    // Refused before the key is taken: a call with no wording never blocks a real question.
    std::optional<Question> wording =
        confirm_wording(code, target ? std::optional<std::string_view>(*target) : std::nullopt);
    if (!wording) co_return refused(NEEDS_NO_CONFIRMATION);

    std::optional<OneAtATime> guard = take(ANSWERING, HTTP_KEY);
    if (!guard) co_return refused(ANOTHER_QUESTION);
    const bool yes = co_await confirm_with(dialogs, std::move(wording->title), std::move(wording->message),
                                           std::move(wording->ok_label));
    guard.reset();
    if (!yes) co_return cancelled();

    std::string op = "ovra.http";
    std::chrono::milliseconds timeout = HTTP_TIMEOUT;
    json reply = co_await client.call(std::move(op), std::move(*confirmed), timeout);
    co_return reply;
}

}  // namespace host
