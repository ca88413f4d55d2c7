/*
 * Connects the tray model to the native icon and its menu. build_tray first shows a model made
 * without a client or any data, then asks for a refresh; the refresher's deliver callback brings
 * each later model back to the main thread and applies it to ICON. Clicks go the other way: an
 * entry's id becomes an action, and on_action either acts on the application and window at once or
 * starts a detached answer that carries the same shared refresher.
 */
#include "app/tray_wiring.hpp"

#include <memory>
#include <mutex>
#include <stdexcept>
#include <type_traits>

#include "app/app.hpp"
#include "app/app_config.hpp"
#include "base/dialogs.hpp"
#include "app/edge.hpp"
#include "base/runtime.hpp"
#include "shell/main_thread.hpp"
#include "shell/shell.hpp"
#include "shell/tray_icon.hpp"
#include "setup/tray/model.hpp"
#include "setup/tray/refresh.hpp"

namespace app {
namespace {

// The one tray icon; main thread only. Lives until the process ends.
std::unique_ptr<shell::TrayIcon> ICON;

// Keeps the entries in order and reduces their kind to one flag, separator or not.
std::vector<shell::TrayMenuEntry> native_menu(const std::vector<tray::MenuEntry>& entries) {
    std::vector<shell::TrayMenuEntry> menu;
    for (const auto& entry : entries) {
        menu.push_back({entry.kind == tray::MenuEntry::Kind::Separator, entry.id, entry.label, entry.enabled});
    }
    return menu;
}

// Borrows the icon and must not outlive it; deliver makes one on the stack for each model it
// applies.
class ShellIcon : public tray::Icon {
public:
    explicit ShellIcon(shell::TrayIcon& icon) : icon_(icon) {}
    bool set_menu(const std::vector<tray::MenuEntry>& entries) override { return icon_.set_menu(native_menu(entries)); }
    void set_tooltip(const std::string& tooltip) override { icon_.set_tooltip(tooltip); }

private:
    shell::TrayIcon& icon_;
};

// Built once by whichever thread calls first, then shared as const. The lambdas hold the first
// caller's application by reference, so it must outlive every use of the refresher.
std::shared_ptr<const tray::Refresher> refresher(shell::Application& application) {
    static std::once_flag once;
    static std::shared_ptr<const tray::Refresher> made;
    std::call_once(once, [&application] {
        auto built = std::make_shared<tray::Refresher>();
        built->executor = application.runtime().executor();
        // Looked up on each call rather than captured, so the client is the one present at that
        // moment.
        built->client = [&application] { return application.state<edge::EdgeClient>(); };
        built->deliver = [](tray::TrayModel model, std::uint64_t mine) {
            shell::on_main_thread([model = std::move(model), mine] {
                // Checked after the hop to the main thread, because a newer refresh may have
                // started while this model was queued, and a refresh may be asked for before ICON
                // exists.
                if (!tray::is_newest(mine) || !ICON) return;
                ShellIcon icon(*ICON);
                tray::apply(icon, model);
            });
        };
        made = std::move(built);
    });
    return made;
}

void on_action(shell::Application& application, const tray::TrayAction& action) {
    std::visit(
        [&application](const auto& chosen) {
            using Chosen = std::decay_t<decltype(chosen)>;
            if constexpr (std::is_same_v<Chosen, tray::QuitApp>) {
                application.quit();
            } else if constexpr (std::is_same_v<Chosen, tray::ShowWindow>) {
                window_show(application);
            } else {
                if (chosen.id.empty()) return;
                auto client = application.state<edge::EdgeClient>();
                auto dialogs = application.state<Dialogs>();
                if (!client || !dialogs) return;
                // Every alternative reaching this branch other than AllowRequest is answered with
                // false, so a new action type that has an id would compile and count as one.
                constexpr bool allow = std::is_same_v<Chosen, tray::AllowRequest>;
                spawn_detached(application.runtime().executor(),
                               tray::answer(client, dialogs, chosen.id, allow, refresher(application)));
            }
        },
        action);
}

}  // namespace

void build_tray(shell::Application& application) {
    const tray::TrayModel model = tray::tray_model(std::nullopt, std::nullopt, 0);
    std::string error;
    // An id that maps to no action is ignored.
    auto on_click = [&application](const std::string& id) {
        if (auto action = tray::action_of(id)) on_action(application, *action);
    };
    ICON = shell::TrayIcon::create("ovra", model.tooltip, native_menu(tray::menu_of(model)),
                                   {app_config::WINDOW_ICON, app_config::WINDOW_ICON_SIZE}, on_click, error);
    if (!ICON) throw std::runtime_error(error);
    // Comes after ICON is set, since deliver drops a model while there is no icon.
    request_tray_refresh(application);
}

void request_tray_refresh(shell::Application& application) { tray::request_refresh(refresher(application)); }

}  // namespace app
