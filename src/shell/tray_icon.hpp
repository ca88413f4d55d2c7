#pragma once
// The status-notifier icon over the desktop's indicator library, which is loaded at run
// time (libayatana-appindicator3, else libappindicator3): a computer without it simply
// gets no tray. The library exports the menu on the session bus; the tooltip goes
// through the indicator's title. Main thread only.
#include <gtk/gtk.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace shell {

struct TrayMenuEntry {
    bool separator = false;
    std::string id;
    std::string label;  // "_" marks a mnemonic; "__" is a literal underscore
    bool enabled = false;
};

class TrayIcon {
public:
    // Called with the id of the clicked entry.
    using ClickHandler = std::function<void(const std::string& id)>;

    struct Image {
        std::span<const std::uint8_t> rgba;
        int size = 0;  // width and height
    };

    // The icon, or nothing with `error` set: "the indicator library is missing" when
    // neither library loads, otherwise what failed.
    static std::unique_ptr<TrayIcon> create(const std::string& id, const std::string& tooltip,
                                            const std::vector<TrayMenuEntry>& menu, Image image, ClickHandler on_click,
                                            std::string& error);
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    bool set_menu(const std::vector<TrayMenuEntry>& menu);
    void set_tooltip(const std::string& tooltip);

    struct Library;

private:
    TrayIcon() = default;
    static void on_activate(GtkMenuItem* item, gpointer self);

    const Library* library_ = nullptr;
    GObject* indicator_ = nullptr;  // AppIndicator*, owned
    ClickHandler on_click_;
};

}  // namespace shell
