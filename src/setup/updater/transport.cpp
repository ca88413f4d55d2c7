/*
 * Fetches an address with libcurl one hop at a time and follows redirects itself, so that every
 * target passes `address_refusal` before it is requested. Each hop gets a new `Hop`, whose
 * `ResponseReader` is fed by libcurl's callbacks and forwards the final head and its body to the
 * caller's functions. The progress callback enforces the limit that scales with size, measured
 * from one start time shared by all hops.
 */
#include "setup/updater/transport.hpp"

#include <curl/curl.h>

#include <array>
#include <charconv>
#include <mutex>

namespace updater {
namespace {

constexpr int MOST_REDIRECTS = 10;

// Set up once per process, before the first handle, as libcurl asks.
std::once_flag ONCE;
// Written once inside `call_once`, so a failed setup is not tried again and each later
// `Client::make` reports the same error.
CURLcode GLOBAL_SETUP = CURLE_OK;

bool loopback_host(std::string_view host) {
    if (host == "localhost" || host == "[::1]" || host == "::1") return true;
    // 127.0.0.0/8 written as a dotted quad.
    if (!host.starts_with("127.")) return false;
    int dots = 0;
    for (char c : host) {
        if (c == '.') {
            ++dots;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    return dots == 3;
}

// HTTP/2 status lines carry no phrase, so the reader falls back on this table; for a code not
// listed the phrase stays empty and `status_text` gives the number alone.
std::string_view usual_reason(long status) {
    static constexpr std::array<std::pair<long, std::string_view>, 14> reasons{{
        {200, "OK"},
        {204, "No Content"},
        {400, "Bad Request"},
        {401, "Unauthorized"},
        {403, "Forbidden"},
        {404, "Not Found"},
        {408, "Request Timeout"},
        {410, "Gone"},
        {429, "Too Many Requests"},
        {500, "Internal Server Error"},
        {501, "Not Implemented"},
        {502, "Bad Gateway"},
        {503, "Service Unavailable"},
        {504, "Gateway Timeout"},
    }};
    for (auto [code, reason] : reasons) {
        if (code == status) return reason;
    }
    return {};
}

// Other 3xx codes, such as 304, are not followed and count as final responses.
bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
        text.remove_suffix(1);
    return text;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// One hop's state, shared with libcurl's callbacks.
struct Hop {
    ResponseReader reader;
    // The whole transfer's limit, when it scales with the announced size.
    const Timing::Scaled* scaled = nullptr;
    std::chrono::steady_clock::time_point started;
    // Set by `on_progress` before it aborts, so that `get` can name the limit instead of libcurl's
    // general abort text.
    std::optional<std::chrono::seconds> overran;  // the limit that was passed
};

// libcurl takes any other return value as an error, so the full length is reported whatever the
// line held.
size_t on_header_line(char* data, size_t size, size_t count, void* user) {
    static_cast<Hop*>(user)->reader.header(std::string_view(data, size * count));
    return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
    const size_t length = size * count;
    // The error constant ends the transfer; a returned length of 0 would look like success for an
    // empty piece.
    return static_cast<Hop*>(user)->reader.body(std::string_view(data, length)) ? length : CURL_WRITEFUNC_ERROR;
}

// Rounds a partial second up and treats a zero rate as 1 to avoid dividing by zero. With a base of
// 300 s and 32 KiB a second, 100 MiB takes 3200 s, giving a limit of 3500 s.
std::chrono::seconds scaled_limit(const Timing::Scaled& scaled, std::optional<std::uint64_t> announced) {
    const std::uint64_t size = announced.value_or(scaled.unannounced);
    const std::uint64_t rate = scaled.least_rate == 0 ? 1 : scaled.least_rate;
    return scaled.base + std::chrono::seconds(size / rate + (size % rate != 0));
}

// Called by libcurl about once a second while the transfer runs, data or not.
int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    auto* hop = static_cast<Hop*>(user);
    if (!hop->scaled) return 0;
    // Until a final head is complete the unannounced size sets the limit, so the limit can shrink
    // once a length is known.
    auto head = hop->reader.final_head();
    const auto limit = scaled_limit(*hop->scaled, head ? head->length : std::nullopt);
    if (std::chrono::steady_clock::now() - hop->started <= limit) return 0;
    // The nonzero return that follows makes libcurl abort the transfer.
    hop->overran = limit;
    return 1;
}

}  // namespace

std::optional<std::string> address_refusal(std::string_view url) {
    CURLU* parsed = curl_url();
    if (!parsed) return "out of memory";
    std::string text(url);
    std::optional<std::string> refusal;
    // Both start as null because a failed step skips the later ones, and `curl_free` accepts null.
    char* scheme = nullptr;
    char* host = nullptr;
    // Without flags the parser does not guess a scheme, so "example.com/file" is refused as not
    // valid.
    if (curl_url_set(parsed, CURLUPART_URL, text.c_str(), 0) != CURLUE_OK ||
        curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK ||
        curl_url_get(parsed, CURLUPART_HOST, &host, 0) != CURLUE_OK) {
        refusal = "the address " + text + " is not valid";
    } else if (std::string_view(scheme) == "https") {
    } else if (std::string_view(scheme) == "http" && loopback_host(host)) {
    } else {
        refusal = "only https addresses are allowed, not " + text;
    }
    curl_free(scheme);
    curl_free(host);
    curl_url_cleanup(parsed);
    return refusal;
}

std::string ResponseHead::status_text() const {
    std::string text = std::to_string(status);
    if (!reason.empty()) text += " " + reason;
    return text;
}

// Takes one line at a time: a status line starts a new head, an empty line completes it, and among
// the remaining fields only Content-Length is kept.
void ResponseReader::header(std::string_view line) {
    if (line.starts_with("HTTP/")) {
        // A new response begins: whatever came before it (an interim answer, a proxy's
        // answer to CONNECT) is not the one that counts.
        head_ = ResponseHead{};
        complete_ = false;
        // For "HTTP/1.1 404 Not Found" the rest is "404 Not Found"; the number parser stops after
        // 404 and the trimmed remainder becomes the phrase. A line without a space leaves the rest
        // empty and the status 0.
        std::string_view rest = line.substr(line.find(' ') == std::string_view::npos ? line.size() : line.find(' ') + 1);
        long status = 0;
        auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), status);
        head_.status = error == std::errc() ? status : 0;
        head_.reason = std::string(trimmed(std::string_view(end, rest.data() + rest.size() - end)));
        return;
    }
    const std::string_view content = trimmed(line);
    if (content.empty()) {
        if (head_.reason.empty()) head_.reason = std::string(usual_reason(head_.status));
        complete_ = true;
        return;
    }
    const std::size_t colon = content.find(':');
    if (colon != std::string_view::npos && equal_ignoring_case(content.substr(0, colon), "content-length")) {
        std::string_view value = trimmed(content.substr(colon + 1));
        std::uint64_t declared = 0;
        auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), declared);
        // The whole value must be a number that fits 64 bits; "12abc" or an overflowing one leaves
        // the length undeclared.
        if (error == std::errc() && end == value.data() + value.size()) head_.length = declared;
    }
}

bool ResponseReader::redirecting() const { return complete_ && is_redirect(head_.status); }

std::optional<ResponseHead> ResponseReader::final_head() const {
    if (!complete_ || (head_.status >= 100 && head_.status < 200) || is_redirect(head_.status)) return std::nullopt;
    return head_;
}

// Answers false only when the caller refuses the head. Having no final head yet is no failure, so
// a redirect passes through `end` without reaching the caller.
bool ResponseReader::hand_over_head() {
    if (taken_) return true;
    auto head = final_head();
    if (!head) return true;
    // Set before the call, so the head is handed over once even when the caller refuses it.
    taken_ = true;
    if (on_head_(*head)) return true;
    stopped_ = true;
    return false;
}

bool ResponseReader::body(std::string_view piece) {
    if (stopped_) return false;
    // Testing `taken_` first avoids building a copy of the head for each later piece.
    if (!taken_ && !final_head()) return true;  // an interim answer's or a redirect's own body
    if (!hand_over_head()) return false;
    if (on_data_(piece)) return true;
    stopped_ = true;
    return false;
}

bool ResponseReader::end() { return !stopped_ && hand_over_head(); }

// The total of 30 s is shorter than the default low-speed window of 60 s, so a stalled feed
// request ends by the total.
Timing feed_timing() {
    Timing timing;
    timing.total = std::chrono::seconds(30);
    return timing;
}

// With a cap of 512 MiB and no announced size the limit is 300 + 16384 = 16684 s.
Timing download_timing(std::uint64_t size_cap) {
    Timing timing;
    // Five minutes, plus the announced size at 32 KiB a second: a 100 MiB build may take
    // close to an hour on a poor line, one that never announces its size a few hours.
    timing.scaled = Timing::Scaled{std::chrono::minutes(5), 32 * 1024, size_cap};
    return timing;
}

std::unique_ptr<Client> Client::make(std::string& error, std::string trusted) {
    std::call_once(ONCE, [] { GLOBAL_SETUP = curl_global_init(CURL_GLOBAL_DEFAULT); });
    if (GLOBAL_SETUP != CURLE_OK) {
        error = curl_easy_strerror(GLOBAL_SETUP);
        return nullptr;
    }
    CURL* handle = curl_easy_init();
    if (!handle) {
        error = "the HTTP library could not start";
        return nullptr;
    }
    // The constructor is private, which `std::make_unique` could not reach.
    return std::unique_ptr<Client>(new Client(handle, std::move(trusted)));
}

Client::~Client() { curl_easy_cleanup(static_cast<CURL*>(handle_)); }

// Reuses the one handle for every hop, so a client can run one `get` at a time.
Transfer Client::get(std::string_view url, const Timing& timing,
                     const std::function<bool(const ResponseHead&)>& on_head,
                     const std::function<bool(std::string_view)>& on_data) {
    CURL* curl = static_cast<CURL*>(handle_);
    Transfer transfer;
    std::string address(url);
    // The whole transfer's limit runs across its redirects.
    const auto started = std::chrono::steady_clock::now();
    for (int hops = 0;; ++hops) {
        if (auto refusal = address_refusal(address)) {
            transfer.error = *refusal;
            return transfer;
        }
        // Hop 0 is the first address, so hops 1 to 10 are the ten redirects allowed and an
        // eleventh is refused.
        if (hops > MOST_REDIRECTS) {
            transfer.error = "too many redirects";
            return transfer;
        }
        Hop hop{ResponseReader(on_head, on_data), timing.scaled ? &*timing.scaled : nullptr, started, std::nullopt};
        char error_text[CURL_ERROR_SIZE] = {0};
        // Drops the previous hop's options, among them pointers to its `Hop` and error buffer,
        // which no longer exist; open connections stay available for reuse.
        curl_easy_reset(curl);
        curl_easy_setopt(curl, CURLOPT_URL, address.c_str());
        // A second line of defence behind `address_refusal`: nothing but HTTP(S), ever.
        curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
        // libcurl must not follow redirects itself, or their targets would skip the check at the
        // top of the loop.
        curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
        // Keeps libcurl from using signals for timeouts, which does not suit a process with
        // several threads.
        curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
        // libcurl copies string options, so the temporary may end with this statement.
        curl_easy_setopt(curl, CURLOPT_USERAGENT, std::string(USER_AGENT).c_str());
        curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, error_text);
        if (!trusted_.empty()) {
            curl_easy_setopt(curl, CURLOPT_CAINFO, trusted_.c_str());
            // Clears the default certificate directory, which would otherwise add authorities
            // beyond the given file.
            curl_easy_setopt(curl, CURLOPT_CAPATH, nullptr);
        }
        // A proxy's answer to CONNECT is the proxy's business, not the server's head.
        curl_easy_setopt(curl, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timing.connect.count()));
        if (timing.total) curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(timing.total->count()));
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_LIMIT, timing.low_speed_bytes);
        curl_easy_setopt(curl, CURLOPT_LOW_SPEED_TIME, static_cast<long>(timing.low_speed_time.count()));
        curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &on_header_line);
        curl_easy_setopt(curl, CURLOPT_HEADERDATA, &hop);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &on_body);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &hop);
        if (hop.scaled) {
            // Progress callbacks are off by default; without this `on_progress` would not run.
            curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
            curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &on_progress);
            curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &hop);
        }
        const CURLcode result = curl_easy_perform(curl);
        // A final response without a body is handed over now.
        if (result == CURLE_OK) hop.reader.end();
        transfer.head = hop.reader.final_head();
        // A refused piece of body also leaves a write error in `error`, but a refused head without
        // a body leaves `error` empty, so callers need this flag as well.
        transfer.stopped_by_caller = hop.reader.stopped();
        // Tested before the result, because the abort from `on_progress` also makes the transfer
        // fail and would hide the limit.
        if (hop.overran) {
            transfer.error = "the transfer took longer than " + std::to_string(hop.overran->count()) + " seconds";
            return transfer;
        }
        if (result != CURLE_OK) {
            transfer.error = *error_text ? error_text : curl_easy_strerror(result);
            return transfer;
        }
        if (transfer.head || !hop.reader.redirecting()) {
            if (!transfer.head) transfer.error = "the server sent no response";
            return transfer;
        }
        char* next = nullptr;
        if (curl_easy_getinfo(curl, CURLINFO_REDIRECT_URL, &next) != CURLE_OK || !next) {
            transfer.error = "a redirect without a target";
            return transfer;
        }
        // The string belongs to the handle, so it is copied before the next hop resets it; libcurl
        // has already resolved a relative target to a full address.
        address = next;
    }
}

}  // namespace updater
