#pragma once
// What the tray icon shows: one line about the agent, the first open question with
// "Allow…" and "Deny", and the items to show the window and to quit. Pure: the shell
// turns the entries into a native menu.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/json.hpp"

namespace tray {

// A question label longer than this many characters is cut and ends in "…".
inline constexpr std::size_t QUESTION_CHARACTERS = 60;

struct Label {
    std::string text;  // a disabled entry
    bool operator==(const Label&) const = default;
};
struct Action {
    std::string id, label;  // an enabled entry
    bool operator==(const Action&) const = default;
};
struct Separator {
    bool operator==(const Separator&) const = default;
};
using TrayItem = std::variant<Label, Action, Separator>;

struct TrayModel {
    std::string tooltip;
    std::vector<TrayItem> items;
    bool operator==(const TrayModel&) const = default;
};

// What a click means.
struct ShowWindow {};
struct QuitApp {};
struct AllowRequest {
    std::string id;
};
struct DenyRequest {
    std::string id;
};
using TrayAction = std::variant<ShowWindow, QuitApp, AllowRequest, DenyRequest>;

// The model for the agent's "status" reply (absent when not connected or the call
// failed), the first open approval and the number of open approvals.
TrayModel tray_model(const std::optional<json>& status, const std::optional<json>& first, std::size_t count);

// One entry of the native menu.
struct MenuEntry {
    enum class Kind { Item, Separator };
    Kind kind = Kind::Item;
    std::string id;
    std::string label;  // in menu markup: "_" marks a mnemonic, so a literal one is "__"
    bool enabled = false;
    bool operator==(const MenuEntry&) const = default;
};
std::vector<MenuEntry> menu_of(const TrayModel& model);

// Menu labels treat "_" as the mnemonic mark; text shown as it is doubles it.
std::string mnemonic_escaped(std::string_view text);

// The action of a clicked entry; nothing for labels and unknown ids.
std::optional<TrayAction> action_of(std::string_view id);

// Whether the native menu hands `id` back unchanged on a click. It keeps ids as C
// strings, so one holding a NUL would come back cut short, naming another request.
bool survives_menu(std::string_view id);

}  // namespace tray
