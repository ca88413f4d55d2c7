/*
 * Assembles the desktop application and routes what reaches it: calls from the page, agent events,
 * later launches and close requests. The entry point registers every handler before it enters the
 * application's loop; setup then starts the agent link ahead of the canvas, the window and the
 * tray. A page call is looked up in a fixed table and is answered at once, answered later through
 * its reply, or run as a coroutine on the runtime. Services shared between these paths are kept in
 * the application's managed state and found by type. Work that finishes elsewhere goes back to the
 * main thread before it touches a window.
 */
#include "app/app.hpp"

#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <stdexcept>

#include "app/app_config.hpp"
#include "app/canvas_wiring.hpp"
#include "shell/assets.hpp"
#include "base/dialogs.hpp"
#include "app/edge.hpp"
#include "host/host.hpp"
#include "setup/onboarding.hpp"
#include "setup/portable.hpp"
#include "shell/dialogs_gtk.hpp"
#include "base/runtime.hpp"
#include "shell/main_thread.hpp"
#include "shell/shell.hpp"
#include "base/spawn.hpp"
#include "app/tray_wiring.hpp"
#include "setup/updater/commands.hpp"
#include "setup/updater/feed.hpp"


namespace {
// Whether the main window exists, for tasks that may not touch GTK to ask.
std::atomic<bool> MAIN_WINDOW_EXISTS{false};
// This process's arguments after the program name, for the restart after an update.
std::vector<std::string> ARGUMENTS;
}  // namespace

namespace app {
namespace {

// ---- arguments ------------------------------------------------------------------------

// A missing or ill-typed argument: the call fails before the command's body runs.
struct ArgumentError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The arguments of one call, read by key. An optional argument that is absent or null
// counts as absent.
class Args {
public:
    // The command name is kept only for the error messages, which reach the page as the reason for
    // the rejected call.
    Args(std::string command, json object) : command_(std::move(command)), object_(std::move(object)) {}

    std::string string(const char* key) const { return require(key, &json::is_string, "a string").get<std::string>(); }
    // Absent and null both give no value, but a value of the wrong type still throws, so a
    // mistyped option is not mistaken for one left out.
    std::optional<std::string> optional_string(const char* key) const {
        const json* value = find(key);
        if (!value) return std::nullopt;
        if (!value->is_string()) throw invalid(key, "a string");
        return value->get<std::string>();
    }
    bool boolean(const char* key) const { return require(key, &json::is_boolean, "a boolean").get<bool>(); }
    std::optional<bool> optional_boolean(const char* key) const {
        const json* value = find(key);
        if (!value) return std::nullopt;
        if (!value->is_boolean()) throw invalid(key, "a boolean");
        return value->get<bool>();
    }
    // The type check refuses -1 and 1.0, and the range check then refuses 4294967296, which is a
    // valid unsigned number but one more than fits in 32 bits.
    std::uint32_t unsigned32(const char* key) const {
        const json& value = require(key, &json::is_number_unsigned, "an unsigned 32-bit integer");
        auto number = value.get<std::uint64_t>();
        if (number > UINT32_MAX) throw invalid(key, "an unsigned 32-bit integer");
        return static_cast<std::uint32_t>(number);
    }
    // Any JSON value, moved out of the arguments (which then hold null there); null when
    // absent. For a value of megabytes that is read once.
    json take(const char* key) {
        // This changes the arguments, so it needs a non-const Args, which only the started kind of
        // command receives. A key can be taken once; later reads see it as absent.
        auto found = object_.find(key);
        return found == object_.end() ? json(nullptr) : std::move(*found);
    }
    // Any JSON value; null when absent.
    json any(const char* key) const {
        const json* value = find(key);
        return value ? *value : json(nullptr);
    }
    // Any JSON value that must be present (null counts as present).
    json required_any(const char* key) const {
        // Looks in the object directly, because the private find reports null as absent and null
        // must pass here.
        auto found = object_.find(key);
        if (found == object_.end()) throw ArgumentError("command " + command_ + " missing required key " + key);
        return *found;
    }

private:
    // The pointer leads into the stored object, so it holds only while this Args lives and the key
    // has not been taken. If the arguments are not a JSON object, the lookup finds nothing and
    // each key counts as absent.
    const json* find(const char* key) const {
        auto found = object_.find(key);
        return found == object_.end() || found->is_null() ? nullptr : &*found;
    }
    // The check is one of the JSON type's own predicates, passed as a member pointer. Null is
    // reported as a missing key rather than as a wrong type: {"op": null} gives "missing required
    // key op".
    const json& require(const char* key, bool (json::*check)() const noexcept, const char* kind) const {
        const json* value = find(key);
        if (!value) throw ArgumentError("command " + command_ + " missing required key " + key);
        if (!(value->*check)()) throw invalid(key, kind);
        return *value;
    }
    ArgumentError invalid(const char* key, const char* kind) const {
        return ArgumentError("invalid args `" + std::string(key) + "` for command `" + command_ + "`: expected " + kind);
    }
    std::string command_;
    json object_;
};

// ---- the command table ------------------------------------------------------------------

using AsyncTask = std::function<asio::awaitable<json>()>;


// Throws instead of returning null, so command bodies can use the result directly; invoke turns
// the exception into a rejected call. The shared pointer also lets a task keep the client alive
// while it runs.
std::shared_ptr<edge::EdgeClient> edge_client(shell::Application& application) {
    auto client = application.state<edge::EdgeClient>();
    if (!client) throw std::logic_error("the agent link is not running");
    return client;
}

std::shared_ptr<Dialogs> dialogs(shell::Application& application) {
    auto facility = application.state<Dialogs>();
    if (!facility) throw std::logic_error("native dialogs are not set up");
    return facility;
}

// A command body that blocks (network, disk), run on the blocking pool.
asio::awaitable<json> on_blocking_pool(asio::thread_pool& pool, std::function<json()> work) {
    // The work is a by-value parameter and so lives in the coroutine's frame, outlasting the
    // lambda that made it. The pool is only referred to and must outlive the task.
    co_return co_await run_blocking(pool, std::move(work));
}

std::shared_ptr<updater::UpdaterState> updater_state(shell::Application& application) {
    auto state = application.state<updater::UpdaterState>();
    if (!state) throw std::logic_error("Updater state unavailable.");
    return state;
}

// Each table entry fills in one of the three. The dispatcher tests main_thread first, then
// started, and treats anything else as async, so an entry with none of them would end as a
// rejected call.
struct Command {
    // Runs on the main thread inside the invoke handler and answers at once.
    std::function<json(shell::Application&, const Args&)> main_thread;
    // Reads the arguments on the main thread and gives the body that runs as a task.
    std::function<AsyncTask(shell::Application&, const Args&)> async;
    // Starts on the main thread and answers later through the reply, from any thread;
    // for the calls on the page's hot path, which would otherwise pay for a hop to the
    // runtime and back.
    std::function<void(shell::Application&, Args&, std::shared_ptr<shell::Reply>)> started;
};

// Folder lending, local tool servers, the canvas's network, sign-in, voice enrolment,
// the agent service and terminal focus.
void add_consent_commands(std::map<std::string, Command, std::less<>>& table) {
    // The outer lambda reads the arguments and looks up the services on the main thread, where a
    // failure rejects the call before any task exists. The inner one owns what the body needs,
    // because the host function is handed plain references to the client and the dialogs. It moves
    // its captures out and can therefore run only once. The entries below follow the same pattern.
    table["folder_pick"].async = [](shell::Application& application, const Args& args) -> AsyncTask {
        return [client = edge_client(application), questions = dialogs(application),
                session = args.optional_string("sessionId")]() mutable {
            return host::folder_pick(*client, *questions, std::move(session));
        };
    };
    table["folder_add"].async = [](shell::Application& application, const Args& args) -> AsyncTask {
        return [client = edge_client(application), questions = dialogs(application), session = args.string("sessionId"),
                agent = args.optional_string("agentId")]() mutable {
            return host::folder_add(*client, *questions, std::move(session), std::move(agent));
        };
    };
    table["mcp_change"].async = [](shell::Application& application, const Args& args) -> AsyncTask {
        // Absent params are passed on as null, so the host function sees no difference between the
        // two.
        return [client = edge_client(application), questions = dialogs(application), op = args.string("op"),
                params = args.any("params")]() mutable {
            return host::mcp_change(*client, *questions, std::move(op), std::move(params));
        };
    };
    table["canvas_network"].async = [](shell::Application& application, const Args& args) -> AsyncTask {
        return [client = edge_client(application), questions = dialogs(application),
                id = args.string("artifactId")]() mutable {
            return host::canvas_network(*client, *questions, std::move(id));
        };
    };
    table["sign_in"].async = [](shell::Application& application, const Args& args) -> AsyncTask {
        return [client = edge_client(application), questions = dialogs(application),
                params = args.required_any("params")]() mutable {
            return host::sign_in(*client, *questions, std::move(params), edge::state_dir());
        };
    };
    table["voice_enroll"].async = [](shell::Application& application, const Args& args) -> AsyncTask {
        return [client = edge_client(application), questions = dialogs(application), name = args.string("name")]() mutable {
            return host::voice_enroll(*client, *questions, std::move(name));
        };
    };
    table["agent_service"].async = [](shell::Application& application, const Args& args) -> AsyncTask {
        // The pool belongs to the application's runtime, so the task holds a plain pointer to it,
        // unlike the client, which it shares. Leaving out "interrupt" means false.
        return [client = edge_client(application), pool = &application.runtime().blocking_pool(),
                action = args.string("action"), interrupt = args.optional_boolean("interrupt").value_or(false)]() mutable {
            return host::agent_service(*client, *pool, portable::service, std::move(action), interrupt);
        };
    };
    table["terminal_focus"].async = [](shell::Application& application, const Args& args) -> AsyncTask {
        return [client = edge_client(application), pool = &application.runtime().blocking_pool(),
                pid = args.unsigned32("pid")]() mutable {
            return host::terminal_focus(*client, *pool, host::focus_terminal, pid);
        };
    };
}

// Whether the params hold a string long enough that writing it out would be felt on the
// main thread.
bool carries_large_text(const json& params) {
    // Only the direct members are looked at, which keeps the check cheap; a long string nested
    // deeper is not noticed. The limit is inclusive: 65536 bytes count as large, 65535 do not.
    if (!params.is_object()) return false;
    for (const auto& member : params) {
        if (member.is_string() && member.get_ref<const std::string&>().size() >= 64 * 1024) return true;
    }
    return false;
}

std::map<std::string, Command, std::less<>> command_table() {
    std::map<std::string, Command, std::less<>> table;
    table["edge_call"].started = [](shell::Application& application, Args& args,
                                     std::shared_ptr<shell::Reply> reply) {
        std::string op = args.string("op");
        // Moved rather than copied, since a staged body may be megabytes. The operation is read
        // first, so a call without one fails before the params are touched.
        json params = args.take("params");
        // Sharing the reply lets the answer come after this handler has returned, and from another
        // thread.
        auto done = [reply](json answer) { reply->resolve(std::move(answer)); };
        if (!carries_large_text(params)) {
            return edge::edge_call(*edge_client(application), std::move(op), std::move(params), std::move(done));
        }
        // A staged request body is megabytes of Base64: written out on the runtime, so the
        // window never waits for it.
        asio::post(application.runtime().executor(), [client = edge_client(application), op = std::move(op),
                                                      params = std::move(params), done = std::move(done)]() mutable {
            // The client was looked up in the capture, still on the main thread, so a missing link
            // has already thrown where invoke can reject the call. From here on the lambda's own
            // reference keeps the client alive.
            edge::edge_call(*client, std::move(op), std::move(params), std::move(done));
        });
    };
    table["edge_connected"].main_thread = [](shell::Application& application, const Args&) {
        return json(edge_client(application)->is_connected());
    };
    table["edge_session"].main_thread = [](shell::Application& application, const Args&) {
        // With no session the page receives null, not an error.
        return edge_client(application)->session().value_or(json(nullptr));
    };
    table["edge_approvals"].main_thread = [](shell::Application& application, const Args&) {
        // The page gets an array in either case, an empty one when no approval is waiting.
        json list = json::array();
        for (json& request : edge_client(application)->approvals()) list.push_back(std::move(request));
        return list;
    };
    table["edge_artifact"].main_thread = [](shell::Application& application, const Args&) {
        // Held in a local so that the test and the copy look at the same artifact, even if a new
        // one arrives in between.
        const Artifact artifact = edge_client(application)->artifact();
        return artifact ? *artifact : json(nullptr);
    };
    table["window_show"].main_thread = [](shell::Application& application, const Args&) {
        window_show(application);
        return json(nullptr);
    };
    table["approval_answer"].async = [](shell::Application& application, const Args& args) -> AsyncTask {
        auto allow = args.boolean("allow") ? host::Allowed::Yes : host::Allowed::No;
        // Leaving out "remember" means no, whereas "allow" has no default and must be given.
        auto remember = args.optional_boolean("remember").value_or(false) ? host::Remember::Yes : host::Remember::No;
        return [client = edge_client(application), questions = dialogs(application), id = args.string("requestId"),
                allow, remember]() mutable {
            return host::approval_answer(*client, *questions, std::move(id), allow, remember);
        };
    };
    table["ovra_http_confirmed"].async = [](shell::Application& application, const Args& args) -> AsyncTask {
        return [client = edge_client(application), questions = dialogs(application),
                request = args.required_any("request")]() mutable {
            return host::ovra_http_confirmed(*client, *questions, std::move(request));
        };
    };
    table["config_save"].async = [](shell::Application& application, const Args& args) -> AsyncTask {
        json changes = args.required_any("changes");
        auto language = args.optional_string("setupLanguage");
        // Read before the branch, so a value of the wrong type rejects the call even for an
        // ordinary save, which does not use it.
        auto previous = args.optional_string("setupPrevious");
        // The setup language decides the route: without it the changes go through the agent's
        // client, with it they go to the onboarding code, which needs no client.
        if (!language) {
            return [client = edge_client(application), questions = dialogs(application),
                    changes = std::move(changes)]() mutable {
                return host::config_save(*client, *questions, std::move(changes));
            };
        }
        // Shared because the coroutine is given a reference to the context, which must outlive
        // this handler. Whether the window exists is asked through the atomic flag, since the task
        // may not run on the main thread.
        auto context = std::make_shared<onboarding::SetupContext>(onboarding::SetupContext{
            *dialogs(application), application.runtime().blocking_pool(), [] { return MAIN_WINDOW_EXISTS.load(); },
            [] { return portable::service(false, false); }});
        // The task holds the dialogs the context refers to for as long as it runs.
        return [context, questions = dialogs(application), changes = std::move(changes), language, previous]() mutable {
            return onboarding::configure(*context, std::move(changes), std::move(language), std::move(previous));
        };
    };
    table["updater_check"].async = [](shell::Application& application, const Args&) -> AsyncTask {
        // The check and the install commands share this one state object through the application.
        // The feed address is worked out inside the work, on the pool.
        return [state = updater_state(application), &pool = application.runtime().blocking_pool()] {
            return on_blocking_pool(pool, [state] { return updater::updater_check(*state, updater::feed_url()); });
        };
    };
    table["updater_install"].async = [](shell::Application& application, const Args&) -> AsyncTask {
        return [state = updater_state(application), &pool = application.runtime().blocking_pool()] {
            return on_blocking_pool(pool, [state] { return updater::updater_install(*state); });
        };
    };
    // Stopping the service may wait for the supervisor (a running agent restart holds it)
    // and then for the agent to end, and giving up the bus name is a call to the bus: all
    // on the blocking pool, so the window keeps drawing.
    table["updater_restart"].async = [](shell::Application& application, const Args&) -> AsyncTask {
        // The application is held by reference, so it must outlive the task.
        return [&application, &pool = application.runtime().blocking_pool()] {
            return on_blocking_pool(pool, [&application] {
                // The updater decides when each hook is called; they are bound here because it has
                // no access to the application itself. The reclaim hook is the way back after the
                // instance name was given up.
                updater::RestartHooks hooks;
                hooks.stop_service = [] { return portable::stop_for_update(); };
                hooks.release_instance = [&application] { application.release_instance_name(); };
                hooks.reclaim_instance = [&application] { application.reclaim_instance_name(); };
                hooks.exit_application = [&application] { application.quit(); };
                // The arguments are filled once, before the application's loop starts, and are
                // only read afterwards, so this pool thread needs no lock.
                return updater::updater_restart(ARGUMENTS, hooks);
            });
        };
    };
    add_consent_commands(table);
    return table;
}

// The task of one async command. Its state lives in the coroutine's parameters (a
// lambda's captures would die with the lambda before the task runs).
asio::awaitable<void> run_async(AsyncTask task, std::shared_ptr<shell::Reply> reply) {
    // The task is called inside the try as well as awaited, so an exception thrown while the body
    // is being created also rejects the reply instead of leaving the page waiting.
    try {
        reply->resolve(co_await task());
    } catch (const std::exception& e) {
        reply->reject(e.what());
    }
}

void invoke(shell::Application& application, shell::Invocation call) {
    // Built on the first call and not changed after that, so the reference to an entry taken below
    // stays valid.
    static const auto table = command_table();
    auto found = table.find(call.command);
    if (found == table.end()) {
        call.reply->reject("command " + call.command + " not found");
        return;
    }
    const Command& command = found->second;
    // This object dies when the function returns, so async and started commands must copy or move
    // out what they need before then.
    Args args(call.command, std::move(call.args));
    // Covers reading the arguments and finding the services, so a bad argument or a missing
    // service answers the page with its message.
    try {
        if (command.main_thread) {
            call.reply->resolve(command.main_thread(application, args));
            return;
        }
        if (command.started) {
            command.started(application, args, call.reply);
            return;
        }
        // The entry's async function runs here, on the main thread; only the task it returns moves
        // to the runtime.
        spawn_detached(application.runtime().executor(), run_async(command.async(application, args), call.reply));
    } catch (const std::exception& e) {
        call.reply->reject(e.what());
    }
}

// ---- second launch ------------------------------------------------------------------------

asio::awaitable<void> ask_compositor_then_toggle(shell::Application& application) {
    // Both questions go in one job, so that the two answers are taken close together. Each is
    // optional and is empty when the tool gave no output to use.
    auto [clients, active] = co_await run_blocking(application.runtime().blocking_pool(), [&] {
        return std::pair{host::hyprctl({"clients", "-j"}), host::hyprctl({"activeworkspace", "-j"})};
    });
    // When the compositor gives no usable answer, the window is shown rather than hidden: a toggle
    // that cannot tell should not make it vanish.
    bool hide = on_active_workspace(clients, active, getpid()).value_or(false);
    shell::on_main_thread([&application, hide] {
        // Looked up again here, because the window may have been destroyed while the compositor
        // was being asked.
        shell::Window* window = application.window("main");
        if (!window) return;
        if (hide) {
            window->hide();
        } else {
            show_and_focus(*window);
        }
    });
}

// The compositor may not report focus to GTK; ask it where the window is. The tool runs
// on the blocking pool, and the answer is applied on the main thread.
void toggle_unfocused(shell::Application& application) {
    spawn_detached(application.runtime().executor(), ask_compositor_then_toggle(application));
}

// ---- the context ----------------------------------------------------------------------------

shell::ShellContext build_context(bool automation) {
    shell::ShellContext context;
    context.identifier = std::string(app_config::IDENTITY.identifier);
    context.policy = std::string(app_config::SECURITY_POLICY);
    // A pointer to the table built into the program, so the assets are not copied.
    context.assets = &assets::TABLE;
    // Refuses by default: a command without an entry is denied to every window, and one with an
    // entry is allowed only in the windows it lists by label.
    context.granted = [](std::string_view command, std::string_view label) {
        const app_config::GrantEntry* entry = app_config::grant_for(command);
        if (!entry) return false;
        for (std::string_view window : entry->windows) {
            if (window == label) return true;
        }
        return false;
    };
    context.window_icon = app_config::WINDOW_ICON;
    context.window_icon_size = app_config::WINDOW_ICON_SIZE;
    context.automation = automation;
    return context;
}

// Builds the context on a thread with an 8 MiB stack, as the front end's tables are deep.
shell::ShellContext build_context_on_big_stack(bool automation) {
    // Lives in this function's stack frame and is filled in by the new thread. The join below must
    // therefore come before the result is read or the frame is left.
    struct Job {
        bool automation;
        std::optional<shell::ShellContext> result;
        std::string error;
    } job{automation, std::nullopt, {}};
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, 8 * 1024 * 1024);
    pthread_t thread;
    int failed = pthread_create(
        &thread, &attributes,
        [](void* data) -> void* {
            auto* job = static_cast<Job*>(data);
            // An exception may not leave a thread's start function, as that would end the process,
            // so its text is carried back in the job.
            try {
                job->result = build_context(job->automation);
            } catch (const std::exception& e) {
                job->error = e.what();
            }
            return nullptr;
        },
        &job);
    pthread_attr_destroy(&attributes);
    if (failed) {
        std::fprintf(stderr, "unable to create thread with 8MiB stack\n");
        std::abort();
    }
    pthread_join(thread, nullptr);
    // No result means the build threw. The application cannot start without a context, so the
    // process ends with the message.
    if (!job.result) {
        std::fprintf(stderr, "ovra-desktop: building the application context failed: %s\n", job.error.c_str());
        std::exit(101);
    }
    return std::move(*job.result);
}

std::shared_ptr<edge::EdgeClient> start_edge(shell::Application& application) {
    std::filesystem::path control = edge::control_path(edge::state_dir());
    auto on_event = [&application](json event, std::string_view text) {
        // Null unless "event" is present and a string, so the comparisons below need no further
        // type checks. The presence test comes first because indexing a missing key would add it
        // to the event.
        const json* kind = event.contains("event") && event["event"].is_string() ? &event["event"] : nullptr;
        if (kind && *kind == "canvas.command" && event.value("command", json()) == "open") {
            // The link runs on the runtime's executor, so showing the window has to be posted to
            // the main thread.
            shell::on_main_thread([&application] { window_show(application); });
        }
        // Only these kinds refresh the tray, which spares it the work during a stream of body
        // chunks.
        if (kind && (*kind == "status" || *kind == "approval" || *kind == "approval.resolved")) {
            request_tray_refresh(application);
        }
        // A body's large chunks reach the page as bytes, with no Base64 left to read there.
        if (auto chunk = edge::chunk_bytes(event, 16 * 1024)) {
            // The return keeps the same chunk from being sent a second time as text by the emit
            // below.
            application.emit_bytes("edge://event", std::move(chunk->payload_json), std::move(chunk->bytes));
            return;
        }
        // The line as the agent sent it: it was parsed already, so it is one valid JSON
        // object, and writing it out again would double the cost of a streamed body.
        application.emit_text("edge://event", std::string(text));
    };
    // Runs for both gaining and losing the agent, and the page receives the new state as a
    // boolean.
    auto on_connection = [&application](bool connected) {
        request_tray_refresh(application);
        application.emit("edge://connection", json{{"connected", connected}});
    };
    // Both callbacks hold a reference to the application, so it must outlive the link.
    return edge::EdgeClient::start(application.runtime().executor(), control, on_event, on_connection);
}

// Closing the main window never closes it directly: the agent is asked first whether
// work is running, and the window closes only when nothing holds it.
bool on_close_requested(shell::Application& application, shell::Window& window) {
    // False leaves the closing of other windows to its normal course; for the main window the
    // answer below is always true, which holds it open.
    if (window.label() != "main") return false;
    // Only a request that wins the claim asks the agent. Pressing close again while a check holds
    // the claim keeps the window open without asking twice.
    if (portable::claim_close_check()) {
        auto act = [&application](const portable::CloseHold& hold) {
            // The hold is copied because the reference is only sure to be valid during the
            // callback, while this body runs later. The window is looked up again, as it may have
            // gone by then.
            shell::on_main_thread([&application, hold] {
                shell::Window* main = application.window("main");
                if (!main) return;
                if (!hold) {
                    // Cleared before the window is destroyed, so a background task does not read
                    // true for a window that is already gone.
                    MAIN_WINDOW_EXISTS = false;
                    main->destroy();
                    return;
                }
                // When something holds the window, it is brought to the front and the page is told
                // through the same channel that carries agent events, so the user can see why it
                // stayed open.
                show_and_focus(*main);
                application.emit_to("main", "edge://event", portable::close_held_event(*hold));
            });
        };
        spawn_detached(application.runtime().executor(), portable::request_close(*edge_client(application), act));
    }
    return true;
}

void setup(shell::Application& application) {
    std::filesystem::path state = edge::state_dir();
    // The bundled service is started only for an existing profile with no onboarding pending. A
    // failure is printed and the launch goes on, so the window still opens.
    if (onboarding::profile(state) == "existing" && !onboarding::pending(state)) {
        if (auto failure = portable::start_at_launch()) {
            std::fprintf(stderr, "Ovra could not start its bundled service: %s\n", failure->c_str());
        }
    }
    // The link and the updater state are registered before the window is built, because the page's
    // commands look them up and would be rejected without them.
    application.manage(start_edge(application));
    application.manage(std::make_shared<updater::UpdaterState>());
    // Started before the window, whose options need the port. An empty result is passed on as it
    // is.
    std::optional<std::uint16_t> canvas_proxy_port = start_canvas(application);
    build_main_window(application, canvas_proxy_port);
    // The tray icon is optional: if it cannot be made, the application runs on without it.
    try {
        build_tray(application);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ovra-desktop: no tray icon: %s\n", e.what());
    }
}

}  // namespace

bool apply_renderer_setting() {
    // Two existing settings are respected. The disabling variable counts as set for any value
    // except "0", even an empty one, and a forced setting already present is left alone. True
    // means that this call set the variable.
    const char* disable = std::getenv("WEBKIT_DISABLE_DMABUF_RENDERER");
    if (disable && std::strcmp(disable, "0") != 0) return false;
    if (std::getenv("WEBKIT_DMABUF_RENDERER_FORCE_SHM")) return false;
    // The environment must be changed before other threads may read it and before the web view
    // starts, which is why run does this first.
    setenv("WEBKIT_DMABUF_RENDERER_FORCE_SHM", "1", 1);
    SET_FORCE_SHM = true;
    return true;
}

bool wants_toggle(const std::vector<std::string>& args) {
    // Starts at 1 because the list begins with the program's name. Only the exact word counts, not
    // "--toggle=1".
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "--toggle") return true;
    }
    return false;
}

std::optional<bool> on_active_workspace(const std::optional<std::string>& clients,
                                        const std::optional<std::string>& active_workspace, std::int64_t pid) {
    // No value means the compositor could not be asked or did not answer in JSON; false means it
    // answered and no window of this process was found on the active workspace. With pid 4242 and
    // an active workspace {"id":3}, a client {"pid":4242,"workspace":{"id":3}} gives true, and one
    // on workspace 4 gives false.
    if (!clients || !active_workspace) return std::nullopt;
    // Parsing without exceptions: bad text gives a discarded value, which is tested below.
    json list = json::parse(*clients, nullptr, false);
    json active = json::parse(*active_workspace, nullptr, false);
    if (list.is_discarded() || active.is_discarded()) return std::nullopt;
    auto id = active.is_object() ? active.find("id") : active.end();
    if (!active.is_object() || id == active.end() || !id->is_number_integer() || !list.is_array()) return false;
    for (const json& client : list) {
        if (!client.is_object()) continue;
        auto client_pid = client.find("pid");
        // The type is tested before the value is read, so a pid given as text or as a negative
        // number skips the entry instead of throwing.
        if (client_pid == client.end() || !client_pid->is_number_unsigned() ||
            client_pid->get<std::uint64_t>() != static_cast<std::uint64_t>(pid))
            continue;
        auto workspace = client.find("workspace");
        if (workspace == client.end() || !workspace->is_object()) continue;
        auto workspace_id = workspace->find("id");
        // Compared as signed numbers, so negative workspace ids work too. A mismatch does not end
        // the search, since the process may have another window further down the list.
        if (workspace_id != workspace->end() && workspace_id->is_number_integer() &&
            workspace_id->get<std::int64_t>() == id->get<std::int64_t>())
            return true;
    }
    return false;
}

void show_and_focus(shell::Window& window) {
    // Focus is asked for last, when the window has been restored and shown.
    window.unminimize();
    window.show();
    window.set_focus();
}

void window_show(shell::Application& application) {
    // Does nothing when the main window is gone, so callers need not check first.
    if (shell::Window* window = application.window("main")) show_and_focus(*window);
}

void on_second_instance(shell::Application& application, const std::vector<std::string>& args) {
    shell::Window* window = application.window("main");
    if (!window) return;
    if (!wants_toggle(args)) {
        show_and_focus(*window);
        return;
    }
    // A toggle has three cases: a hidden window is shown, a focused one is hidden, and a visible
    // one without focus is left to the compositor's answer.
    bool visible = window->is_visible(), focused = window->is_focused();
    if (!visible) {
        show_and_focus(*window);
    } else if (focused) {
        window->hide();
    } else {
        toggle_unfocused(application);
    }
}

void build_main_window(shell::Application& application, std::optional<std::uint16_t> canvas_proxy_port) {
    const app_config::WindowDescription* description = app_config::window("main");
    if (!description) throw std::logic_error("the configuration has no main window");
    // The configuration's texts are copied into strings that the options own.
    shell::WindowOptions options;
    options.label = std::string(description->label);
    options.url = std::string(description->url);
    options.title = std::string(description->title);
    options.width = description->width;
    options.height = description->height;
    options.resizable = description->resizable;
    options.decorated = description->decorated;
    options.visible = description->visible;
    options.focused = description->focused;
    options.proxy_port = canvas_proxy_port;
    // The script and the navigation hooks must be in the options before the window is created,
    // because the options are moved away there.
    options.init_scripts.push_back(onboarding::init_script());
    install_navigation_hooks(application, options);
    application.create_window(std::move(options));
    // Set only after creation has succeeded; if it throws, the flag stays false.
    MAIN_WINDOW_EXISTS = true;
}

int run(int argc, char** argv) {
    apply_renderer_setting();
    // The minimum guards against an argc of 0, which gives an empty list. With an argc of 3 the
    // range runs from argv+1 to argv+3 and holds two arguments.
    ARGUMENTS.assign(argv + std::min(argc, 1), argv + argc);

    // Stays false in a build without the automation macro, whatever the command line says.
    bool automation = false;
#ifdef OVRA_AUTOMATION
    for (int i = 1; i < argc; ++i) automation = automation || std::strcmp(argv[i], "--automation") == 0;
#endif
    shell::Application application(build_context_on_big_stack(automation));
    // All handlers are registered before the loop starts. They refer to the local application,
    // which lives until this function ends.
    application.on_close_requested(
        [&application](shell::Window& window) { return on_close_requested(application, window); });
    register_canvas_scheme(application);
    application.on_second_instance(
        [&application](std::vector<std::string> args, std::string) { on_second_instance(application, args); });
    // Native dialogs run on the main thread, parented to the window they belong to.
    application.manage<Dialogs>(std::make_shared<shell::GtkDialogs>([&application](std::string_view label) -> GtkWindow* {
        shell::Window* window = application.window(label);
        // An unknown label gives a null parent, for example after the window has been closed.
        return window ? window->gtk_window() : nullptr;
    }));
    application.on_setup(setup);
    application.on_invoke([&application](shell::Invocation call) { invoke(application, std::move(call)); });
    try {
        return application.run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "error while running the Ovra desktop app: %s\n", e.what());
        // Exiting here does not unwind the stack, so the application's destructor does not run on
        // this path.
        std::exit(1);
    }
}

}  // namespace app
