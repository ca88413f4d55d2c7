// Requests to the app origin, to the bridge's scheme and to the schemes start-up
// registers; the bridge's calls are checked against the grant and dispatched here.
#include <cstdio>

#include "shell/shell_internal.hpp"

namespace shell {

using namespace detail;

namespace {

// A page-supplied name made safe for one diagnostic line.
std::string printable(std::string_view text) {
    std::string out;
    for (char c : text.substr(0, 64)) out += (c >= 0x20 && c < 0x7F) ? c : '?';
    return out;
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

}  // namespace

void Application::Impl::on_ipc_request(WebKitURISchemeRequest* request, gpointer data) {
    static_cast<Application*>(data)->handle_ipc(request);
}

void Application::Impl::on_app_request(WebKitURISchemeRequest* request, gpointer data) {
    static_cast<Application*>(data)->handle_app_scheme(request);
}

void Application::Impl::on_custom_request(WebKitURISchemeRequest* request, gpointer data) {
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

}  // namespace shell
