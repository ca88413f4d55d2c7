/*
 * Turns the agent's status reply and the first open question into the tray's tooltip and menu, and
 * turns a clicked entry's id back into an action. `tray_model` picks one status line and builds
 * the items, `menu_of` flattens them into native entries, and `action_of` reads the ids that
 * `tray_model` wrote, so the "allow:" and "deny:" prefixes must match on both sides. The functions
 * keep no state between calls.
 */
#include "setup/tray/model.hpp"

#include "host/host_text.hpp"

namespace tray {
namespace {

// Accepts null and returns null for a missing key or a value that is not an object, so lookups can
// be nested without checks in between.
const json* at(const json* object, const char* key) {
    if (!object || !object->is_object()) return nullptr;
    auto found = object->find(key);
    return found == object->end() ? nullptr : &*found;
}

// A missing or non-boolean value is neither true nor false here, so a reply without "signed_in"
// does not read as signed out.
bool is_true(const json* value) { return value && value->is_boolean() && value->get<bool>(); }
bool is_false(const json* value) { return value && value->is_boolean() && !value->get<bool>(); }

// The first match wins, so the order is the priority: with two open questions and "signed_in"
// false, the line is "2 questions are waiting for you".
std::string status_line(const std::optional<json>& status, std::size_t count) {
    if (!status) return "Not connected to the agent";
    if (count == 1) return "A question is waiting for you";
    if (count >= 2) return std::to_string(count) + " questions are waiting for you";
    const json* reply = &*status;
    if (is_false(at(reply, "signed_in"))) return "Signed out";
    const json* state = at(at(reply, "status"), "status");
    if (state && state->is_string()) {
        const auto& word = state->get_ref<const std::string&>();
        if (word == "paused") return "Paused";
        if (word == "stopped") return "Stopped";
        if (word == "starting") return "Starting";
        if (word == "error") return "Something went wrong";
    }
    // A status word not listed above falls through to here, and ends as "Idle" when no sign of
    // work is found.
    if (is_true(at(at(reply, "status"), "working"))) return "Working";
    if (const json* busy = at(reply, "busy"); busy && busy->is_array()) {
        for (const json& kind : *busy) {
            if (kind == "turn") return "Working";
        }
    }
    return "Idle";
}

// The question's own words, or the fallback when it has none worth showing.
std::string question_text(const json& first) {
    for (const char* key : {"summary", "action"}) {
        const json* text = at(&first, key);
        if (text && text->is_string() && !host::trim_white_space(text->get_ref<const std::string&>()).empty())
            return text->get<std::string>();
    }
    return "do something on this computer";
}

// The limit counts characters, not bytes. A text of 60 stays whole; one of 61 becomes its first 60
// and the ellipsis.
std::string shortened(std::string text) {
    if (host::characters(text) <= QUESTION_CHARACTERS) return text;
    return host::first_characters(text, QUESTION_CHARACTERS) + "…";
}

}  // namespace

TrayModel tray_model(const std::optional<json>& status, const std::optional<json>& first, std::size_t count) {
    const std::string line = status_line(status, count);
    TrayModel model{"Ovra — " + line, {Label{line}}};
    // `count` alone does not bring up the question's entries: without a usable id only the status
    // line tells of it, while "Show Ovra" and "Quit" remain.
    const json* id = first ? at(&*first, "id") : nullptr;
    // A request whose id the menu would not hand back intact gets no entries to act on:
    // a click could otherwise answer a different request.
    if (count > 0 && id && id->is_string() && survives_menu(id->get_ref<const std::string&>())) {
        const std::string& request = id->get_ref<const std::string&>();
        model.items.push_back(Separator{});
        // `flat` also writes control and invisible characters out, so agent text can
        // neither break the menu's layout nor hide what it says.
        model.items.push_back(Label{shortened(host::flat(question_text(*first)))});
        model.items.push_back(Action{"allow:" + request, "Allow…"});
        model.items.push_back(Action{"deny:" + request, "Deny"});
    }
    model.items.push_back(Separator{});
    model.items.push_back(Action{"show", "Show Ovra"});
    model.items.push_back(Action{"quit", "Quit"});
    return model;
}

std::string mnemonic_escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        // A name such as "a_b" becomes "a__b", which the menu shows as "a_b".
        out.push_back(c);
        if (c == '_') out.push_back('_');
    }
    return out;
}

std::vector<MenuEntry> menu_of(const TrayModel& model) {
    std::vector<MenuEntry> entries;
    for (const TrayItem& item : model.items) {
        if (const auto* label = std::get_if<Label>(&item)) {
            // The prefix keeps a label's text from passing as an action: a label reading "quit"
            // gets the id "label:quit", for which `action_of` returns nothing.
            entries.push_back({MenuEntry::Kind::Item, "label:" + label->text, mnemonic_escaped(label->text), false});
        } else if (const auto* action = std::get_if<Action>(&item)) {
            if (!survives_menu(action->id)) continue;
            entries.push_back({MenuEntry::Kind::Item, action->id, mnemonic_escaped(action->label), true});
        } else {
            entries.push_back({MenuEntry::Kind::Separator, "", "", false});
        }
    }
    return entries;
}

std::optional<TrayAction> action_of(std::string_view id) {
    if (id == "show") return ShowWindow{};
    if (id == "quit") return QuitApp{};
    // Only the leading prefix is cut, 6 characters here and 5 for "deny:", so a request id with
    // colons of its own stays whole: "allow:a:7" gives "a:7".
    if (id.starts_with("allow:")) return AllowRequest{std::string(id.substr(6))};
    if (id.starts_with("deny:")) return DenyRequest{std::string(id.substr(5))};
    return std::nullopt;
}

bool survives_menu(std::string_view id) { return id.find('\0') == std::string_view::npos; }

}  // namespace tray
