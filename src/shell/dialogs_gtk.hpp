#pragma once
// Native questions over GTK 3. Every dialog is built and run on the GTK main thread and
// answered through its "response" signal, so the loop never blocks, several dialogs can
// be open at once, and the task that asked is resumed on its own executor.
//
// Texts are shown as plain text: never parsed as a printf format or as markup, with NUL
// characters removed (GTK takes NUL-terminated strings). The window title is the
// question's title, which is how a person (and the X server) tells the dialogs apart.
// The yes-button is never the default: Enter on a fresh dialog declines.
#include <gtk/gtk.h>

#include <functional>
#include <string_view>

#include "base/dialogs.hpp"

namespace shell {

class GtkDialogs : public Dialogs {
public:
    // Finds an open window by its label; called on the main thread only, and answers
    // nullptr when there is no such window (the dialog then has no parent).
    using FindWindow = std::function<GtkWindow*(std::string_view label)>;

    explicit GtkDialogs(FindWindow find_window);

    asio::awaitable<bool> confirm(MessageQuestion question) override;
    asio::awaitable<void> tell(std::string title, std::string message, std::string parent = "main") override;
    asio::awaitable<std::optional<std::filesystem::path>> pick_folder(std::string title,
                                                                      std::string parent = "main") override;

private:
    // Copied into each dialog's work, so a queued dialog never reaches back into this object.
    FindWindow find_window_;
};

}  // namespace shell
