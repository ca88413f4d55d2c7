/*
 * Turns a canvas URL into one reply holding a file of the page on the canvas. `handle` rejects a
 * wrong method or address at once and hands the rest to `page_task`, which runs `serve_page` and
 * passes its result to the responder. `serve_page` must find the proxy running, the path plain and
 * the page current before it arms the proxy, and only then does `read_file` collect the file from
 * the agent. The parsed `PageAddress` travels through all of this by value. Successes and errors
 * alike are built by `response`, so each carries a content security policy.
 */
#include "canvas/canvas_scheme.hpp"

#include "base/base64.hpp"
#include "canvas/canvas_head.hpp"

#include "canvas/canvas_policy.hpp"
#include "canvas/canvas_proxy.hpp"
#include "canvas/canvas_scheme_policy.hpp"
#include "base/json.hpp"
#include "base/runtime.hpp"

#include <cstdio>
#include <exception>

namespace canvas_scheme {
namespace {

char lower_ascii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::optional<unsigned> hex_digit(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
    return std::nullopt;
}

// Decimal with an optional leading "+"; nothing on overflow or any other character.
std::optional<std::uint64_t> unsigned_decimal(std::string_view text) {
    // "v+12" and "v12" therefore name the same version.
    if (text.starts_with('+')) text.remove_prefix(1);
    return canvas_proxy::parse_length(text);
}

// One byte from two hexadecimal characters; "+" and one digit also reads as that digit.
std::optional<unsigned char> hex_byte(char high, char low) {
    auto second = hex_digit(low);
    if (!second) return std::nullopt;
    if (high == '+') return static_cast<unsigned char>(*second);
    auto first = hex_digit(high);
    if (!first) return std::nullopt;
    return static_cast<unsigned char>(*first * 16 + *second);
}

// "%" and two hexadecimal digits become that byte; anything else stays as it is.
std::string percent_decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The bound needs two characters after the "%", so "%41" decodes to "A" while a trailing
        // "%4" is copied unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            auto high = hex_digit(text[i + 1]), low = hex_digit(text[i + 2]);
            if (high && low) {
                out.push_back(static_cast<char>(*high * 16 + *low));
                // With the loop's own step this passes the whole escape. The decoded byte is not
                // looked at again, so "%252F" becomes "%2F" and not "/".
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// The JSON library keeps signed and unsigned integers apart, so a signed 3 must be accepted by its
// value. Negative numbers and floating-point ones such as 3.0 fail, which makes the later read as
// `std::uint64_t` exact.
bool is_non_negative_integer(const json& value) {
    return value.is_number_unsigned() || (value.is_number_integer() && value.get<std::int64_t>() >= 0);
}

// VCHAR, obs-text, space and tab; nothing that could end or split a header line.
bool valid_header_value(std::string_view value) {
    for (char c : value) {
        // Where `char` is signed, bytes from 0x80 up would be negative and wrongly fall below 0x20
        // without this cast.
        auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return false;
    }
    return true;
}

std::string_view trim_ascii(std::string_view text) {
    constexpr std::string_view space = " \t\r\n\f\v";
    auto first = text.find_first_not_of(space);
    if (first == std::string_view::npos) return {};
    auto last = text.find_last_not_of(space);
    return text.substr(first, last - first + 1);
}

// The agent's failure answer, its status mapped to one a page can act on.
Reply failure_reply(const json& reply) {
    // Stays 503 when the status is absent, negative or not an integer; the agent's own number is
    // passed on only for the three cases below.
    std::uint16_t status = 503;
    if (auto found = reply.find("status"); found != reply.end() && is_non_negative_integer(*found)) {
        switch (found->get<std::uint64_t>()) {
            case 400: status = 400; break;
            case 403: status = 403; break;
            case 404: status = 404; break;
            default: status = 503; break;
        }
    }
    auto error = reply.find("error");
    std::string body = error != reply.end() && error->is_string() ? error->get<std::string>() : std::string(UNAVAILABLE);
    return error_reply(status, body);
}

}  // namespace

// Works on the host first, then on the path. Example: host "kAB12.v3.6869" with no path gives key
// "ab12", version 3, id "hi" (bytes 0x68 and 0x69) and path "index.html". The prefix itself is
// matched with its exact case.
std::optional<PageAddress> parse(std::string_view url) {
    if (!url.starts_with(PREFIX)) return std::nullopt;
    std::string_view rest = url.substr(PREFIX.size());
    std::string_view host_text = rest, path_part;
    if (auto slash = rest.find('/'); slash != std::string_view::npos) {
        host_text = rest.substr(0, slash);
        path_part = rest.substr(slash + 1);
    }
    std::string host;
    host.reserve(host_text.size());
    // Only the host is lower-cased; the path was split off before and keeps its case, since it
    // names a file.
    for (char c : host_text) host.push_back(lower_ascii(c));

    // The labels are views into `host`, so `host` must not change or go away while they are in
    // use. What the address keeps is copied out of them.
    std::vector<std::string_view> labels;
    std::string_view remaining = host;
    for (;;) {
        auto dot = remaining.find('.');
        // `substr` with npos takes the rest, so the last label is added before the loop ends. Even
        // an empty host gives one empty label, which is why `labels[0]` below always exists.
        labels.push_back(remaining.substr(0, dot));
        if (dot == std::string_view::npos) break;
        remaining.remove_prefix(dot + 1);
    }

    PageAddress address;
    std::string_view key_label = labels[0];
    // A "k" alone is refused: at least one hexadecimal digit must follow it.
    if (key_label.size() < 2 || key_label[0] != 'k') return std::nullopt;
    for (char c : key_label.substr(1)) {
        if (!hex_digit(c)) return std::nullopt;
    }
    address.key = std::string(key_label.substr(1));

    if (labels.size() < 2 || !labels[1].starts_with('v')) return std::nullopt;
    auto version = unsigned_decimal(labels[1].substr(1));
    if (!version) return std::nullopt;
    address.version = *version;

    std::string hex;
    // The labels are joined before the digits are paired, so an id may be split anywhere: "68.69"
    // and "686.9" both give "hi". No id at all, or an odd number of digits, is refused.
    for (std::size_t i = 2; i < labels.size(); ++i) hex.append(labels[i]);
    if (hex.empty() || hex.size() % 2 != 0) return std::nullopt;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        auto byte = hex_byte(hex[i], hex[i + 1]);
        if (!byte) return std::nullopt;
        address.id.push_back(static_cast<char>(*byte));
    }
    // Both id and path become strings in the JSON params of `read_file`, and JSON text has to be
    // UTF-8.
    if (!valid_utf8(address.id)) return std::nullopt;

    // Query and fragment are cut before decoding, so an escaped "%3F" stays in the file name as
    // "?" instead of ending it.
    if (auto cut = path_part.find_first_of("?#"); cut != std::string_view::npos) path_part = path_part.substr(0, cut);
    address.path = percent_decode(path_part);
    if (!valid_utf8(address.path)) return std::nullopt;
    // Covers an address without a slash, with a bare slash, or with only a query after it.
    if (address.path.empty()) address.path = "index.html";
    return address;
}

// Kind, id, version and content key must all match. Each member's type is tested before its value
// is read, because the JSON library throws on a wrong type; a missing or mistyped member simply
// means "not this page".
bool is_on_canvas(ArtifactRef artifact, const PageAddress& address) {
    if (!artifact || !artifact->is_object()) return false;
    auto kind = artifact->find("kind");
    if (kind == artifact->end() || !kind->is_string() || (*kind != "html" && *kind != "site")) return false;
    auto id = artifact->find("id");
    if (id == artifact->end() || !id->is_string() || id->get_ref<const std::string&>() != address.id) return false;
    auto version = artifact->find("version");
    if (version == artifact->end() || !is_non_negative_integer(*version) ||
        version->get<std::uint64_t>() != address.version)
        return false;
    auto content = artifact->find("content");
    if (content == artifact->end() || !content->is_object()) return false;
    // The comparison is exact and `parse` lower-cases the address, so an artifact key with
    // upper-case letters never matches.
    auto key = content->find("key");
    return key != content->end() && key->is_string() && key->get_ref<const std::string&>() == address.key;
}

bool is_plain_path(std::string_view path) {
    if (path.find('\0') != std::string_view::npos || path.find('\\') != std::string_view::npos) return false;
    for (;;) {
        auto slash = path.find('/');
        // An empty segment is a leading "/" (an absolute path once the agent joins it),
        // a doubled one, or a trailing one: none names a file of the site.
        auto segment = path.substr(0, slash);
        // Only a segment that is exactly ".." is refused: "a/../b" fails, "a..b" passes. An empty
        // path fails too, as its one segment is empty.
        if (segment.empty() || segment == "..") return false;
        if (slash == std::string_view::npos) return true;
        path.remove_prefix(slash + 1);
    }
}

std::string webkit_content_type(std::string_view value) {
    std::string_view essence = trim_ascii(value.substr(0, value.find(';')));
    std::string lowered;
    for (char c : essence) lowered.push_back(lower_ascii(c));
    // The lower-cased copy serves only for comparing; the essence is returned as the agent spelled
    // it. "Text/CSS; charset=utf-8" gives "Text/CSS", while "text/html; charset=utf-8" falls
    // through and keeps its charset.
    if (lowered == "text/css" || lowered == "text/javascript" || lowered == "application/json" ||
        lowered == "application/javascript")
        return std::string(essence);
    return std::string(trim_ascii(value));
}

Reply response(std::uint16_t status, std::string_view content_type, std::string body, std::string_view policy) {
    if (!valid_header_value(content_type) || !valid_header_value(policy)) {
        // Our own error type and base policy are always valid, so this cannot recurse.
        return response(502, ERROR_CONTENT_TYPE, std::string(MALFORMED), BASE_POLICY);
    }
    Reply reply;
    reply.status = status;
    // "no-store" keeps the file out of HTTP caches, so a later load comes back to `serve_page` and
    // is checked against the canvas again.
    reply.headers = {{"Content-Type", std::string(content_type)},
                     {"Content-Security-Policy", std::string(policy)},
                     {"X-Content-Type-Options", "nosniff"},
                     {"Cache-Control", "no-store"},
                     {"Access-Control-Allow-Origin", "*"}};
    reply.body = std::move(body);
    return reply;
}

Reply error_reply(std::uint16_t status, std::string_view body) {
    return response(status, ERROR_CONTENT_TYPE, std::string(body), BASE_POLICY);
}

// Asks for pieces until the bytes received reach the size the agent reports, and answers only
// then. A file of 20,000,000 bytes takes three calls when pieces come back full: offsets 0,
// 8,388,608 and 16,777,216, the last one bringing 3,222,784 bytes.
asio::awaitable<Reply> read_file(FileCall call, PageAddress address, std::string policy) {
    std::string content_type(DEFAULT_CONTENT_TYPE);
    std::string body;
    std::uint64_t total = 0;
    for (;;) {
        json reply = co_await call(json{{"artifact_id", address.id},
                                        {"version", address.version},
                                        {"path", address.path},
                                        {"offset", total},
                                        {"length", PIECE_LENGTH}});
        if (!reply.is_object()) co_return error_reply(502, MALFORMED);
        auto ok = reply.find("ok");
        // Only the JSON boolean true counts as success; a missing "ok", 1 or "true" is treated as
        // the agent's failure answer.
        if (ok == reply.end() || *ok != true) co_return failure_reply(reply);

        // Read anew from each reply, so the latest reported size decides both the limit and the
        // end of the loop.
        std::uint64_t size = 0;
        if (auto found = reply.find("size"); found != reply.end() && is_non_negative_integer(*found)) {
            size = found->get<std::uint64_t>();
        }
        if (size > MOST_FILE_BYTES) co_return error_reply(413, TOO_LARGE);
        if (auto type = reply.find("content_type"); type != reply.end() && type->is_string()) {
            content_type = webkit_content_type(type->get_ref<const std::string&>());
        }
        auto data = reply.find("data");
        if (data == reply.end() || !data->is_string()) co_return error_reply(502, MALFORMED);
        auto piece = base64::decode(data->get_ref<const std::string&>());
        if (!piece) co_return error_reply(502, MALFORMED);
        // An empty piece would leave the offset where it is and repeat the same call without end.
        // A file of size 0 passes, since 0 < 0 is false, and is answered with an empty body.
        if (piece->empty() && total < size) co_return error_reply(502, FILE_CHANGED);
        body.append(*piece);
        total += piece->size();
        if (total >= size) break;
    }
    co_return response(200, content_type, std::move(body), policy);
}

asio::awaitable<Reply> serve_page(std::shared_ptr<edge::EdgeClient> client, PageAddress address) {
    if (!canvas_proxy::PROXY_RUNNING.load()) co_return error_reply(503, GUARD_NOT_RUNNING);
    if (!is_plain_path(address.path)) co_return error_reply(404, NOT_ON_CANVAS);
    // One snapshot serves the check, the policy and the arming, so all three concern the same page
    // even if the canvas changes meanwhile. Without a client it is null and the next check answers
    // 404, so the lambda below always has a client.
    const Artifact artifact = client ? client->artifact() : nullptr;
    if (!is_on_canvas(artifact, address)) co_return error_reply(404, NOT_ON_CANVAS);
    std::string policy = csp_for(artifact);
    // Must come before the file is read: the page may use the network as soon as it is answered,
    // and the proxy has to know its grant by then.
    canvas_proxy::arm(artifact);
    // The captured pointer moves with the lambda into `read_file`, which keeps the client alive
    // until the last piece has arrived.
    FileCall call = [client](json params) -> asio::awaitable<json> {
        return client->call("canvas.file", std::move(params), FILE_TIMEOUT);
    };
    co_return co_await read_file(std::move(call), std::move(address), std::move(policy));
}

namespace {

// Answers exactly once, whatever happens inside the page task.
asio::awaitable<void> page_task(std::shared_ptr<edge::EdgeClient> client, PageAddress address, Responder respond) {
    Reply reply;
    try {
        reply = co_await serve_page(std::move(client), std::move(address));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ovra-desktop: a canvas file could not be served: %s\n", e.what());
        reply = error_reply(503, UNAVAILABLE);
    }
    // Outside the `try`, so an exception from the responder itself cannot lead to a second answer.
    respond(std::move(reply));
}

}  // namespace

void handle(asio::any_io_executor executor, std::shared_ptr<edge::EdgeClient> client, std::string_view method,
            std::string_view uri, Responder respond) {
    if (method != "GET") {
        respond(error_reply(405, GET_ONLY));
        return;
    }
    auto address = parse(uri);
    if (!address) {
        respond(error_reply(404, NOT_A_CANVAS_PAGE));
        return;
    }
    // `method` and `uri` are borrowed and are not used past this point; the task owns its address,
    // client and responder, so it may outlive the caller's buffers.
    spawn_detached(std::move(executor), page_task(std::move(client), std::move(*address), std::move(respond)));
}

}  // namespace canvas_scheme
