#pragma once
// First-run setup of the agent's state directory. The directory and its files belong to
// the agent; this program only recognises what it is looking at and, on a fresh
// computer, installs a first configuration naming the server, crash-safely: the new
// directory is complete and on disk before one atomic rename puts it in place.
//
// The file-system functions keep no state and may run on any thread; `commit` syncs to
// disk and so belongs on the blocking pool.
#include <asio/awaitable.hpp>
#include <asio/thread_pool.hpp>

#include <atomic>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "base/json.hpp"

class Dialogs;

namespace onboarding {

// "fresh", "existing" or "unknown". Never fails: anything unexpected is "unknown".
std::string profile(const std::filesystem::path& directory);

// The server address of a setup this program wrote and the agent has not adopted yet.
// Never fails: any doubt is "none".
std::optional<std::string> pending(const std::filesystem::path& directory);

// Whether `text` is exactly "https://" + a normalised domain name + "/api".
bool valid_api(std::string_view text);

// The error "Setup changed": a failed precondition or a lost race of `commit`.
const std::error_category& setup_category();
std::error_code setup_changed();

// Creates `directory` (not its parents, mode 0700) holding "config.json" (mode 0600)
// that names `address`, flushed to disk. An empty error code means success.
std::error_code write_initial(const std::filesystem::path& directory, const std::string& address);

// What `commit` must find: `previous` absent means the caller saw a fresh directory,
// present means it saw that pending address.
bool setup_holds(const std::filesystem::path& directory, const std::optional<std::string>& previous);

using Precondition = std::function<bool(const std::filesystem::path&, const std::optional<std::string>&)>;

// Installs a new state directory naming `address`, checking `holds` before the lock,
// under it and right before the swap (or, for an absent directory, right before the
// rename). A replaced former directory stays, untouched, in the staging directory
// beside it. An empty error code means success.
std::error_code commit_with(const std::filesystem::path& directory, const std::string& address,
                            const std::optional<std::string>& previous, const Precondition& holds);
std::error_code commit(const std::filesystem::path& directory, const std::string& address,
                       const std::optional<std::string>& previous);

// Removes the manual-setup marker once it is no longer needed (the computer signed
// in), but only while it is still the same file as "config.json".
std::error_code retire_marker(const std::filesystem::path& directory);

// The page initialisation script that defines the frozen page global
// `__OVRA_PORTABLE__` for the given state directory, and for the program's own one.
std::string init_script_for(const std::filesystem::path& directory);
std::string init_script();

// True while a setup route runs; admits one at a time.
extern std::atomic<bool> PENDING;

// What the setup route needs from the rest of the program.
struct SetupContext {
    Dialogs& dialogs;
    // Where the commit and the service start run; they sync to disk and start a process.
    asio::thread_pool& blocking;
    // Whether the window labelled "main" exists. Called on a runtime thread, so it must
    // not touch GTK (read a flag the main thread keeps).
    std::function<bool()> main_window_exists;
    // Starts the agent service (`portable::service(false, false)`); a message on failure.
    // Called on the blocking pool.
    std::function<std::optional<std::string>()> start_service;
    // The agent's state directory; `edge::state_dir()` when empty.
    std::function<std::filesystem::path()> directory = {};
};

// The setup route of `config_save`: validates the address, asks the person in English
// or Spanish, commits and starts the agent service. Always answers a reply object:
// {"ok": false}, {"cancelled": true, "ok": false} or {"committed": true, "ok": started}.
asio::awaitable<json> configure(SetupContext& context, json changes, std::optional<std::string> language,
                                std::optional<std::string> previous);

}  // namespace onboarding
