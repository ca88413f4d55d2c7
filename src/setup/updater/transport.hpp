#pragma once
// The HTTP client of the update check and the download, over libcurl. Only https is
// spoken, for the first address and every redirect; plain http is allowed only to this
// computer's loopback interface (a local feed for development and tests). Blocking: run
// it on the blocking pool.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace updater {

inline constexpr std::string_view USER_AGENT = "Ovra-Desktop/0.1.0";

// Nothing when the address may be fetched; otherwise why not (for the person).
std::optional<std::string> address_refusal(std::string_view url);

// The final response's head.
struct ResponseHead {
    long status = 0;
    std::string reason;                  // the status line's phrase, or the usual one
    std::optional<std::uint64_t> length;  // the declared Content-Length
    // "404 Not Found" (the code alone when no phrase is known).
    std::string status_text() const;
};

// How long a request may take. The feed is small and gets one total limit. A download
// may be large on a slow line: it is bounded by progress (the low-speed limit) and by a
// total limit that grows with the size the server announces, so that a server trickling
// just fast enough for the low-speed limit cannot hold an install for days.
struct Timing {
    std::chrono::seconds connect{30};
    std::optional<std::chrono::seconds> total;
    // The whole transfer may take `base`, plus the announced length (`unannounced` bytes
    // when there is none) at `least_rate` bytes per second.
    struct Scaled {
        std::chrono::seconds base{0};
        std::uint64_t least_rate = 1;
        std::uint64_t unannounced = 0;
        bool operator==(const Scaled&) const = default;
    };
    std::optional<Scaled> scaled;
    // Fails the transfer when fewer than `low_speed_bytes` per second arrive for this long.
    std::chrono::seconds low_speed_time{60};
    long low_speed_bytes = 1024;
};
Timing feed_timing();
// `size_cap`: the most an update may be, the size assumed when none is announced.
Timing download_timing(std::uint64_t size_cap);

// Reads one request's responses as the HTTP library hands them over: head lines, then
// pieces of body. Several heads may come before the one that counts: interim answers
// (1xx), a redirect with a body of its own, and through a proxy its answer to CONNECT.
// The head that counts is the last complete one; it goes to `on_head` once, when its
// body begins or the transfer ends, never when it merely completes, since another head
// may still follow. Only its body goes to `on_data`.
class ResponseReader {
public:
    ResponseReader(std::function<bool(const ResponseHead&)> on_head, std::function<bool(std::string_view)> on_data)
        : on_head_(std::move(on_head)), on_data_(std::move(on_data)) {}

    void header(std::string_view line);
    // False when a callback stopped the transfer.
    bool body(std::string_view piece);
    // The transfer went through: a final head without a body is handed over now.
    bool end();

    // The last complete head is a redirect.
    bool redirecting() const;
    // The last complete head when it is final (neither interim nor a redirect).
    std::optional<ResponseHead> final_head() const;
    bool stopped() const { return stopped_; }

private:
    bool hand_over_head();
    std::function<bool(const ResponseHead&)> on_head_;
    std::function<bool(std::string_view)> on_data_;
    ResponseHead head_;
    bool complete_ = false;
    bool taken_ = false;
    bool stopped_ = false;
};

// The outcome of one GET.
struct Transfer {
    std::optional<ResponseHead> head;  // absent when no final response arrived
    std::string error;                 // the library's error text; empty when it went through
    bool stopped_by_caller = false;    // a callback asked to stop
};

class Client {
public:
    // Nothing, with `error` set, when the library cannot be set up. `trusted`: a file of
    // the only certificate authorities to trust (tests); empty for the system's own.
    static std::unique_ptr<Client> make(std::string& error, std::string trusted = {});
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Fetches `url`, following up to ten redirects that pass `address_refusal`.
    // `on_head` sees the final response's head before its body and may stop the transfer
    // (false); `on_data` gets each piece of that body and may stop it likewise.
    Transfer get(std::string_view url, const Timing& timing, const std::function<bool(const ResponseHead&)>& on_head,
                 const std::function<bool(std::string_view)>& on_data);

private:
    Client(void* handle, std::string trusted) : handle_(handle), trusted_(std::move(trusted)) {}
    void* handle_;  // CURL*
    std::string trusted_;
};

}  // namespace updater
