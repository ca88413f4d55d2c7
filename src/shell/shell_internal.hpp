#pragma once
// What the shell's own files share: the wrapper of one WebKit scheme request and the
// callbacks GTK and WebKit call into. Not for use outside the shell.
#include <gio/gio.h>
#include <libsoup/soup.h>

#include <atomic>
#include <string>
#include <vector>

#include "shell/gobject_ref.hpp"
#include "shell/main_thread.hpp"
#include "shell/shell.hpp"

namespace shell::detail {

inline std::string to_string(const char* text) { return text ? std::string(text) : std::string(); }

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
inline constexpr const char* REPLY_WITH_EVENTS = "application/x-ovra-reply-events+json";

inline std::vector<std::pair<std::string, std::string>> ipc_headers(const char* type) {
    return {{"Content-Type", type}, {"Access-Control-Allow-Origin", std::string(APP_ORIGIN)}, {"Cache-Control", "no-store"}};
}

struct SchemeBinding {
    Application* app;
    std::string scheme;
};

}  // namespace shell::detail

namespace shell {

// The callbacks GTK and WebKit call, defined beside what they serve: scheme requests in
// scheme.cpp, windows and their web views in window.cpp, the application's command line
// and automation in application.cpp.
struct Application::Impl {
    static void on_ipc_request(WebKitURISchemeRequest* request, gpointer data);
    static void on_app_request(WebKitURISchemeRequest* request, gpointer data);
    static void on_custom_request(WebKitURISchemeRequest* request, gpointer data);
    static gboolean on_delete_event(GtkWidget*, GdkEvent*, gpointer data);
    static void on_destroy(GtkWidget*, gpointer data);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                     gpointer data);
    static gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer);
    static GtkWidget* on_create(WebKitWebView*, WebKitNavigationAction*, gpointer);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer data);
    static gboolean on_user_message(WebKitWebView*, WebKitUserMessage* message, gpointer data);
    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer data);
    static void on_command_line_remote(Application* app, GApplicationCommandLine* command_line);
    static int on_command_line(GApplication* gapp, GApplicationCommandLine* command_line, gpointer data);
    static GtkWidget* on_automation_create_view(WebKitAutomationSession*, gpointer data);
    static void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer data);
};

}  // namespace shell
