/*
 * Connects the canvas modules to the application object, handing them its runtime and registered
 * state; the agent client must be registered before the proxy starts and the navigation hooks are
 * installed.
 */
#include "app/canvas_wiring.hpp"

#include "canvas/canvas_proxy.hpp"
#include "canvas/canvas_scheme.hpp"
#include "base/dialogs.hpp"
#include "app/edge.hpp"
#include "canvas/navigation.hpp"
#include "shell/shell.hpp"

#include <cstdio>

namespace app {

void register_canvas_scheme(shell::Application& application) {
    // The client is looked up anew for each request; `application` is held by reference and must
    // outlive this handler.
    application.register_scheme(std::string(canvas_scheme::SCHEME), [&application](std::shared_ptr<shell::SchemeRequest> request) {
        // The request is kept alive by the responder until the page task answers; the
        // shell finishes it on the main thread, also when WebKit gave up on it meanwhile.
        auto respond = [request](canvas_scheme::Reply reply) {
            request->respond(reply.status, std::move(reply.headers), std::move(reply.body));
        };
        canvas_scheme::handle(application.runtime().executor(), application.state<edge::EdgeClient>(),
                              request->method(), request->uri(), std::move(respond));
    });
}

std::optional<std::uint16_t> start_canvas(shell::Application& application) {
    // Writing to a socket whose peer has closed raises SIGPIPE, which by default ends the process.
    canvas_proxy::ignore_sigpipe();
    std::optional<std::uint16_t> port;
    if (auto client = application.state<edge::EdgeClient>()) {
        // Asked at each callback, so a new surface shows without a restart; null once the agent
        // disconnects.
        port = canvas_proxy::start_canvas_proxy(application.runtime(), [client] { return client->artifact(); });
    }
    // Also reached when no client is registered.
    if (!port) std::fprintf(stderr, "ovra-desktop: the canvas's network proxy couldn't start: pages get no network\n");
    return port;
}

void install_navigation_hooks(shell::Application& application, shell::WindowOptions& options) {
    navigation::Hooks hooks{application.runtime().executor(), application.state<edge::EdgeClient>(),
                            application.state<Dialogs>()};
    // Copies `hooks`, which ends with this function.
    options.on_navigation = [hooks](const std::string& uri) { return navigation::on_navigation(hooks, uri); };
    options.on_new_window = [](const std::string& uri) { navigation::on_new_window(uri); };
}

}  // namespace app
