/*
 * Takes the text of a request head apart and builds the head to send on. parse_head() splits the
 * first line into method, target and version, and gets the host and port through split_authority()
 * and canonical_host(). The request line it stores for plain HTTP has the form forwarded() expects
 * as its `line`, while is_upgrade() answers the question behind the `upgrade` argument. The header
 * functions work on views into the caller's head, which must stay alive meanwhile.
 */
#include "canvas/canvas_head.hpp"

#include <vector>

namespace canvas_proxy {

namespace {
constexpr std::string_view whitespace = " \t\n\v\f\r";
}  // namespace

// The result is a view into `text`, not a copy; text made up only of white space gives an empty
// view.
std::string_view trim(std::string_view text) {
    auto first = text.find_first_not_of(whitespace);
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(whitespace);
    return text.substr(first, last - first + 1);
}

std::optional<std::uint64_t> parse_length(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying, so the value never wraps. At 1844674407370955161 a next digit
        // 5 gives exactly UINT64_MAX and passes, while 6 is refused.
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (auto& c : out) {
        // Only A to Z change, whatever the locale; bytes of multi-byte characters pass through
        // untouched.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

namespace {

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && ascii_lower(a) == ascii_lower(b);
}

// The "\r\n"-separated lines after the request line, empty ones included.
std::vector<std::string_view> header_lines(std::string_view head) {
    // For "GET / HTTP/1.1\r\nA: 1\r\n\r\n" this gives "A: 1" and two empty lines, so callers must
    // expect empty entries. A head without any "\r\n" gives no lines.
    std::vector<std::string_view> lines;
    auto end = head.find("\r\n");
    if (end == std::string_view::npos) return lines;
    auto rest = head.substr(end + 2);
    for (;;) {
        auto next = rest.find("\r\n");
        lines.push_back(rest.substr(0, next));
        if (next == std::string_view::npos) break;
        rest = rest.substr(next + 2);
    }
    return lines;
}

std::string header_name(std::string_view line) {
    // A line without a colon gives the whole line as its name, since substr() takes npos as "to
    // the end".
    return ascii_lower(trim(line.substr(0, line.find(':'))));
}

// An optional "+" and one or more decimal digits, at most 65535.
std::optional<std::uint16_t> parse_port(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // Checked after each digit, so `value` is at most 65535 before the next multiplication and
        // 32 bits are enough. Leading zeros are accepted: "+080" gives 80.
        if (value > 65535) return std::nullopt;
    }
    return static_cast<std::uint16_t>(value);
}

std::vector<std::string_view> split_whitespace(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t at = 0;
    while (true) {
        at = text.find_first_not_of(whitespace, at);
        if (at == std::string_view::npos) break;
        auto end = text.find_first_of(whitespace, at);
        pieces.push_back(text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos) break;
        at = end;
    }
    return pieces;
}

}  // namespace

std::optional<std::string> canonical_host(std::string_view text) {
    while (!text.empty() && text.front() == '[') text.remove_prefix(1);
    while (!text.empty() && text.back() == ']') text.remove_suffix(1);
    while (!text.empty() && text.back() == '.') text.remove_suffix(1);
    // Tested after stripping, so "[]" and "." are refused as empty. "[::1]" becomes "::1" and
    // "Example.COM." becomes "example.com".
    if (text.empty() || text.find_first_of("@/") != std::string_view::npos) return std::nullopt;
    return ascii_lower(text);
}

std::optional<std::pair<std::string, std::uint16_t>> split_authority(std::string_view authority) {
    if (authority.find('@') != std::string_view::npos) return std::nullopt;
    std::string_view host_part;
    std::string_view port_part;
    if (!authority.empty() && authority.front() == '[') {
        // An IPv6 address holds colons itself, so the bracket marks where it ends: "[::1]:8080"
        // has "]:" at index 4, which gives "::1" and "8080". Brackets without a port give nothing.
        auto close = authority.find("]:", 1);
        if (close == std::string_view::npos) return std::nullopt;
        host_part = authority.substr(1, close - 1);
        port_part = authority.substr(close + 2);
    } else {
        // The last colon splits off the port; without one there is no port and so no result.
        auto colon = authority.rfind(':');
        if (colon == std::string_view::npos) return std::nullopt;
        host_part = authority.substr(0, colon);
        port_part = authority.substr(colon + 1);
    }
    auto host = canonical_host(host_part);
    if (!host) return std::nullopt;
    auto port = parse_port(port_part);
    if (!port) return std::nullopt;
    return std::pair{std::move(*host), *port};
}

std::optional<ProxyTarget> parse_head(std::string_view head) {
    if (head.empty()) return std::nullopt;
    auto request_line = head.substr(0, head.find('\n'));
    if (!request_line.empty() && request_line.back() == '\r') request_line.remove_suffix(1);
    auto pieces = split_whitespace(request_line);
    // Pieces after the third are ignored; fewer than three can't form a request line.
    if (pieces.size() < 3) return std::nullopt;
    auto method = pieces[0];
    auto target = pieces[1];
    auto version = pieces[2];

    ProxyTarget result;
    if (equals_ignoring_case(method, "CONNECT")) {
        auto authority = split_authority(target);
        if (!authority) return std::nullopt;
        result.host = std::move(authority->first);
        result.port = authority->second;
        result.tls = true;
    } else {
        // Only these two spellings of the scheme are accepted, both 7 characters long, which is
        // what the next line removes.
        if (!target.starts_with("http://") && !target.starts_with("HTTP://")) return std::nullopt;
        target.remove_prefix(7);
        auto slash = target.find('/');
        auto authority = target.substr(0, slash);
        std::string_view path = slash == std::string_view::npos ? std::string_view("/") : target.substr(slash);
        // Refused here, before the authority is split, so that user information can't end up in
        // the host.
        if (authority.find('@') != std::string_view::npos) return std::nullopt;
        if (auto split = split_authority(authority)) {
            result.host = std::move(split->first);
            result.port = split->second;
        } else {
            // A plain "example.com" has no port to split off, so the whole authority is the host
            // and HTTP's default port applies.
            auto host = canonical_host(authority);
            if (!host) return std::nullopt;
            result.host = std::move(*host);
            result.port = 80;
        }
        result.line.reserve(method.size() + path.size() + version.size() + 2);
        result.line.append(method).append(" ").append(path).append(" ").append(version);
        result.tls = false;
    }
    // Nothing listens on port 0; connecting there would fail in confusing ways, so it
    // is refused like any other unusable request line.
    if (result.port == 0) return std::nullopt;
    return result;
}

bool is_upgrade(std::string_view head) {
    for (auto line : header_lines(head)) {
        auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        // The value must be the single word "websocket" in any letter case; a list such as
        // "websocket, h2c" doesn't match.
        if (equals_ignoring_case(trim(line.substr(0, colon)), "upgrade") &&
            equals_ignoring_case(trim(line.substr(colon + 1)), "websocket")) {
            return true;
        }
    }
    return false;
}

std::string forwarded(std::string_view head, std::string_view line, bool upgrade) {
    std::string out;
    // The 32 spare bytes cover what is added around the copied lines: 2 for the first line's end
    // and at most 21 for the closing text.
    out.reserve(head.size() + line.size() + 32);
    out.append(line).append("\r\n");
    for (auto header : header_lines(head)) {
        // An empty line copied here would end the head early and turn the headers after it into
        // body.
        if (header.empty()) continue;
        auto name = header_name(header);
        if (name == "proxy-connection" || name == "proxy-authorization") continue;
        // A WebSocket handshake needs the client's Connection line, so it is kept for an upgrade.
        // Otherwise it is dropped, because the closing text below adds its own.
        if (!upgrade && (name == "connection" || name == "keep-alive")) continue;
        out.append(header).append("\r\n");
    }
    out.append(upgrade ? "\r\n" : "Connection: close\r\n\r\n");
    return out;
}

std::string utf8_lossy(std::string_view bytes) {
    static constexpr std::string_view replacement = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    const std::size_t n = bytes.size();
    while (i < n) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
            ++i;
            continue;
        }
        int need = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        // The lead byte fixes how many bytes follow and, in some cases, a narrower range for the
        // first of them. C0 and C1 are left out because they could only start overlong forms.
        if (c >= 0xC2 && c <= 0xDF) {
            need = 1;
        } else if (c == 0xE0) {
            need = 2;
            // Lower second bytes would be overlong forms of shorter sequences; F0 has the same
            // limit at 90.
            low = 0xA0;
        } else if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) {
            need = 2;
        } else if (c == 0xED) {
            need = 2;
            // ED A0 and above would encode surrogates, which UTF-8 doesn't allow.
            high = 0x9F;
        } else if (c == 0xF0) {
            need = 3;
            low = 0x90;
        } else if (c >= 0xF1 && c <= 0xF3) {
            need = 3;
        } else if (c == 0xF4) {
            need = 3;
            // F4 90 and above would lie past U+10FFFF, the last code point.
            high = 0x8F;
        } else {
            out.append(replacement);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        int taken = 0;
        while (taken < need && j < n) {
            auto b = static_cast<unsigned char>(bytes[j]);
            if (b < low || b > high) break;
            // The narrower range applies only to the second byte; later ones use the full 80 to
            // BF.
            low = 0x80;
            high = 0xBF;
            ++taken;
            ++j;
        }
        if (taken == need) {
            out.append(bytes.substr(i, j - i));
        } else {
            out.append(replacement);
        }
        // The byte that broke the sequence isn't consumed but looked at afresh: E2 82 41 gives one
        // U+FFFD and then "A". `j` is at least `i + 1`, so the loop always moves on.
        i = j;
    }
    return out;
}

}  // namespace canvas_proxy
