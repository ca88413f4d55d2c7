#pragma once
// How the tray meets the shell: the icon built at start-up, its menu clicks, and the
// refresh that the agent link asks for on every change worth showing.
namespace shell {
class Application;
}

namespace app {

// Builds the tray icon (main thread). Throws with the failure text when there is none;
// "the indicator library is missing" when the desktop lacks the library.
void build_tray(shell::Application& application);

// Asks for a refresh of the tray (any thread); a burst of requests makes one.
void request_tray_refresh(shell::Application& application);

}  // namespace app
