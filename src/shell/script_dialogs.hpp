#pragma once
// The page's alert(), confirm() and prompt() as the window's own GTK dialogs.
#include <webkit2/webkit2.h>

namespace shell {

// Shows every script dialog of `view` as a modal GTK dialog over the view's window,
// titled like that window, and answers the page when the person responds. The page
// waits meanwhile; the main loop does not. Main thread only.
void handle_script_dialogs(WebKitWebView* view);

}  // namespace shell
