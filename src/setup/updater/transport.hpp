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

// How long a request may take. The feed is small and gets one total limit; a download
// may be large on a slow line, so it is bounded by progress instead.
struct Timing {
    std::chrono::seconds connect{30};
    std::optional<std::chrono::seconds> total;
    // Fails the transfer when fewer than `low_speed_bytes` per second arrive for this long.
    std::chrono::seconds low_speed_time{60};
    long low_speed_bytes = 1024;
};
Timing feed_timing();
Timing download_timing();

// The outcome of one GET.
struct Transfer {
    std::optional<ResponseHead> head;  // absent when no final response arrived
    std::string error;                 // the library's error text; empty when it went through
    bool stopped_by_caller = false;    // a callback asked to stop
};

class Client {
public:
    // Nothing, with `error` set, when the library cannot be set up.
    static std::unique_ptr<Client> make(std::string& error);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Fetches `url`, following up to ten redirects that pass `address_refusal`.
    // `on_head` sees the final response's head before its body and may stop the transfer
    // (false); `on_data` gets each piece of that body and may stop it likewise.
    Transfer get(std::string_view url, const Timing& timing, const std::function<bool(const ResponseHead&)>& on_head,
                 const std::function<bool(std::string_view)>& on_data);

private:
    explicit Client(void* handle) : handle_(handle) {}
    void* handle_;  // CURL*
};

}  // namespace updater
