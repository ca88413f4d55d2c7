#pragma once
// Consent questions whose answer goes straight to the agent: allowing or denying an open
// approval, and sending an HTTP call that the agent marked as needing confirmation.
// Each validates, takes its busy key, asks in the app's own words, re-checks what it
// asked about, and only then sends one agent operation, whose reply it answers
// unchanged. No GTK here: the questions go through `Dialogs`.
#include <asio/awaitable.hpp>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "base/dialogs.hpp"
#include "app/edge.hpp"
#include "host/host_text.hpp"
#include "base/json.hpp"

namespace host {

enum class Allowed { No, Yes };
enum class Remember { No, Yes };

inline constexpr std::chrono::seconds RESPOND_TIMEOUT{110};
inline constexpr std::chrono::seconds CHECK_TIMEOUT{30};
inline constexpr std::chrono::seconds HTTP_TIMEOUT{310};

// The busy key under which an approval is answered. Approval ids come from the agent
// (and through it from pages), so they live under a prefix of their own in `ANSWERING`
// and can never hold a fixed key such as "config_save".
std::string approval_key(std::string_view request_id);

// --- approvals ---------------------------------------------------------------------------

// Sends "approval.respond" and, unless the agent (or the link) refused, forgets the
// approval locally at once so the tray and the window stop listing it.
asio::awaitable<json> respond(edge::EdgeClient& client, std::string request_id, Allowed allowed, Remember remember);

// The approval question's message, or nothing when it would be too long to read.
std::optional<std::string> confirmation_text(const json& request);

// Denying sends at once; allowing asks first and sends only a yes for the request that
// was shown. The body of the `approval_answer` command and of the tray's answer.
// `client` and `dialogs` must outlive the task.
asio::awaitable<json> approval_answer(edge::EdgeClient& client, Dialogs& dialogs, std::string request_id, Allowed allow,
                                      Remember remember);

// --- HTTP calls that need confirmation ---------------------------------------------------

// The call as it goes to the agent: the members the agent needs, an upper-cased method
// ("GET" when absent) and "confirmed": true; nothing else of the page's object. Nothing
// when the request is not an object with a string "path".
std::optional<json> confirmed_request(const json& request);

// The fixed question for one confirmation code, with the call's target when it has one.
// Nothing for a code this app has no wording for.
std::optional<Question> confirm_wording(std::string_view code, std::optional<std::string_view> target);

// Checks what the call changes, asks, and sends it confirmed. The body of the
// `ovra_http_confirmed` command. `client` and `dialogs` must outlive the task.
asio::awaitable<json> ovra_http_confirmed(edge::EdgeClient& client, Dialogs& dialogs, json request);

}  // namespace host
