// The application: one instance per session bus name, its command line (a second
// launch hands over to the running one), the automation session, and the name itself.
#include <cstdio>

#include "shell/shell_internal.hpp"

namespace shell {

using namespace detail;

void Application::Impl::on_command_line_remote(Application* app, GApplicationCommandLine* command_line) {
    int argc = 0;
    gchar** argv = g_application_command_line_get_arguments(command_line, &argc);
    // Copied before the array is freed, so the handler gets strings of its own.
    std::vector<std::string> args(argv, argv + argc);
    g_strfreev(argv);
    std::string cwd = to_string(g_application_command_line_get_cwd(command_line));
    if (!app->on_second_instance_) return;
    try {
        app->on_second_instance_(std::move(args), std::move(cwd));
    } catch (const std::exception& e) {
        // The failure is only logged: an exception must not unwind through GLib's C frames, and
        // the running instance carries on.
        std::fprintf(stderr, "ovra-desktop: handing over a second launch failed: %s\n", e.what());
    }
}

// GLib emits this in the first instance, both for its own launch and for each later one. The
// remote check comes first, so a later launch never reaches the setup below.
int Application::Impl::on_command_line(GApplication* gapp, GApplicationCommandLine* command_line, gpointer data) {
    auto* app = static_cast<Application*>(data);
    if (g_application_command_line_get_is_remote(command_line)) {
        on_command_line_remote(app, command_line);
        return 0;
    }
    if (app->set_up_) return 0;
    // Set before the handler runs, so setup is attempted once even if it throws.
    app->set_up_ = true;
    try {
        if (app->on_setup_) app->on_setup_(*app);
    } catch (...) {
        // Kept rather than thrown, since GLib's C code called us; quitting ends the main loop, and
        // run() then rethrows it to its caller.
        app->setup_error_ = std::current_exception();
        g_application_quit(gapp);
    }
    return 0;
}

// Gives the automation session the existing main window's view instead of making a new one, or
// null when there is no such window.
GtkWidget* Application::Impl::on_automation_create_view(WebKitAutomationSession*, gpointer data) {
    auto* app = static_cast<Application*>(data);
    Window* main = app->window("main");
    return main ? GTK_WIDGET(main->view_) : nullptr;
}

void Application::Impl::on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
    auto* app = static_cast<Application*>(data);
    WebKitApplicationInfo* info = webkit_application_info_new();
    webkit_application_info_set_name(info, "ovra-desktop");
    webkit_automation_session_set_application_info(session, info);
    // The session holds its own reference by now, so ours is dropped.
    webkit_application_info_unref(info);
    g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), app);
}

Application::Application(ShellContext context) : context_(std::move(context)) {
    // With this flag GLib sends a second launch's arguments to the first instance, where they
    // arrive as the "command-line" signal connected below.
    app_ = gtk_application_new(context_.identifier.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
    g_signal_connect(app_, "command-line", G_CALLBACK(Impl::on_command_line), this);
}

Application::~Application() {
    // The runtime stops first, while the GTK application still exists.
    runtime_.stop();
    g_object_unref(app_);
}

void Application::on_close_requested(CloseHandler handler) { on_close_ = std::move(handler); }
// One handler per scheme: registering the same scheme again replaces the earlier one.
void Application::register_scheme(std::string scheme, SchemeHandler handler) {
    schemes_[std::move(scheme)] = std::move(handler);
}
void Application::on_second_instance(SecondInstanceHandler handler) { on_second_instance_ = std::move(handler); }
void Application::on_setup(SetupHandler handler) { on_setup_ = std::move(handler); }
void Application::on_invoke(InvokeHandler handler) { on_invoke_ = std::move(handler); }

int Application::run(int argc, char** argv) {
    int status = g_application_run(G_APPLICATION(app_), argc, argv);
    // Reached once the main loop has ended; a failed setup surfaces here as the original exception
    // instead of an exit status.
    if (setup_error_) std::rethrow_exception(setup_error_);
    return status;
}

void Application::quit() {
    // Goes through the main thread because the GLib application belongs to it, so quit() may be
    // called from elsewhere.
    on_main_thread([this] { g_application_quit(G_APPLICATION(app_)); });
}

namespace {
// One call to the bus daemon about our well-known name; its numeric answer, or 0.
guint32 ask_bus_about_name(GApplication* application, const char* method, GVariant* arguments) {
    GDBusConnection* bus = g_application_get_dbus_connection(application);
    const char* name = g_application_get_application_id(application);
    if (!bus || !name) {
        // The caller passes a floating variant that the bus call would have consumed. Without a
        // call it is sunk and released here, or it would leak.
        g_variant_unref(g_variant_ref_sink(arguments));
        return 0;
    }
    g_autoptr(GError) error = nullptr;
    // Blocks the calling thread for up to 5000 ms while the daemon answers.
    g_autoptr(GVariant) answer =
        g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    method, arguments, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    // The daemon's answers to these two methods start at 1, so 0 can stand for a failed call.
    if (!answer) return 0;
    guint32 code = 0;
    g_variant_get(answer, "(u)", &code);
    return code;
}
}  // namespace

bool Application::release_instance_name() {
    // The "(s)" format cannot take a null string, hence the empty one; without an identifier the
    // helper returns before calling, and the result is false.
    const char* name = g_application_get_application_id(G_APPLICATION(app_));
    // 1: the name was released.
    return ask_bus_about_name(G_APPLICATION(app_), "ReleaseName", g_variant_new("(s)", name ? name : "")) == 1;
}

bool Application::reclaim_instance_name() {
    const char* name = g_application_get_application_id(G_APPLICATION(app_));
    // 1: we are the primary owner again; 4: we already were.
    guint32 code = ask_bus_about_name(G_APPLICATION(app_), "RequestName", g_variant_new("(su)", name ? name : "", 0u));
    // Other answers mean that another process owns the name, for example 2, which puts us in the
    // queue for it.
    return code == 1 || code == 4;
}

}  // namespace shell
