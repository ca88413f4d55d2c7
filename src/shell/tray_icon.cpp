/*
 * Puts an icon with a menu into the desktop's tray through a library opened with dlopen. Creation
 * resolves the library's functions, writes the pixels out as a PNG, makes the indicator from that
 * folder, then attaches menu and title before activating it. A click returns through a GTK signal,
 * which reads the entry's id off the menu item and passes it to the stored handler. The function
 * table and the path of the icon folder are shared by the whole process.
 */
#include "shell/tray_icon.hpp"

#include <dlfcn.h>
#include <glib/gstdio.h>

#include <cstdio>
#include <cstdlib>

namespace shell {

// The few entry points of the indicator library this program uses, resolved once.
struct TrayIcon::Library {
    using New = GObject* (*)(const char* id, const char* icon_name, int category, const char* theme_path);
    using SetStatus = void (*)(GObject*, int status);
    using SetMenu = void (*)(GObject*, GtkMenu*);
    using SetTitle = void (*)(GObject*, const char*);
    New create = nullptr;
    SetStatus set_status = nullptr;
    SetMenu set_menu = nullptr;
    SetTitle set_title = nullptr;

    static constexpr int CATEGORY_APPLICATION_STATUS = 0;
    static constexpr int STATUS_ACTIVE = 1;

    static const Library* load() {
        // The static runs this search once per process and keeps its result, so a failed search is
        // not repeated either.
        static const Library* loaded = [] () -> const Library* {
            for (const char* name : {"libayatana-appindicator3.so.1", "libappindicator3.so.1"}) {
                // RTLD_NOW resolves the library's own symbols here, so a broken install fails at
                // this point and the next name is tried, rather than failing at a later call.
                void* handle = dlopen(name, RTLD_NOW | RTLD_LOCAL);
                if (!handle) continue;
                auto* library = new Library;
                library->create = reinterpret_cast<New>(dlsym(handle, "app_indicator_new_with_path"));
                library->set_status = reinterpret_cast<SetStatus>(dlsym(handle, "app_indicator_set_status"));
                library->set_menu = reinterpret_cast<SetMenu>(dlsym(handle, "app_indicator_set_menu"));
                library->set_title = reinterpret_cast<SetTitle>(dlsym(handle, "app_indicator_set_title"));
                // A library counts only if all four functions were found. Its handle then stays
                // open, because the pointers lead into its code.
                if (library->create && library->set_status && library->set_menu && library->set_title) return library;
                delete library;
                dlclose(handle);
            }
            return nullptr;
        }();
        return loaded;
    }
};

namespace {

// The icon's folder, removed when the process ends normally.
std::string ICON_FOLDER;

// The picture goes first, since g_rmdir removes only an empty folder.
void remove_icon_folder() {
    if (ICON_FOLDER.empty()) return;
    g_autofree char* file = g_build_filename(ICON_FOLDER.c_str(), "ovra-tray.png", nullptr);
    g_unlink(file);
    g_rmdir(ICON_FOLDER.c_str());
}

// The icon's picture as a PNG in a directory of our own under the runtime directory
// (the indicator library takes a theme folder and an icon name, not pixels).
bool write_icon(const TrayIcon::Image& image, std::string& folder, std::string& error) {
    // Four bytes per pixel: a size of 32 needs 32 * 32 * 4 = 4096 bytes. The size is known to be
    // positive before the cast, which makes the product a size_t rather than an int.
    if (image.size <= 0 || image.rgba.size() < static_cast<std::size_t>(image.size) * image.size * 4) {
        error = "the icon has no picture";
        return false;
    }
    g_autofree char* pattern = g_build_filename(g_get_user_runtime_dir(), "ovra-tray-XXXXXX", nullptr);
    // Replaces the XXXXXX in pattern itself, so pattern is the real path only after this call.
    // Mode 0700 keeps other users out.
    if (!g_mkdtemp_full(pattern, 0700)) {
        error = "could not make a folder for the icon";
        return false;
    }
    folder = pattern;
    // Must come before the assignment: an empty path means the cleanup is not registered yet.
    if (ICON_FOLDER.empty()) std::atexit(remove_icon_folder);
    ICON_FOLDER = folder;
    // The pixbuf borrows the caller's pixels without copying them, so they must stay valid until
    // the save below is done.
    g_autoptr(GdkPixbuf) pixbuf = gdk_pixbuf_new_from_data(image.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, image.size,
                                                           image.size, image.size * 4, nullptr, nullptr);
    g_autofree char* file = g_build_filename(pattern, "ovra-tray.png", nullptr);
    g_autoptr(GError) failure = nullptr;
    if (!pixbuf || !gdk_pixbuf_save(pixbuf, file, "png", &failure, nullptr)) {
        error = failure ? failure->message : "could not write the icon";
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<TrayIcon> TrayIcon::create(const std::string& id, const std::string& tooltip,
                                           const std::vector<TrayMenuEntry>& menu, Image image, ClickHandler on_click,
                                           std::string& error) {
    const Library* library = Library::load();
    if (!library) {
        error = "the indicator library is missing";
        return nullptr;
    }
    std::string folder;
    if (!write_icon(image, folder, error)) return nullptr;
    std::unique_ptr<TrayIcon> icon(new TrayIcon);
    icon->library_ = library;
    icon->on_click_ = std::move(on_click);
    // "ovra-tray" is the name of the file written by write_icon without its .png; the two must
    // change together.
    icon->indicator_ = library->create(id.c_str(), "ovra-tray", Library::CATEGORY_APPLICATION_STATUS, folder.c_str());
    if (!icon->indicator_) {
        error = "the indicator could not be created";
        return nullptr;
    }
    // Uses library_ and indicator_, so both are set by now. On failure the unique_ptr's destructor
    // releases the indicator.
    if (!icon->set_menu(menu)) {
        error = "the menu could not be built";
        return nullptr;
    }
    icon->set_tooltip(tooltip);
    library->set_status(icon->indicator_, Library::STATUS_ACTIVE);
    return icon;
}

TrayIcon::~TrayIcon() {
    if (indicator_) g_object_unref(indicator_);
}

void TrayIcon::on_activate(GtkMenuItem* item, gpointer self) {
    const auto* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "ovra-id"));
    auto* icon = static_cast<TrayIcon*>(self);
    if (!id || !icon->on_click_) return;
    try {
        // The handler gets a std::string built from id, so the text outlasts the menu item even if
        // the handler replaces the menu. Exceptions are caught because they must not unwind
        // through GTK's C code.
        icon->on_click_(id);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ovra-desktop: a tray click failed: %s\n", e.what());
    }
}

bool TrayIcon::set_menu(const std::vector<TrayMenuEntry>& entries) {
    GtkWidget* menu = gtk_menu_new();
    if (!menu) return false;
    // A new widget's reference is floating; sinking it makes it ours, so that one unref on either
    // way out balances it.
    g_object_ref_sink(menu);
    for (const TrayMenuEntry& entry : entries) {
        GtkWidget* item = entry.separator ? gtk_separator_menu_item_new() : gtk_menu_item_new_with_mnemonic(entry.label.c_str());
        if (!item) {
            g_object_unref(menu);
            return false;
        }
        if (!entry.separator) {
            // The item owns this copy and frees it with itself, so entries need not outlive the
            // call. Separators get neither an id nor a click handler.
            g_object_set_data_full(G_OBJECT(item), "ovra-id", g_strdup(entry.id.c_str()), g_free);
            gtk_widget_set_sensitive(item, entry.enabled);
            g_signal_connect(item, "activate", G_CALLBACK(&TrayIcon::on_activate), this);
        }
        gtk_menu_shell_append(GTK_MENU_SHELL(menu), item);
    }
    gtk_widget_show_all(menu);
    library_->set_menu(indicator_, GTK_MENU(menu));
    g_object_unref(menu);  // the indicator holds its own reference now
    return true;
}

void TrayIcon::set_tooltip(const std::string& tooltip) { library_->set_title(indicator_, tooltip.c_str()); }

}  // namespace shell
