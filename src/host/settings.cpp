/*
 * Runs the commands that save settings and sign this computer in, asking the person before the
 * agent acts. `config_save` first sends the changes as a check, asks only when the reply names
 * keys under "widening", then sends the changes again with those keys as confirmed. `sign_in`
 * reads the server's address from the agent's settings, asks, and sends the credentials together
 * with that address. Each command holds its own key in `ANSWERING` across its agent calls and its
 * question, so a repeat is refused at once, while a save and a sign-in may overlap.
 */
#include "host/settings.hpp"

#include "host/members.hpp"
#include "host/host_text.hpp"
#include "setup/onboarding.hpp"

namespace host {

using members::string_member;

namespace {

constexpr std::string_view NOTHING_TO_SAVE = "Nothing to save.";
constexpr std::string_view SAVING = "Settings are already being saved.";
constexpr std::string_view TOO_MANY_CHANGES = "These changes are too long to confirm at once. Save them one at a time.";
constexpr std::string_view GIVE_CODE = "Give a pairing code, or an email and password.";
constexpr std::string_view SERVER_UNKNOWN = "The agent's server isn't known right now. Try again in a moment.";
constexpr std::string_view SIGNING_IN = "A sign-in is already waiting for an answer.";
constexpr std::string_view SIGN_IN_TOO_LONG =
    "The server's address or the account is too long to show here. Check them, and try again.";
constexpr std::string_view SETUP_UNFINISHED = "Could not finish setup. Reopen Ovra.";

// Strings appear without quotes; numbers, null, arrays and objects fall through to compact JSON.
// `changes` must be an object, which `config_save` has checked.
std::string shown_value(const json& changes, const std::string& key) {
    auto found = changes.find(key);
    if (found == changes.end()) return "";
    if (found->is_boolean()) return found->get<bool>() ? "on" : "off";
    if (found->is_string()) return found->get<std::string>();
    return dump_compact(*found);
}

// The first entry with a matching key decides. Without a schema, a match or a string label the raw
// key is shown, so the question can still name the setting.
std::string label_for(const json& schema, const std::string& key) {
    if (!schema.is_array()) return key;
    for (const json& entry : schema) {
        if (string_member(entry, "key") == key) return string_member(entry, "label").value_or(key);
    }
    return key;
}

std::optional<std::string> trimmed_string(const json& params, const char* name) {
    auto text = string_member(params, name);
    if (!text) return std::nullopt;
    return trim_white_space(*text);
}

asio::awaitable<json> settings_call(edge::EdgeClient& client, std::string op, json params) {
    auto timeout = members::millis(SETTINGS_TIMEOUT);
    json reply = co_await client.call(std::move(op), std::move(params), timeout);
    co_return reply;
}

}  // namespace

std::optional<std::string> widening_text(const json& schema, const json& changes, const std::vector<std::string>& keys) {
    std::string text = "These changes let the agent do more:\n";
    for (const std::string& key : keys) {
        // `flat` removes line breaks from label and value, so one change cannot look like several
        // bullets.
        text += "\n\u2022 " + flat(label_for(schema, key)) + ": " + flat(shown_value(changes, key));
    }
    // The heading and the blank line take two rows, so 34 one-row changes fit under the cap of 36
    // and a 35th gives nothing.
    if (!within_row_cap(text)) return std::nullopt;
    return text;
}

// A code that is not blank wins, even when an email and password are present too. The result holds
// only the members used, not the rest of the page's object.
std::optional<json> sign_in_params(const json& params) {
    const auto code = trimmed_string(params, "code");
    if (code && !code->empty()) return json{{"code", *code}};
    const auto email = trimmed_string(params, "email");
    // Not trimmed like the other fields, since spaces can be part of a password.
    const auto password = string_member(params, "password");
    if (!email || email->empty() || !password || password->empty()) return std::nullopt;
    return json{{"email", *email}, {"password", *password}};
}

asio::awaitable<json> config_save(edge::EdgeClient& client, Dialogs& dialogs, json changes) {
    if (!changes.is_object()) co_return refused(NOTHING_TO_SAVE);
    // Held until the save has been answered, so two saves never interleave.
    std::optional<OneAtATime> guard = take(ANSWERING, "config_save");
    if (!guard) co_return refused(SAVING);

    // `changes` is copied here because the question and the final save still need it.
    json check = co_await settings_call(client, "config.set", json{{"changes", changes}, {"check", true}});
    // The agent's own refusal goes back unchanged, before any question is shown.
    if (members::refused_reply(check)) co_return check;
    std::vector<std::string> keys;
    if (check.is_object() && check.contains("widening") && check["widening"].is_array()) {
        for (const json& key : check["widening"]) {
            if (key.is_string()) keys.push_back(key.get<std::string>());
        }
    }

    if (!keys.empty()) {
        json config = co_await settings_call(client, "config.get", json::object());
        const json schema = members::member_or_null(config, "schema");
        std::optional<std::string> message = widening_text(schema, changes, keys);
        if (!message) co_return refused(TOO_MANY_CHANGES);
        std::string title = "Save these settings?";
        std::string ok_label = "Save";
        const bool yes = co_await confirm_with(dialogs, std::move(title), std::move(*message), std::move(ok_label));
        if (!yes) co_return cancelled();
    }

    // `confirmed` carries the keys the person just agreed to, or an empty array when no question
    // was needed.
    json save = co_await settings_call(client, "config.set", json{{"changes", std::move(changes)}, {"confirmed", keys}});
    co_return save;
}

asio::awaitable<json> sign_in(edge::EdgeClient& client, Dialogs& dialogs, json params,
                              std::filesystem::path state_directory) {
    std::optional<json> agent_params = sign_in_params(params);
    // The page's object holds the password; it is not kept past this point.
    params = nullptr;
    if (!agent_params) co_return refused(GIVE_CODE);
    // Held until the agent has answered, so two sign-ins can never both be agreed to.
    std::optional<OneAtATime> guard = take(ANSWERING, "sign_in");
    if (!guard) co_return refused(SIGNING_IN);

    json config = co_await settings_call(client, "config.get", json::object());
    const json values = members::member_or_null(config, "values");
    // The question must name the server, so an absent, blank or non-string address ends the
    // command before anything is asked.
    const std::string server = trim_white_space(string_member(values, "ovra_api").value_or(""));
    if (server.empty()) co_return refused(SERVER_UNKNOWN);

    // The pairing code itself is not shown; an email is, because it tells the person which account
    // is meant.
    const std::string how = agent_params->contains("code")
                                ? std::string("with a pairing code")
                                : "as " + flat((*agent_params)["email"].get<std::string>());
    std::string message = "Sign this computer in to " + flat(server) + " " + how +
                          "?\n\nThat account's agents can then use what this computer shares.";
    // Measured on the whole message, so a long address or account cannot push the rest of the
    // question out of view.
    if (!members::within_caps(message)) co_return refused(SIGN_IN_TOO_LONG);
    std::string title = "Sign in this computer?";
    std::string ok_label = "Sign in";
    const bool yes = co_await confirm_with(dialogs, std::move(title), std::move(message), std::move(ok_label));
    if (!yes) co_return cancelled();

    (*agent_params)["server"] = server;
    // The address sent is the one read for the question, not a second reading of the settings,
    // which could have changed while the person decided.
    json reply = co_await settings_call(client, "sign_in", std::move(*agent_params));
    // The member assignment below needs an object; a reply of another kind counts as a failed
    // sign-in.
    if (!reply.is_object()) reply = json{{"ok", false}};
    // The marker keeps first-run setup reachable; it goes only once the computer is
    // signed in, so a wrong password leaves the setup to be finished after a restart.
    bool retired = false;
    if (members::is_true(reply, "ok")) {
        // A true result here means the marker was not retired. The agent has already answered ok
        // by then, so the text speaks of setup and not of the sign-in.
        if (onboarding::retire_marker(state_directory)) co_return refused(SETUP_UNFINISHED);
        retired = true;
    }
    reply["setupRetired"] = retired;
    co_return reply;
}

}  // namespace host
