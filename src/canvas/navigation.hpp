#pragma once
// What the main window may open. It shows only the front end (the shell's own origin)
// and canvas pages; everything else a page tries to open is decided here. Outside web
// and mail addresses of an in-page navigation are offered to the person's browser
// through a native question, one at a time, never again for the page whose question was
// last declined, and not within 30 seconds of a decline when no page is known. A new
// window is never opened: an outside address goes straight to the browser.
//
// No GTK: the shell calls the hooks on the main thread, questions run on the async
// runtime through `Dialogs`.
#include "base/artifact.hpp"
#include "base/dialogs.hpp"
#include "app/edge.hpp"
#include "base/json.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace navigation {

enum class Route {
    Allow,     // let the web view load it
    External,  // do not load; it may go to the browser
    Deny,      // do not load, do nothing
};

// The shell serves the front end from its own scheme at this host.
inline constexpr std::string_view APP_SCHEME = "ovra";
inline constexpr std::string_view APP_HOST = "localhost";
// The http(s) host under which a shell may also serve the front end. Ours has none, so
// the rules for it match nothing; they stay written so that giving the shell one is a
// change of this constant alone.
inline constexpr std::optional<std::string_view> APP_PSEUDO_HOST = std::nullopt;

// Classifies an address by its scheme (schemes and hosts compared in lower case).
Route route(std::string_view address);

// An address longer than this many characters is never offered.
inline constexpr std::size_t MOST_OFFERED_CHARACTERS = 600;
// After a decline, navigations that no page can be blamed for are not asked about.
inline constexpr std::chrono::seconds QUIET_AFTER_DECLINE{30};

inline constexpr std::string_view OPEN_TITLE = "Open in your browser?";
inline constexpr std::string_view OPEN_MESSAGE = "Something in the app wants to open this address in your browser:";
inline constexpr std::string_view OPEN_LABEL = "Open";

using Clock = std::chrono::steady_clock;

// The state of the "open in your browser" question, one per process.
struct OpenAsking {
    std::mutex mutex;
    std::optional<std::string> declined_source;  // the page whose last question was declined
    std::optional<std::string> last_source;      // the last page seen by the hook
    std::optional<Clock::time_point> declined_at;
    bool asking = false;
};
extern OpenAsking OPEN_ASKING;

// "key:id:version" of the page on the canvas; none unless the artifact is an html or
// site page with a string id.
std::optional<std::string> source_key(ArtifactRef artifact);

// A question that may be asked, and the page it is blamed on.
struct Claim {
    std::optional<std::string> source;
};

// Decides, for an outside address, whether to ask; when it answers a claim, `asking` is
// set and the caller must ask and then call `settle`.
std::optional<Claim> claim_question(OpenAsking& state, std::string_view address, std::optional<std::string> computed,
                                    bool connected, Clock::time_point now);
// Records the answer of a claimed question.
void settle(OpenAsking& state, bool opened, const std::optional<std::string>& source, Clock::time_point now);

// What the hooks need: the runtime for the question, the agent link for the page on the
// canvas, the dialogs to ask with.
struct Hooks {
    asio::any_io_executor executor;
    std::shared_ptr<edge::EdgeClient> edge;  // may be empty: then no page is known
    std::shared_ptr<Dialogs> dialogs;
};

// The in-page navigation hook (main thread): true lets the address load.
bool on_navigation(const Hooks& hooks, const std::string& address);
// The new-window hook (main thread): never opens a window; an outside address goes to
// the browser at once.
void on_new_window(const std::string& address);

// Asks whether to open the address in the browser, and opens it on yes.
asio::awaitable<void> ask_to_open(std::shared_ptr<Dialogs> dialogs, std::string address,
                                  std::optional<std::string> source);

// Starts `xdg-open` from the search path with the address as its one argument, without
// the renderer variable this process set for itself; fire and forget.
void open_externally(const std::string& address);

}  // namespace navigation
