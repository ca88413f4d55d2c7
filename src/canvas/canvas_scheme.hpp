#pragma once
// The "ovra-canvas" URI scheme: the agent's canvas pages are never loaded from the
// network but from here, file by file. Each request must name the page that is on the
// canvas now; its file is fetched from the agent in pieces ("canvas.file") and answered
// under the page's content security policy. Serving a file arms the proxy for that page,
// and no page is served while the proxy is not running, so a page never runs without the
// proxy in front of its network access.
//
// Pure logic plus the page task on the shared async runtime; no GTK. The app adapts the
// shell's scheme request to `handle`.
#include "base/artifact.hpp"
#include "app/edge.hpp"
#include "base/json.hpp"

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace canvas_scheme {

inline constexpr std::string_view SCHEME = "ovra-canvas";
inline constexpr std::string_view PREFIX = "ovra-canvas://";

// Every piece asked of the agent is this long, so no single agent reply is larger.
inline constexpr std::size_t PIECE_LENGTH = 8'388'608;
// A file may be this large; one byte more is refused.
inline constexpr std::uint64_t MOST_FILE_BYTES = 67'108'864;
inline constexpr std::chrono::seconds FILE_TIMEOUT{20};

inline constexpr std::string_view ERROR_CONTENT_TYPE = "text/plain; charset=utf-8";
inline constexpr std::string_view DEFAULT_CONTENT_TYPE = "application/octet-stream";

inline constexpr std::string_view GET_ONLY = "GET only";
inline constexpr std::string_view NOT_A_CANVAS_PAGE = "not a canvas page";
inline constexpr std::string_view GUARD_NOT_RUNNING = "The canvas's network guard isn't running: no page is shown.";
inline constexpr std::string_view NOT_ON_CANVAS = "not the page on the canvas";
inline constexpr std::string_view TOO_LARGE = "too large";
inline constexpr std::string_view MALFORMED = "a malformed reply";
inline constexpr std::string_view FILE_CHANGED = "the file changed while it was read";
inline constexpr std::string_view UNAVAILABLE = "unavailable";

// What a canvas URL names.
struct PageAddress {
    std::string key;            // the content key, lower case
    std::string id;             // the artifact id, decoded from the host's id labels
    std::string path;           // percent-decoded, without query or fragment; never empty
    std::uint64_t version = 0;  // the artifact version
    bool operator==(const PageAddress&) const = default;
};

// Reads "ovra-canvas://k<KEY>.v<VERSION>.<ID-LABELS>/<ENTRY>"; none for anything else.
std::optional<PageAddress> parse(std::string_view url);

// Whether the artifact is the page the address names, in that version.
bool is_on_canvas(ArtifactRef artifact, const PageAddress& address);

// Whether the decoded path may be asked of the agent: relative, with no empty or ".."
// segment, NUL or backslash, so a page can never name a file outside its own site,
// however the agent lays it out. "%2Fetc%2Fpasswd" and "/etc/passwd" after the host both
// decode to "/etc/passwd" and are refused here.
bool is_plain_path(std::string_view path);

// The content type as WebKit should get it: script, style and JSON types without their
// parameters (WebKit compares those exactly), anything else whole.
std::string webkit_content_type(std::string_view value);

// One answer of the scheme.
struct Reply {
    std::uint16_t status = 0;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;
    bool operator==(const Reply&) const = default;
};

// The one way a reply is built: exactly the five headers, in order. A header value that
// HTTP cannot carry (a content type from the agent with control characters, say) turns
// the reply into 502 "a malformed reply" under the base policy, never into an empty
// success without a policy.
Reply response(std::uint16_t status, std::string_view content_type, std::string body, std::string_view policy);

// An error reply: plain text under the base policy, whatever the page's grant.
Reply error_reply(std::uint16_t status, std::string_view body);

// One "canvas.file" round trip with these params: the agent's reply, or the refusal
// object when the call itself failed. Never throws.
using FileCall = std::function<asio::awaitable<json>(json params)>;

// Reads the whole file piece by piece and answers it, 200 with `policy` on success.
asio::awaitable<Reply> read_file(FileCall call, PageAddress address, std::string policy);

// The page task of one request that named a canvas page: the proxy must be running, the
// path plain and the page the one on the canvas; then it arms the proxy and reads the
// file through `client`.
asio::awaitable<Reply> serve_page(std::shared_ptr<edge::EdgeClient> client, PageAddress address);

// Called by the shell's scheme handler for each request (main thread; never waits).
// Answers a wrong method or URL at once through `respond`; otherwise starts the page
// task on `executor`, which answers later from a runtime thread. `respond` is called
// exactly once.
using Responder = std::function<void(Reply)>;
void handle(asio::any_io_executor executor, std::shared_ptr<edge::EdgeClient> client, std::string_view method,
            std::string_view uri, Responder respond);

}  // namespace canvas_scheme
