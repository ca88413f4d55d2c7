#pragma once
// Our web-view shell over GTK 3 and WebKitGTK 4.1: one GtkApplication (single instance on
// the session bus), windows built from a description and found by label, the app origin
// that serves the embedded front end, the page bridge `window.__OVRA_IPC__` with the
// command grant, events emitted to pages, custom URI schemes, and shared state by type.
//
// Threads: everything that touches GTK or WebKit runs on the main thread. Calls marked
// "any thread" hand their work to the main thread themselves.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <tuple>
#include <vector>

#include "shell/assets.hpp"
#include "base/json.hpp"
#include "base/runtime.hpp"
#include "shell/body_reader.hpp"

namespace shell {

// The app origin: every page of the front end is served from here.
inline constexpr std::string_view APP_SCHEME = "ovra";
inline constexpr std::string_view APP_ORIGIN = "ovra://localhost";
// The page bridge posts its calls to this scheme; the shell checks each call's origin.
inline constexpr std::string_view IPC_SCHEME = "ipc";
// The shell's own commands behind `listen`.
inline constexpr std::string_view EVENT_LISTEN = "event_listen";
inline constexpr std::string_view EVENT_UNLISTEN = "event_unlisten";
// The page bridge keeps one call of this kind open; the shell answers it with the events
// emitted since the last answer. Allowed wherever `EVENT_LISTEN` is.
inline constexpr std::string_view EVENT_POLL = "event_poll";

class Application;
class SchemeRequest;

// Decides whether a navigation of the window's web view (any frame) may proceed.
using NavigationHook = std::function<bool(const std::string& uri)>;
// Told about a request for a new window; the shell never opens one itself.
using NewWindowHook = std::function<void(const std::string& uri)>;

struct WindowOptions {
    std::string label;
    std::string url;  // absolute address, or a path of the app origin
    std::string title;
    double width = 800, height = 600;
    bool resizable = true, decorated = true, visible = true, focused = true;
    std::vector<std::string> init_scripts;  // top frame only, at document start
    // The web view's HTTP proxy on 127.0.0.1 (applies to the whole web context).
    std::optional<std::uint16_t> proxy_port;
    NavigationHook on_navigation;
    NewWindowHook on_new_window;
};

// One window with its web view. Main thread only.
class Window {
public:
    const std::string& label() const { return label_; }
    GtkWindow* gtk_window() const { return window_; }
    WebKitWebView* web_view() const { return view_; }

    void unminimize();
    void show();
    void hide();
    void set_focus();
    bool is_visible() const;
    bool is_focused() const;
    // Destroys the window without raising a new close request.
    void destroy();

private:
    friend class Application;
    std::string label_;
    GtkWindow* window_ = nullptr;  // owned by GTK (the application holds it)
    WebKitWebView* view_ = nullptr;
    NavigationHook on_navigation_;
    NewWindowHook on_new_window_;
    std::map<std::string, int, std::less<>> subscriptions_;  // event name -> listeners
    // Event delivery: the page that listens now (its bridge's own id), its open
    // `EVENT_POLL` call, the entries ("[event,payload]", comma-joined) not yet sent, and
    // the number of the next delivery (the bridge puts deliveries back in this order).
    std::string listening_page_;
    std::shared_ptr<SchemeRequest> poll_;
    std::string undelivered_;
    std::uint64_t next_delivery_ = 0;
    // Whether the shell's extension runs in this view's web process (it says so when the
    // process makes the page), so deliveries with bytes can go to it as bytes.
    bool page_extension_ready_ = false;
    struct Emitted {
        std::string label;    // "" for every window
        std::string event;
        std::string payload;  // JSON text
        std::shared_ptr<const std::string> bytes;  // bytes handed to the page beside the payload
    };
    void deliver_events(const std::vector<Emitted>& batch, bool by_poll = true);
    std::string take_undelivered(std::string_view reply_json = {});
    void end_page();
    Application* app_ = nullptr;
};

// The reply channel of one call from the page: answered exactly once, from any thread.
// Dropping it unanswered rejects the call.
class Reply {
public:
    virtual ~Reply() = default;
    virtual void resolve(json value) = 0;
    virtual void reject(std::string message) = 0;
};

struct Invocation {
    std::string command;
    json args;  // always an object
    std::string window_label;
    std::shared_ptr<Reply> reply;
};

// One request to a custom scheme, answered exactly once from any thread.
class SchemeRequest {
public:
    virtual ~SchemeRequest() = default;
    virtual const std::string& uri() const = 0;
    virtual const std::string& method() const = 0;
    // The request's header value, if present (case-insensitive name).
    virtual std::optional<std::string> header(std::string_view name) const = 0;
    // Label of the window whose page made the request ("" when unknown).
    virtual const std::string& window_label() const = 0;
    virtual void respond(int status, std::vector<std::pair<std::string, std::string>> headers, std::string body) = 0;
    virtual void fail(std::string message) = 0;
};

using SchemeHandler = std::function<void(std::shared_ptr<SchemeRequest>)>;
using InvokeHandler = std::function<void(Invocation)>;
// Returns true to keep the window open (the close request is cancelled).
using CloseHandler = std::function<bool(Window&)>;
using SecondInstanceHandler = std::function<void(std::vector<std::string> args, std::string cwd)>;
using SetupHandler = std::function<void(Application&)>;

// What the shell needs of the built-in context.
struct ShellContext {
    std::string identifier;                 // application id on the session bus
    std::string policy;                     // the page's content security policy
    const assets::Table* assets = nullptr;  // the embedded front end
    // Whether the grant lets `command` be invoked from window `label`.
    std::function<bool(std::string_view command, std::string_view label)> granted;
    std::span<const std::uint8_t> window_icon;  // 32x32 RGBA
    int window_icon_size = 32;
    bool automation = false;  // let WebKitWebDriver drive the main window
};

class Application {
public:
    explicit Application(ShellContext context);
    ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // Configuration, in the order start-up makes it; all before `run`.
    void on_close_requested(CloseHandler handler);
    void register_scheme(std::string scheme, SchemeHandler handler);
    void on_second_instance(SecondInstanceHandler handler);
    void on_setup(SetupHandler handler);
    void on_invoke(InvokeHandler handler);

    // Runs the GTK event loop until the application ends. A second launch hands its
    // arguments to the running instance and returns 0 at once. Throws when the setup
    // step fails.
    int run(int argc, char** argv);
    // Ends the event loop (any thread).
    void quit();
    // Gives up, or takes back, this instance's name on the session bus (any thread; a
    // blocking call to the bus of up to five seconds, so better not the main one). A
    // program started while the name is free becomes the running instance itself rather
    // than handing its arguments to this one. True when the bus did what was asked.
    bool release_instance_name();
    bool reclaim_instance_name();

    // Windows (main thread).
    Window* window(std::string_view label);
    Window& create_window(WindowOptions options);

    // Emits an event to every page that listens for it (any thread).
    void emit(std::string_view event, json payload);
    void emit_to(std::string_view label, std::string_view event, json payload);
    // Emits a payload that is already JSON text (a complete, valid JSON value in UTF-8;
    // it is placed into the page's script as it is).
    void emit_text(std::string_view event, std::string payload_json);
    // Emits a payload (a JSON object's text) with bytes that belong to it: the page's
    // payload has them under "data" as a Uint8Array when they can travel as bytes, and
    // otherwise as their Base64 text under "data_base64" (small deliveries, or a page
    // without the shell's extension).
    void emit_bytes(std::string_view event, std::string payload_json, std::string bytes);

    // Shared state, registered once by type and looked up from any thread.
    template <typename T>
    void manage(std::shared_ptr<T> state) {
        std::lock_guard lock(state_mutex_);
        state_[std::type_index(typeid(T))] = std::move(state);
    }
    template <typename T>
    std::shared_ptr<T> state() const {
        std::lock_guard lock(state_mutex_);
        auto found = state_.find(std::type_index(typeid(T)));
        return found == state_.end() ? nullptr : std::any_cast<std::shared_ptr<T>>(found->second);
    }

    Runtime& runtime() { return runtime_; }
    GtkApplication* gtk_application() const { return app_; }

    // Answers a command of window `label` with `reply_json` (main thread), taking along
    // whatever small events that page has not received yet.
    void finish_reply(const std::shared_ptr<SchemeRequest>& request, const std::string& label, std::string reply_json);

private:
    struct Impl;
    friend struct Impl;
    friend class Window;

    WebKitWebContext* web_context(std::optional<std::uint16_t> proxy_port);
    void handle_ipc(WebKitURISchemeRequest* request);
    // The rest of a command once its arguments are read (main thread).
    void dispatch_ipc(const std::string& label, std::string command, json args,
                      const std::shared_ptr<SchemeRequest>& request, const std::shared_ptr<Reply>& reply);
    void handle_app_scheme(WebKitURISchemeRequest* request);
    void queue_emit(std::string label, std::string_view event, std::string payload_json,
                    std::shared_ptr<const std::string> bytes = nullptr);
    // `carrier`: the window whose events should wait for a command reply rather than go
    // out by themselves (see `finish_reply`).
    void flush_emits(const Window* carrier = nullptr);
    Window* window_of_view(WebKitWebView* view);

    ShellContext context_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);  // expires with the application
    Runtime runtime_;
    BodyReader body_reader_{runtime_.executor()};  // large command bodies are read on the runtime
    GtkApplication* app_ = nullptr;
    WebKitWebContext* web_context_ = nullptr;
    std::vector<std::unique_ptr<Window>> windows_;
    std::map<std::string, SchemeHandler> schemes_;
    CloseHandler on_close_;
    SecondInstanceHandler on_second_instance_;
    SetupHandler on_setup_;
    InvokeHandler on_invoke_;
    bool set_up_ = false;
    std::exception_ptr setup_error_;

    mutable std::mutex state_mutex_;
    std::map<std::type_index, std::any> state_;

    std::mutex emit_mutex_;
    std::vector<Window::Emitted> pending_emits_;
    bool flush_scheduled_ = false;
};

}  // namespace shell
