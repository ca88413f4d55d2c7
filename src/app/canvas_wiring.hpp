#pragma once
// How the canvas meets the shell at start-up: the "ovra-canvas" scheme, the loopback
// proxy in front of every page's network access, and the main window's navigation and
// new-window hooks. Main thread only.
#include <cstdint>
#include <optional>

namespace shell {
class Application;
struct WindowOptions;
}  // namespace shell

namespace app {

// Registers the "ovra-canvas" scheme; its requests are answered from the runtime.
void register_canvas_scheme(shell::Application& application);

// Starts the canvas proxy over the registered agent link and answers its port; none
// (with a line on standard error) when it cannot start, so pages then get no network.
std::optional<std::uint16_t> start_canvas(shell::Application& application);

// Puts the navigation policy's hooks into the main window's options.
void install_navigation_hooks(shell::Application& application, shell::WindowOptions& options);

}  // namespace app
