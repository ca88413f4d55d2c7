/*
 * Decides whether an address loads in the web view, goes to the desktop's browser or is dropped.
 * `on_navigation` sorts it with `route` and, for an external one, asks the user through
 * `ask_to_open` after `claim_question` has reserved the single open question. `settle` ends that
 * reservation and remembers a refusal, so that the same page does not ask again. This state lives
 * in `OPEN_ASKING` and is read and written under its mutex.
 */
#include "canvas/navigation.hpp"

#include "canvas/canvas_scheme.hpp"
#include "host/host_text.hpp"
#include "base/runtime.hpp"
#include "base/spawn.hpp"

#include <cstdio>
#include <exception>

namespace navigation {

// One instance for the whole process, so at most one question is open at a time whichever
// navigation raised it.
OpenAsking OPEN_ASKING;

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// The scheme of an absolute address, lower-cased; none for a relative one.
std::optional<std::string> scheme_of(std::string_view address) {
    auto colon = address.find(':');
    // An absolute address needs a letter first and only scheme characters before the colon:
    // "a/b:c" is relative, while "localhost:80" reads as scheme "localhost", which `route` denies.
    if (colon == std::string_view::npos || colon == 0 || !is_alpha(address[0])) return std::nullopt;
    for (char c : address.substr(0, colon)) {
        if (!is_alpha(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.') return std::nullopt;
    }
    return lower(address.substr(0, colon));
}

// The host (lower case, brackets kept for IPv6) and whether a port was written, of a
// hierarchical address "scheme://authority/...".
struct Authority {
    std::string host;
    bool has_port = false;
    bool has_userinfo = false;
};

std::optional<Authority> authority_of(std::string_view address) {
    auto start = address.find("://");
    if (start == std::string_view::npos) return std::nullopt;
    std::string_view rest = address.substr(start + 3);
    // Browsers read a backslash in http addresses as a slash, so the host has to end there as
    // well.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#\\"));
    Authority out;
    // The last "@" counts: in "a@b@c" the host is "c", and everything before it is user info.
    if (auto at = authority.rfind('@'); at != std::string_view::npos) {
        out.has_userinfo = true;
        authority.remove_prefix(at + 1);
    }
    std::string_view host = authority;
    // An IPv6 host contains colons itself, so only a colon directly after "]" marks a port:
    // "[::1]:80" gives host "[::1]" with a port. A missing "]" makes the address unreadable.
    if (authority.starts_with('[')) {
        auto close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(0, close + 1);
        out.has_port = close + 1 < authority.size() && authority[close + 1] == ':';
    } else if (auto colon = authority.find(':'); colon != std::string_view::npos) {
        host = authority.substr(0, colon);
        out.has_port = true;
    }
    out.host = lower(host);
    return out;
}

// The host must stand alone: even the default port or an empty user name makes it a different
// authority. When `APP_PSEUDO_HOST` holds nothing, no host matches.
bool is_app_pseudo_host(const Authority& authority) {
    return APP_PSEUDO_HOST && authority.host == *APP_PSEUDO_HOST && !authority.has_port && !authority.has_userinfo;
}

// Whether the address inside a blob address starts with the app origin and a "/".
bool is_app_origin_prefix(std::string_view inner) {
    auto scheme = scheme_of(inner);
    auto authority = authority_of(inner);
    if (!scheme || !authority) return false;
    // The origin is followed by "/" directly: after "scheme://" come the host and "/".
    std::string_view after = inner.substr(inner.find("://") + 3);
    auto slash = after.find('/');
    // Compares the raw text before the slash with the parsed host, so a port, user info or a "?"
    // in between fails, whatever the scheme. An origin without a slash after it fails too.
    if (slash == std::string_view::npos || lower(after.substr(0, slash)) != authority->host) return false;
    if (*scheme == APP_SCHEME) return authority->host == APP_HOST;
    if (*scheme == "http" || *scheme == "https") return is_app_pseudo_host(*authority);
    return false;
}

bool is_non_negative_integer(const json& value) {
    return value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0);
}

// Clears `asking` on every way out of a question, as a "no" unless told otherwise.
class QuestionSettler {
public:
    explicit QuestionSettler(std::optional<std::string> source) : source_(std::move(source)) {}
    QuestionSettler(const QuestionSettler&) = delete;
    QuestionSettler& operator=(const QuestionSettler&) = delete;
    ~QuestionSettler() {
        // Runs when the coroutine is destroyed before an answer, for instance while it still waits
        // for the dialog. Without it `asking` would stay true and `claim_question` would refuse
        // every later question.
        if (!settled_) settle(OPEN_ASKING, false, source_, Clock::now());
    }
    void answered(bool opened) {
        // Keeps the destructor from settling a second time and recording a refusal after a yes.
        settled_ = true;
        settle(OPEN_ASKING, opened, source_, Clock::now());
    }

private:
    std::optional<std::string> source_;
    bool settled_ = false;
};

}  // namespace

// Allow loads in the view, External is for the desktop, and Deny drops the address. Relative
// addresses and unlisted schemes are denied.
Route route(std::string_view address) {
    auto scheme = scheme_of(address);
    if (!scheme) return Route::Deny;
    // Lower-casing keeps the length, so the scheme's size also fits the address as written.
    std::string_view rest = address.substr(scheme->size() + 1);
    if (*scheme == APP_SCHEME) return Route::Allow;
    if (*scheme == "http" || *scheme == "https") {
        auto authority = authority_of(address);
        // An http address whose authority cannot be read also becomes External, so it never loads
        // in the view.
        return authority && is_app_pseudo_host(*authority) ? Route::Allow : Route::External;
    }
    if (*scheme == "about") {
        return rest.substr(0, rest.find_first_of("?#")) == "blank" ? Route::Allow : Route::Deny;
    }
    if (*scheme == "blob") return is_app_origin_prefix(rest) ? Route::Allow : Route::Deny;
    if (*scheme == "mailto") return Route::External;
    // Only the form is checked here; whether the page is on the canvas is decided when
    // `canvas_scheme` serves the request.
    if (*scheme == canvas_scheme::SCHEME) return canvas_scheme::parse(address) ? Route::Allow : Route::Deny;
    return Route::Deny;
}

// Names the page a question comes from, for example "ab12:hi:3" for key, id and version. A missing
// key or version becomes "0" instead of failing, but without an id or with another kind there is
// no source. A new version gives a new key, so an earlier refusal no longer applies to it.
std::optional<std::string> source_key(ArtifactRef artifact) {
    if (!artifact || !artifact->is_object()) return std::nullopt;
    auto kind = artifact->find("kind");
    if (kind == artifact->end() || !kind->is_string() || (*kind != "html" && *kind != "site")) return std::nullopt;
    auto id = artifact->find("id");
    if (id == artifact->end() || !id->is_string()) return std::nullopt;
    std::string key = "0";
    if (auto found = artifact->find("content"); found != artifact->end() && found->is_object()) {
        if (auto k = found->find("key"); k != found->end() && k->is_string()) key = k->get<std::string>();
    }
    std::uint64_t version = 0;
    if (auto v = artifact->find("version"); v != artifact->end() && is_non_negative_integer(*v)) {
        version = v->get<std::uint64_t>();
    }
    return key + ":" + id->get<std::string>() + ":" + std::to_string(version);
}

std::optional<Claim> claim_question(OpenAsking& state, std::string_view address, std::optional<std::string> computed,
                                    bool connected, Clock::time_point now) {
    // Without a page of its own and while disconnected, the question is charged to the page seen
    // last, so losing the connection does not lift a refusal. When connected without a page, there
    // is no source and the quiet time applies.
    std::optional<std::string> source;
    {
        std::lock_guard lock(state.mutex);
        if (computed) {
            state.last_source = computed;
            source = std::move(computed);
        } else if (!connected && state.last_source) {
            source = state.last_source;
        }
    }
    std::lock_guard lock(state.mutex);
    // Tested and set under one lock, so of two threads arriving together only one gets the claim.
    // The caller that gets it must see to it that `settle` follows.
    if (state.asking) return std::nullopt;
    if (host::characters(address) > MOST_OFFERED_CHARACTERS) return std::nullopt;
    // Without a source there is no page to remember, so any recent refusal silences the question
    // for a while. With a source the time does not matter, only whether that page was the one
    // refused last.
    if (!source && state.declined_at && now - *state.declined_at < QUIET_AFTER_DECLINE) return std::nullopt;
    if (source && source == state.declined_source) return std::nullopt;
    state.asking = true;
    return Claim{std::move(source)};
}

void settle(OpenAsking& state, bool opened, const std::optional<std::string>& source, Clock::time_point now) {
    std::lock_guard lock(state.mutex);
    state.asking = false;
    // A yes frees the question but leaves earlier refusals in place.
    if (opened) return;
    // A refusal without a source keeps the remembered page; one with a source replaces it and also
    // starts the quiet time.
    if (source) state.declined_source = source;
    state.declined_at = now;
}

bool on_navigation(const Hooks& hooks, const std::string& address) {
    switch (route(address)) {
        case Route::Allow: return true;
        case Route::Deny: return false;
        case Route::External: break;
    }
    if (!hooks.dialogs) return false;  // nobody to ask: the address simply does not open
    bool connected = hooks.edge && hooks.edge->is_connected();
    const Artifact artifact = hooks.edge ? hooks.edge->artifact() : nullptr;
    if (auto claim = claim_question(OPEN_ASKING, address, source_key(artifact), connected, Clock::now())) {
        // The claim is already held here, and the `QuestionSettler` inside `ask_to_open` releases
        // it. The navigation itself is refused right away, since the answer comes later.
        spawn_detached(hooks.executor, ask_to_open(hooks.dialogs, address, std::move(claim->source)));
    }
    return false;
}

void on_new_window(const std::string& address) {
    // Addresses that the view itself could load open nothing here, and neither do denied ones. No
    // question is asked, so `OPEN_ASKING` is untouched.
    if (route(address) == Route::External) open_externally(address);
}

asio::awaitable<void> ask_to_open(std::shared_ptr<Dialogs> dialogs, std::string address,
                                  std::optional<std::string> source) {
    // Created before anything that can throw or suspend, so each of those ways out is settled.
    QuestionSettler settler(source);
    bool opened = false;
    try {
        std::string message = std::string(OPEN_MESSAGE) + "\n\n" + address;
        opened = co_await host::confirm_with(*dialogs, std::string(OPEN_TITLE), std::move(message),
                                             std::string(OPEN_LABEL));
    } catch (const std::exception& e) {
        // `opened` is still false after a failure, so a dialog that breaks counts as a refusal.
        std::fprintf(stderr, "ovra-desktop: the question to open an address failed: %s\n", e.what());
    }
    settler.answered(opened);
    if (opened) open_externally(address);
}

void open_externally(const std::string& address) {
    // The address is an argument of its own in the command's list, not part of a command line to
    // be split.
    spawn::Command command{{"xdg-open", address}, true, spawn::Stream::Inherit, spawn::Stream::Inherit,
                           spawn::Stream::Inherit};
    std::error_code error;
    if (auto child = spawn::start(command, error)) child->detach();
}

}  // namespace navigation
