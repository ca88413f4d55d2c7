#pragma once
// The program's spine: start-up, the main window, the command dispatcher, `window_show`
// and the hand-over of a second launch. The feature modules meet here and nowhere else.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/json.hpp"

namespace shell {
class Application;
class Window;
}  // namespace shell

namespace app {

// The renderer setting made before anything else: sets WEBKIT_DMABUF_RENDERER_FORCE_SHM
// to "1" (and SET_FORCE_SHM) when WEBKIT_DISABLE_DMABUF_RENDERER is unset or exactly "0"
// and WEBKIT_DMABUF_RENDERER_FORCE_SHM is unset. Answers whether it set the variable.
bool apply_renderer_setting();

// Whether a second launch asks to toggle: some argument after the program path is
// exactly "--toggle".
bool wants_toggle(const std::vector<std::string>& args);

// Whether the compositor's window list shows this process on the active workspace, from
// the outputs of `hyprctl clients -j` and `hyprctl activeworkspace -j`. Nothing when
// either output is missing or not JSON (then the window is shown, not hidden).
std::optional<bool> on_active_workspace(const std::optional<std::string>& clients,
                                        const std::optional<std::string>& active_workspace, std::int64_t pid);

// Un-minimise, show, focus; a failing request does not stop the next.
void show_and_focus(shell::Window& window);
// Shows and focuses the main window if it exists (main thread).
void window_show(shell::Application& application);
// The single-instance callback (main thread).
void on_second_instance(shell::Application& application, const std::vector<std::string>& args);
// Creates the main window from its description, its proxy at 127.0.0.1:port (port 9
// without one).
void build_main_window(shell::Application& application, std::optional<std::uint16_t> canvas_proxy_port);

// Configures and runs the application; the process's exit status.
int run(int argc, char** argv);

}  // namespace app
