// Windows and their web views: the web context every view shares, what a view may
// navigate to, open or capture, and the window's own calls.
#include <cstdio>
#include <filesystem>
#include <stdexcept>

#include "shell/bridge_script.hpp"
#include "shell/capture_permission.hpp"
#include "shell/downloads.hpp"
#include "shell/page_extension.hpp"
#include "shell/script_dialogs.hpp"
#include "shell/shell_internal.hpp"

namespace shell {

using namespace detail;

gboolean Application::Impl::on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
    auto* window = static_cast<Window*>(data);
    Application* app = window->app_;
    if (!app->on_close_) return FALSE;
    try {
        return app->on_close_(*window) ? TRUE : FALSE;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ovra-desktop: the close handler failed: %s\n", e.what());
        return TRUE;
    }
}

void Application::Impl::on_destroy(GtkWidget*, gpointer data) {
    auto* window = static_cast<Window*>(data);
    Application* app = window->app_;
    window->window_ = nullptr;
    window->view_ = nullptr;
    window->end_page();
    std::erase_if(app->windows_, [window](const auto& w) { return w.get() == window; });
}

gboolean Application::Impl::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                             WebKitPolicyDecisionType type, gpointer data) {
    auto* window = static_cast<Window*>(data);
    if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
        return FALSE;
    auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
    WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    std::string uri = to_string(webkit_uri_request_get_uri(request));
    try {
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
            webkit_policy_decision_ignore(decision);
            if (window->on_new_window_) window->on_new_window_(uri);
            return TRUE;
        }
        if (!window->on_navigation_) return FALSE;
        if (window->on_navigation_(uri)) {
            webkit_policy_decision_use(decision);
        } else {
            webkit_policy_decision_ignore(decision);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ovra-desktop: a navigation hook failed: %s\n", e.what());
        webkit_policy_decision_ignore(decision);
    }
    return TRUE;
}

// The microphone (and the list of capture devices) is for the app's own pages only.
// WebKit does not say which frame asked, so the rule is on the top-level document;
// a canvas page framed by the app is held back earlier by the frame's permissions
// policy, which the app never widens. Every request is answered here, exactly once;
// any other kind of request is left to WebKit's default, which refuses it.
gboolean Application::Impl::on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
    if (!WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request) && !WEBKIT_IS_DEVICE_INFO_PERMISSION_REQUEST(request))
        return FALSE;
    Ref<WebKitPermissionRequest> held = Ref<WebKitPermissionRequest>::retain(request);
    bool allowed = false;
    if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(request)) {
        auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(request);
        // Only sound: no camera and no screen.
        allowed = webkit_user_media_permission_is_for_audio_device(media) &&
                  !webkit_user_media_permission_is_for_video_device(media) &&
                  !webkit_user_media_permission_is_for_display_device(media);
    } else {
        allowed = true;
    }
    allowed = allowed && capture_permission::allowed_for(to_string(webkit_web_view_get_uri(view)));
    if (allowed) {
        webkit_permission_request_allow(held.get());
    } else {
        webkit_permission_request_deny(held.get());
    }
    return TRUE;
}

// New windows are never created by the web view itself.
GtkWidget* Application::Impl::on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

void Application::Impl::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
    // A new document has no listeners yet: the old page's subscriptions end with it.
    if (event == WEBKIT_LOAD_COMMITTED) static_cast<Window*>(data)->end_page();
}

// The shell's extension says so when the web process makes the page; a new web process
// (after the old one ended) says so again if it has the extension.
gboolean Application::Impl::on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data) {
    if (std::string_view(webkit_user_message_get_name(message)) != PAGE_EXTENSION_READY) return FALSE;
    static_cast<Window*>(data)->page_extension_ready_ = true;
    return TRUE;
}

void Application::Impl::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data) {
    static_cast<Window*>(data)->page_extension_ready_ = false;
}

namespace {

// The folder with the shell's extension for the web process, beside the program; none when
// it is not there (the program copied on its own), and pages then get every delivery as text.
std::string page_extension_folder() {
    std::error_code error;
    std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return {};
    std::filesystem::path folder = program.parent_path() / PAGE_EXTENSION_FOLDER;
    if (!std::filesystem::is_regular_file(folder / PAGE_EXTENSION_FILE, error)) return {};
    return folder.string();
}

}  // namespace

void Window::unminimize() {
    if (window_) gtk_window_deiconify(window_);
}
void Window::show() {
    if (window_) gtk_widget_show(GTK_WIDGET(window_));
}
void Window::hide() {
    if (window_) gtk_widget_hide(GTK_WIDGET(window_));
}
void Window::set_focus() {
    if (window_) gtk_window_present_with_time(window_, GDK_CURRENT_TIME);
}
bool Window::is_visible() const { return window_ && gtk_widget_get_visible(GTK_WIDGET(window_)); }
bool Window::is_focused() const { return window_ && gtk_window_is_active(window_); }
void Window::destroy() {
    if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
}

Window* Application::window(std::string_view label) {
    for (auto& window : windows_) {
        if (window->label_ == label) return window.get();
    }
    return nullptr;
}

Window* Application::window_of_view(WebKitWebView* view) {
    for (auto& window : windows_) {
        if (window->view_ == view) return window.get();
    }
    return nullptr;
}

WebKitWebContext* Application::web_context(std::optional<std::uint16_t> proxy_port) {
    if (web_context_) return web_context_;
    // Local storage and IndexedDB persist under the user's data directory.
    g_autofree char* data_dir = g_build_filename(g_get_user_data_dir(), context_.identifier.c_str(), nullptr);
    g_autofree char* cache_dir = g_build_filename(g_get_user_cache_dir(), context_.identifier.c_str(), nullptr);
    Ref<WebKitWebsiteDataManager> manager(WEBKIT_WEBSITE_DATA_MANAGER(g_object_new(
        WEBKIT_TYPE_WEBSITE_DATA_MANAGER, "base-data-directory", data_dir, "base-cache-directory", cache_dir, nullptr)));

    // Every connection of every page goes through the given proxy; without one, through
    // port 9 on loopback, where nothing answers, so pages get no network rather than a
    // direct connection. Nothing is exempt from the proxy.
    std::string proxy = "http://127.0.0.1:" + std::to_string(proxy_port.value_or(9));
    const char* no_exceptions[] = {nullptr};
    WebKitNetworkProxySettings* settings = webkit_network_proxy_settings_new(proxy.c_str(), no_exceptions);
    webkit_website_data_manager_set_network_proxy_settings(manager.get(), WEBKIT_NETWORK_PROXY_MODE_CUSTOM, settings);
    webkit_network_proxy_settings_free(settings);

    web_context_ = webkit_web_context_new_with_website_data_manager(manager.get());
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(web_context_);

    webkit_web_context_register_uri_scheme(web_context_, std::string(APP_SCHEME).c_str(), Impl::on_app_request, this, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(security, std::string(APP_SCHEME).c_str());
    webkit_web_context_register_uri_scheme(web_context_, std::string(IPC_SCHEME).c_str(), Impl::on_ipc_request, this, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(security, std::string(IPC_SCHEME).c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(IPC_SCHEME).c_str());
    for (auto& [scheme, handler] : schemes_) {
        auto* binding = new SchemeBinding{this, scheme};
        webkit_web_context_register_uri_scheme(web_context_, scheme.c_str(), Impl::on_custom_request, binding,
                                               [](gpointer data) { delete static_cast<SchemeBinding*>(data); });
        webkit_security_manager_register_uri_scheme_as_secure(security, scheme.c_str());
    }
    if (context_.automation) {
        webkit_web_context_set_automation_allowed(web_context_, TRUE);
        g_signal_connect(web_context_, "automation-started", G_CALLBACK(Impl::on_automation_started), this);
    }
    if (std::string folder = page_extension_folder(); !folder.empty()) {
        webkit_web_context_set_web_extensions_directory(web_context_, folder.c_str());
        std::string token(PAGE_EXTENSION_TOKEN);
        webkit_web_context_set_web_extensions_initialization_user_data(web_context_, g_variant_new_string(token.c_str()));
    }
    save_downloads(web_context_);
    return web_context_;
}

Window& Application::create_window(WindowOptions options) {
    if (window(options.label)) throw std::runtime_error("a window labelled " + options.label + " already exists");
    WebKitWebContext* context = web_context(options.proxy_port);

    Ref<WebKitUserContentManager> content(webkit_user_content_manager_new());
    auto add_script = [&](std::string_view source) {
        std::string text(source);
        WebKitUserScript* script = webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                          WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
        webkit_user_content_manager_add_script(content.get(), script);
        webkit_user_script_unref(script);
    };
    add_script(BRIDGE_SCRIPT);
    for (const auto& script : options.init_scripts) add_script(script);

    Ref<WebKitSettings> settings(webkit_settings_new());
    // Nothing may reach the network around the proxy. (This WebKit no longer prefetches
    // DNS at all, so only WebRTC needs turning off.)
    webkit_settings_set_enable_webrtc(settings.get(), FALSE);
    webkit_settings_set_enable_developer_extras(settings.get(), FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings.get(), FALSE);
    // Dictation and the voice conversation capture the microphone through Web Audio and an
    // audio worklet; who may capture is decided per request (on_permission_request).
    webkit_settings_set_enable_media_stream(settings.get(), TRUE);
    webkit_settings_set_enable_webaudio(settings.get(), TRUE);
    // Automated tests have no sound card: WebKit's mock capture devices stand in for one.
    if (context_.automation) webkit_settings_set_enable_mock_capture_devices(settings.get(), TRUE);

    auto window = std::make_unique<Window>();
    window->label_ = options.label;
    window->app_ = this;
    window->on_navigation_ = std::move(options.on_navigation);
    window->on_new_window_ = std::move(options.on_new_window);

    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager",
                                              content.get(), "settings", settings.get(), "is-controlled-by-automation",
                                              context_.automation ? TRUE : FALSE, nullptr));
    auto* gtk_window = GTK_WINDOW(gtk_application_window_new(app_));
    gtk_window_set_title(gtk_window, options.title.c_str());
    gtk_window_set_default_size(gtk_window, static_cast<int>(options.width), static_cast<int>(options.height));
    gtk_window_set_resizable(gtk_window, options.resizable);
    gtk_window_set_decorated(gtk_window, options.decorated);
    if (!context_.window_icon.empty()) {
        GdkPixbuf* icon = gdk_pixbuf_new_from_data(context_.window_icon.data(), GDK_COLORSPACE_RGB, TRUE, 8,
                                                   context_.window_icon_size, context_.window_icon_size,
                                                   context_.window_icon_size * 4, nullptr, nullptr);
        gtk_window_set_icon(gtk_window, icon);
        g_object_unref(icon);
    }
    gtk_container_add(GTK_CONTAINER(gtk_window), GTK_WIDGET(view));
    window->window_ = gtk_window;
    window->view_ = view;

    Window* raw = window.get();
    g_signal_connect(gtk_window, "delete-event", G_CALLBACK(Impl::on_delete_event), raw);
    g_signal_connect(gtk_window, "destroy", G_CALLBACK(Impl::on_destroy), raw);
    g_signal_connect(view, "decide-policy", G_CALLBACK(Impl::on_decide_policy), raw);
    g_signal_connect(view, "create", G_CALLBACK(Impl::on_create), raw);
    g_signal_connect(view, "load-changed", G_CALLBACK(Impl::on_load_changed), raw);
    g_signal_connect(view, "user-message-received", G_CALLBACK(Impl::on_user_message), raw);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(Impl::on_web_process_terminated), raw);
    handle_script_dialogs(view);
    g_signal_connect(view, "permission-request", G_CALLBACK(Impl::on_permission_request), raw);
    windows_.push_back(std::move(window));

    std::string url = options.url;
    if (url.find("://") == std::string::npos) url = std::string(APP_ORIGIN) + "/" + (url.starts_with('/') ? url.substr(1) : url);
    webkit_web_view_load_uri(view, url.c_str());
    gtk_widget_show(GTK_WIDGET(view));
    if (options.visible) {
        gtk_widget_show(GTK_WIDGET(gtk_window));
        if (options.focused) gtk_window_present(gtk_window);
    }
    return *raw;
}

}  // namespace shell
