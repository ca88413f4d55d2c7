#include "shell/shell.hpp"

#include <gio/gio.h>
#include <libsoup/soup.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "capture_permission.hpp"
#include "shell/bridge_script.hpp"
#include "shell/downloads.hpp"
#include "shell/gobject_ref.hpp"
#include "shell/main_thread.hpp"
#include "shell/script_dialogs.hpp"

namespace shell {
namespace {

std::string to_string(const char* text) { return text ? std::string(text) : std::string(); }

// A page-supplied name made safe for one diagnostic line.
std::string printable(std::string_view text) {
    std::string out;
    for (char c : text.substr(0, 64)) out += (c >= 0x20 && c < 0x7F) ? c : '?';
    return out;
}

// Finishes a WebKit scheme request on the main thread, exactly once. It holds a reference
// to the request for as long as an answer may still come, so an answer that arrives
// after WebKit gave up on the request (the page went away) finds a live object.
class SchemeRequestImpl final : public SchemeRequest, public std::enable_shared_from_this<SchemeRequestImpl> {
public:
    SchemeRequestImpl(WebKitURISchemeRequest* request, std::string window_label)
        : request_(Ref<WebKitURISchemeRequest>::retain(request)),
          uri_(to_string(webkit_uri_scheme_request_get_uri(request))),
          method_(to_string(webkit_uri_scheme_request_get_http_method(request))),
          window_label_(std::move(window_label)) {
        if (method_.empty()) method_ = "GET";
        if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
            SoupMessageHeadersIter iter;
            soup_message_headers_iter_init(&iter, headers);
            const char *name, *value;
            while (soup_message_headers_iter_next(&iter, &name, &value)) headers_.emplace_back(name, value);
        }
    }

    ~SchemeRequestImpl() override {
        if (!answered_.exchange(true)) {
            // Nobody answered: end the request rather than leave the page waiting.
            auto request = std::make_shared<Ref<WebKitURISchemeRequest>>(std::move(request_));
            on_main_thread([request] { finish_error(request->get(), "the request was dropped"); });
        } else if (!is_main_thread()) {
            // An answerer on another thread may hold the last reference: WebKit objects are
            // released on the main thread only.
            auto request = std::make_shared<Ref<WebKitURISchemeRequest>>(std::move(request_));
            on_main_thread([request] {});
        }
    }

    const std::string& uri() const override { return uri_; }
    const std::string& method() const override { return method_; }
    const std::string& window_label() const override { return window_label_; }

    std::optional<std::string> header(std::string_view name) const override {
        for (const auto& [key, value] : headers_) {
            if (g_ascii_strncasecmp(key.c_str(), std::string(name).c_str(), key.size() + 1) == 0) return value;
        }
        return std::nullopt;
    }

    void respond(int status, std::vector<std::pair<std::string, std::string>> headers, std::string body) override {
        if (answered_.exchange(true)) return;
        // Answered inside the handler (or later on the main thread): no trip through the
        // main loop's queue.
        if (is_main_thread()) {
            finish(status, std::move(headers), std::move(body));
            return;
        }
        on_main_thread([self = shared_from_this(), status, headers = std::move(headers), body = std::move(body)]() mutable {
            self->finish(status, std::move(headers), std::move(body));
        });
    }

    void fail(std::string message) override {
        if (answered_.exchange(true)) return;
        on_main_thread([self = shared_from_this(), message = std::move(message)] {
            finish_error(self->request_.get(), message);
        });
    }

    // The request body; read once, on the main thread, before the handler runs.
    static std::string read_body(WebKitURISchemeRequest* request) {
        std::string body;
        GInputStream* stream = webkit_uri_scheme_request_get_http_body(request);
        if (!stream) return body;
        Ref<GInputStream> owned(stream);
        char buffer[64 * 1024];
        for (;;) {
            gssize n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr);
            if (n <= 0) break;
            body.append(buffer, static_cast<std::size_t>(n));
        }
        return body;
    }

private:
    static void finish_error(WebKitURISchemeRequest* request, const std::string& message) {
        if (!request) return;
        GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_FAILED, message.c_str());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
    }

    void finish(int status, std::vector<std::pair<std::string, std::string>> headers, std::string body) {
        auto* bytes = g_bytes_new(body.data(), body.size());
        Ref<GInputStream> stream(g_memory_input_stream_new_from_bytes(bytes));
        g_bytes_unref(bytes);
        Ref<WebKitURISchemeResponse> response(
            webkit_uri_scheme_response_new(stream.get(), static_cast<gint64>(body.size())));
        webkit_uri_scheme_response_set_status(response.get(), static_cast<guint>(status), nullptr);
        SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
        for (const auto& [name, value] : headers) {
            if (g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
                webkit_uri_scheme_response_set_content_type(response.get(), value.c_str());
            }
            soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
        }
        webkit_uri_scheme_response_set_http_headers(response.get(), soup_headers);  // takes them over
        webkit_uri_scheme_request_finish_with_response(request_.get(), response.get());
    }

    Ref<WebKitURISchemeRequest> request_;
    std::string uri_, method_, window_label_;
    std::vector<std::pair<std::string, std::string>> headers_;
    std::atomic<bool> answered_{false};
};

// The type of a command's answer that carries events too: [number, [events], reply].
constexpr const char* REPLY_WITH_EVENTS = "application/x-ovra-reply-events+json";

// Event deliveries at least this long go to the page as a script rather than as the
// answer to its poll.
constexpr std::size_t script_delivery_size = 16 * 1024;

std::vector<std::pair<std::string, std::string>> ipc_headers(const char* type) {
    return {{"Content-Type", type}, {"Access-Control-Allow-Origin", std::string(APP_ORIGIN)}, {"Cache-Control", "no-store"}};
}

// The reply of one bridge call: JSON with 200, or the failure text with 400.
class IpcReply final : public Reply {
public:
    IpcReply(std::shared_ptr<SchemeRequest> request, Application* app, std::weak_ptr<void> alive, std::string label)
        : request_(std::move(request)), app_(app), alive_(std::move(alive)), label_(std::move(label)) {}
    ~IpcReply() override {
        if (!answered_.exchange(true)) send(500, "the command ended without an answer", "text/plain");
    }
    void resolve(json value) override {
        if (answered_.exchange(true)) return;
        std::string body = dump_compact(value);
        if (is_main_thread()) {
            app_->finish_reply(request_, label_, std::move(body));
            return;
        }
        on_main_thread([request = request_, app = app_, alive = alive_, label = label_, body = std::move(body)]() mutable {
            // Main-thread work queued while the application went away: answered plainly.
            if (alive.expired()) return request->respond(200, ipc_headers("application/json"), std::move(body));
            app->finish_reply(request, label, std::move(body));
        });
    }
    void reject(std::string message) override {
        if (answered_.exchange(true)) return;
        send(400, std::move(message), "text/plain; charset=utf-8");
    }
    // The request is answered elsewhere, later (an open event poll).
    void hand_over() { answered_ = true; }

private:
    void send(int status, std::string body, const char* type) { request_->respond(status, ipc_headers(type), std::move(body)); }
    std::shared_ptr<SchemeRequest> request_;
    Application* app_;
    std::weak_ptr<void> alive_;
    std::string label_;
    std::atomic<bool> answered_{false};
};

struct SchemeBinding {
    Application* app;
    std::string scheme;
};

}  // namespace

struct Application::Impl {
    static void on_ipc_request(WebKitURISchemeRequest* request, gpointer data) {
        static_cast<Application*>(data)->handle_ipc(request);
    }
    static void on_app_request(WebKitURISchemeRequest* request, gpointer data) {
        static_cast<Application*>(data)->handle_app_scheme(request);
    }
    static void on_custom_request(WebKitURISchemeRequest* request, gpointer data) {
        auto* binding = static_cast<SchemeBinding*>(data);
        Application* app = binding->app;
        Window* window = app->window_of_view(webkit_uri_scheme_request_get_web_view(request));
        auto wrapped = std::make_shared<SchemeRequestImpl>(request, window ? window->label() : std::string());
        try {
            app->schemes_.at(binding->scheme)(wrapped);
        } catch (const std::exception& e) {
            wrapped->fail(e.what());
        }
    }

    static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data) {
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

    static void on_destroy(GtkWidget*, gpointer data) {
        auto* window = static_cast<Window*>(data);
        Application* app = window->app_;
        window->window_ = nullptr;
        window->view_ = nullptr;
        window->end_page();
        std::erase_if(app->windows_, [window](const auto& w) { return w.get() == window; });
    }

    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer data) {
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
    static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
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
    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }

    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data) {
        // A new document has no listeners yet: the old page's subscriptions end with it.
        if (event == WEBKIT_LOAD_COMMITTED) static_cast<Window*>(data)->end_page();
    }

    static void on_command_line_remote(Application* app, GApplicationCommandLine* command_line) {
        int argc = 0;
        gchar** argv = g_application_command_line_get_arguments(command_line, &argc);
        std::vector<std::string> args(argv, argv + argc);
        g_strfreev(argv);
        std::string cwd = to_string(g_application_command_line_get_cwd(command_line));
        if (!app->on_second_instance_) return;
        try {
            app->on_second_instance_(std::move(args), std::move(cwd));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "ovra-desktop: handing over a second launch failed: %s\n", e.what());
        }
    }

    static int on_command_line(GApplication* gapp, GApplicationCommandLine* command_line, gpointer data) {
        auto* app = static_cast<Application*>(data);
        if (g_application_command_line_get_is_remote(command_line)) {
            on_command_line_remote(app, command_line);
            return 0;
        }
        if (app->set_up_) return 0;
        app->set_up_ = true;
        try {
            if (app->on_setup_) app->on_setup_(*app);
        } catch (...) {
            app->setup_error_ = std::current_exception();
            g_application_quit(gapp);
        }
        return 0;
    }

    static GtkWidget* on_automation_create_view(WebKitAutomationSession*, gpointer data) {
        auto* app = static_cast<Application*>(data);
        Window* main = app->window("main");
        return main ? GTK_WIDGET(main->view_) : nullptr;
    }

    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
        auto* app = static_cast<Application*>(data);
        WebKitApplicationInfo* info = webkit_application_info_new();
        webkit_application_info_set_name(info, "ovra-desktop");
        webkit_automation_session_set_application_info(session, info);
        webkit_application_info_unref(info);
        g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_view), app);
    }
};

// ---- Window ---------------------------------------------------------------------------

namespace {

void append_entry(std::string& out, const std::string& event, const std::string& payload) {
    if (!out.empty() && out.back() != '[') out += ',';
    out += '[';
    out += dump_compact(event);
    out += ',';
    out += payload;
    out += ']';
}

// Whether a payload could mean something else as a script literal than as JSON: a member
// named "__proto__" (however its name is escaped) is an ordinary member to JSON.parse but
// sets the object's prototype in a literal. Such deliveries go the poll's way, which the
// page reads with JSON.parse, so every size means the same.
bool literal_differs(std::string_view payload) {
    return payload.find("__proto__") != std::string_view::npos || payload.find("\\u") != std::string_view::npos;
}

// A script the page could not evaluate (an engine limit, a page that went away) would
// leave its number missing, and the page hands deliveries on strictly in order: an empty
// delivery with the same number takes its place, so the rest still come.
void replace_failed_delivery(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::string> empty(static_cast<std::string*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (value) g_object_unref(value);
    if (!error) return;
    g_error_free(error);
    webkit_web_view_evaluate_javascript(WEBKIT_WEB_VIEW(source), empty->c_str(), static_cast<gssize>(empty->size()),
                                        nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace

// Small deliveries answer the page's open poll, the quickest way into the page; large
// ones go in as a script, as WebKit hands a scheme's answer over in small pieces. The two
// ways can overtake each other, so every delivery carries its number and the bridge
// hands them to the page in order; a script carries the page's id too, so that one that
// reaches the next document is ignored there.
void Window::deliver_events(const std::vector<Emitted>& batch, bool by_poll) {
    if (listening_page_.empty()) return;
    std::vector<const Emitted*> mine;
    std::size_t length = undelivered_.size();
    // What waits for the poll already keeps that way, whatever joins it.
    bool as_json = literal_differs(undelivered_);
    for (const auto& entry : batch) {
        const auto& [label, event, payload] = entry;
        if (!label.empty() && label != label_) continue;
        if (!subscriptions_.contains(event)) continue;
        mine.push_back(&entry);
        length += event.size() + payload.size() + 8;
        as_json = as_json || literal_differs(payload);
    }
    if (length == 0) return;
    if (length < script_delivery_size || as_json) {
        for (const auto* entry : mine) append_entry(undelivered_, std::get<1>(*entry), std::get<2>(*entry));
        if (!by_poll || !poll_) return;  // a reply takes them, or the bridge reopens its poll in a moment
        auto poll = std::move(poll_);
        poll_.reset();
        poll->respond(200, ipc_headers("application/json"), take_undelivered());
        return;
    }
    if (!view_) return;
    // One call with one literal, [page, number, [entries]]: the engine reads that shape far
    // faster than any other (a second argument costs it more than a third of a streamed
    // body's throughput), and streamed bodies are made of these. Written once, in place.
    std::string head = "window.__OVRA_IPC__&&window.__OVRA_IPC__.deliver([";
    head += dump_compact(listening_page_);
    head += ',';
    head += std::to_string(next_delivery_++);
    head += ",[";
    std::string script;
    script.reserve(head.size() + length + 8);
    script += head;
    script += undelivered_;
    undelivered_.clear();
    for (const auto* entry : mine) append_entry(script, std::get<1>(*entry), std::get<2>(*entry));
    script += "]]);";
    auto* empty = new std::string(head + "]]);");
    webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, replace_failed_delivery, empty);
}

// What has not been delivered, as one numbered delivery: [number, [entries]], or
// [number, [entries], reply] when it travels with a command's reply.
std::string Window::take_undelivered(std::string_view reply_json) {
    std::string body;
    body.reserve(undelivered_.size() + reply_json.size() + 32);
    body += '[';
    body += std::to_string(next_delivery_++);
    body += ",[";
    body += undelivered_;
    body += ']';
    if (!reply_json.empty()) {
        body += ',';
        body += reply_json;
    }
    body += ']';
    undelivered_.clear();
    return body;
}

// A new document (or none): the old page's listeners, its open poll and whatever it did
// not collect end with it; the new page starts listening afresh.
void Window::end_page() {
    subscriptions_.clear();
    listening_page_.clear();
    undelivered_.clear();
    next_delivery_ = 0;
    if (auto poll = std::move(poll_)) {
        poll_.reset();
        poll->respond(409, ipc_headers("text/plain; charset=utf-8"), "the page that listened is gone");
    }
}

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

// ---- Application ----------------------------------------------------------------------

Application::Application(ShellContext context) : context_(std::move(context)) {
    app_ = gtk_application_new(context_.identifier.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
    g_signal_connect(app_, "command-line", G_CALLBACK(Impl::on_command_line), this);
}

Application::~Application() {
    runtime_.stop();
    g_object_unref(app_);
}

void Application::on_close_requested(CloseHandler handler) { on_close_ = std::move(handler); }
void Application::register_scheme(std::string scheme, SchemeHandler handler) {
    schemes_[std::move(scheme)] = std::move(handler);
}
void Application::on_second_instance(SecondInstanceHandler handler) { on_second_instance_ = std::move(handler); }
void Application::on_setup(SetupHandler handler) { on_setup_ = std::move(handler); }
void Application::on_invoke(InvokeHandler handler) { on_invoke_ = std::move(handler); }

int Application::run(int argc, char** argv) {
    int status = g_application_run(G_APPLICATION(app_), argc, argv);
    if (setup_error_) std::rethrow_exception(setup_error_);
    return status;
}

void Application::quit() {
    on_main_thread([this] { g_application_quit(G_APPLICATION(app_)); });
}

namespace {
// One call to the bus daemon about our well-known name; its numeric answer, or 0.
guint32 ask_bus_about_name(GApplication* application, const char* method, GVariant* arguments) {
    GDBusConnection* bus = g_application_get_dbus_connection(application);
    const char* name = g_application_get_application_id(application);
    if (!bus || !name) {
        g_variant_unref(g_variant_ref_sink(arguments));
        return 0;
    }
    g_autoptr(GError) error = nullptr;
    g_autoptr(GVariant) answer =
        g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                                    method, arguments, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 5000, nullptr, &error);
    if (!answer) return 0;
    guint32 code = 0;
    g_variant_get(answer, "(u)", &code);
    return code;
}
}  // namespace

bool Application::release_instance_name() {
    const char* name = g_application_get_application_id(G_APPLICATION(app_));
    // 1: the name was released.
    return ask_bus_about_name(G_APPLICATION(app_), "ReleaseName", g_variant_new("(s)", name ? name : "")) == 1;
}

bool Application::reclaim_instance_name() {
    const char* name = g_application_get_application_id(G_APPLICATION(app_));
    // 1: we are the primary owner again; 4: we already were.
    guint32 code = ask_bus_about_name(G_APPLICATION(app_), "RequestName", g_variant_new("(su)", name ? name : "", 0u));
    return code == 1 || code == 4;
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

void Application::handle_app_scheme(WebKitURISchemeRequest* request) {
    auto wrapped = std::make_shared<SchemeRequestImpl>(request, "");
    const char* path = webkit_uri_scheme_request_get_path(request);
    // WebKit hands over the path still percent-encoded, as the lookup expects.
    const assets::Entry* entry = context_.assets ? assets::resolve(*context_.assets, to_string(path)) : nullptr;
    if (!entry) {
        wrapped->fail("asset not found: " + to_string(path));
        return;
    }
    auto bytes = assets::inflate(*entry);
    if (!bytes) {
        wrapped->fail("asset damaged: " + std::string(entry->key));
        return;
    }
    std::vector<std::pair<std::string, std::string>> headers{{"Content-Type", std::string(assets::mime_type(entry->key))}};
    if (entry->key.ends_with(".html")) {
        headers.emplace_back("Content-Security-Policy",
                             assets::policy_for_page(*context_.assets, context_.policy, entry->key));
    }
    wrapped->respond(200, std::move(headers), std::move(*bytes));
}

void Application::handle_ipc(WebKitURISchemeRequest* request) {
    Window* window = window_of_view(webkit_uri_scheme_request_get_web_view(request));
    auto wrapped = std::make_shared<SchemeRequestImpl>(request, window ? window->label() : std::string());
    std::string body = SchemeRequestImpl::read_body(request);
    if (wrapped->method() == "OPTIONS") {
        wrapped->respond(204, {{"Access-Control-Allow-Origin", std::string(APP_ORIGIN)},
                               {"Access-Control-Allow-Methods", "POST"},
                               {"Access-Control-Allow-Headers", "Content-Type"}}, "");
        return;
    }
    auto reply = std::make_shared<IpcReply>(wrapped, this, alive_, window ? window->label() : std::string());

    const char* raw_path = webkit_uri_scheme_request_get_path(request);
    std::string command = assets::percent_decode(to_string(raw_path));
    if (command.starts_with('/')) command.erase(0, 1);

    // WebKit does not say which frame made a call, so the grant is checked against the
    // Origin the web process put on the request: only the app origin's own pages qualify,
    // never a frame of another scheme inside them.
    auto origin = wrapped->header("Origin");
    bool from_app = origin && *origin == APP_ORIGIN && window != nullptr && wrapped->method() == "POST";
    // Collecting events is part of listening: a window that may listen may collect.
    const std::string_view granted_as = command == EVENT_POLL ? EVENT_LISTEN : std::string_view(command);
    bool granted = from_app && context_.granted && context_.granted(granted_as, window->label());
    if (!granted) {
        std::fprintf(stderr, "ovra-desktop: refused the command %s %s\n", printable(command).c_str(),
                     from_app ? "outside the grant" : "from a page outside the app");
        reply->reject("command " + command + " not allowed");
        return;
    }
    std::string label = window->label();
    body_reader_.read(std::move(body), [this, alive = std::weak_ptr<void>(alive_), label = std::move(label),
                                        command = std::move(command), wrapped, reply](json args) mutable {
        // Gone with the application: the reply answers for itself as it is dropped.
        if (alive.expired()) return;
        dispatch_ipc(label, std::move(command), std::move(args), wrapped, reply);
    });
}

void Application::dispatch_ipc(const std::string& label, std::string command, json args,
                               const std::shared_ptr<SchemeRequest>& wrapped, const std::shared_ptr<Reply>& reply) {
    Window* window = this->window(label);
    if (!window) return reply->reject("the window of command " + command + " is gone");
    if (args.is_discarded() || !args.is_object()) {
        reply->reject("invalid arguments for command " + command + ": expected a JSON object");
        return;
    }

    if (command == EVENT_POLL) {
        // Only the page that listens now collects; a poll of a page that is gone (or of
        // one that never listened) is told so and stops.
        auto page = args.find("page");
        if (window->listening_page_.empty() || page == args.end() || !page->is_string() ||
            page->get_ref<const std::string&>() != window->listening_page_) {
            reply->reject("not the page that listens");
            return;
        }
        std::static_pointer_cast<IpcReply>(reply)->hand_over();
        if (auto older = std::move(window->poll_)) older->respond(409, ipc_headers("text/plain; charset=utf-8"), "a newer poll took over");
        window->poll_ = wrapped;
        window->deliver_events({});
        return;
    }

    if (command == EVENT_LISTEN || command == EVENT_UNLISTEN) {
        auto event = args.find("event");
        if (event == args.end() || !event->is_string()) {
            reply->reject("invalid args for command " + command + ": missing string key event");
            return;
        }
        std::string name = event->get<std::string>();
        if (command == EVENT_LISTEN) {
            ++window->subscriptions_[name];
            if (auto page = args.find("page"); page != args.end() && page->is_string()) {
                window->listening_page_ = page->get<std::string>();
            }
        } else if (auto found = window->subscriptions_.find(name); found != window->subscriptions_.end()) {
            window->subscriptions_.erase(found);
        }
        reply->resolve(nullptr);
        return;
    }
    if (!on_invoke_) {
        reply->reject("command " + command + " not found");
        return;
    }
    try {
        on_invoke_(Invocation{command, std::move(args), window->label(), reply});
    } catch (const std::exception& e) {
        reply->reject(e.what());
    }
}

void Application::emit(std::string_view event, json payload) { queue_emit("", event, dump_compact(payload)); }

void Application::emit_to(std::string_view label, std::string_view event, json payload) {
    queue_emit(std::string(label), event, dump_compact(payload));
}

void Application::emit_text(std::string_view event, std::string payload_json) {
    queue_emit("", event, std::move(payload_json));
}

void Application::queue_emit(std::string label, std::string_view event, std::string payload_json) {
    std::lock_guard lock(emit_mutex_);
    pending_emits_.emplace_back(std::move(label), std::string(event), std::move(payload_json));
    if (!flush_scheduled_) {
        flush_scheduled_ = true;
        on_main_thread([this] { flush_emits(); });
    }
}

// Everything emitted since the last flush, in order, to each window that listens for it.
void Application::flush_emits(const Window* carrier) {
    std::vector<Window::Emitted> batch;
    {
        std::lock_guard lock(emit_mutex_);
        batch.swap(pending_emits_);
        flush_scheduled_ = false;
    }
    for (auto& window : windows_) window->deliver_events(batch, window.get() != carrier);
}

// The events an agent sends right after its reply (a bridged response's body and end)
// are usually here by the time the reply is answered: carried in the same answer, the
// page has them without a second trip. They are numbered like any delivery, so the
// bridge keeps their place in the order; it hands them on before the reply itself.
void Application::finish_reply(const std::shared_ptr<SchemeRequest>& request, const std::string& label,
                               std::string reply_json) {
    Window* carrier = window(label);
    if (carrier) flush_emits(carrier);
    if (!carrier || carrier->undelivered_.empty()) {
        request->respond(200, ipc_headers("application/json"), std::move(reply_json));
        return;
    }
    request->respond(200, ipc_headers(REPLY_WITH_EVENTS), carrier->take_undelivered(reply_json));
}

}  // namespace shell
