/*
 * Turns the JSON of a canvas artifact into a yes or no for one outgoing connection. `granted` digs
 * out the request the user agreed to, `decide` compares the target's `origin` text with it, and
 * the resulting decision tells the connecting code whether `is_public` must hold for the address
 * it picks. Malformed or missing JSON falls through to a refusal. Separately, `signature`
 * condenses an artifact to one string; `arm` stores it in `ARMED`, the one piece of shared state
 * here, and `is_armed` can be true only after that.
 */
#include "canvas/canvas_policy.hpp"

#include <arpa/inet.h>

#include <array>

namespace canvas_proxy {
namespace {

bool is_page(const json& artifact) {
    if (!artifact.is_object()) return false;
    auto kind = artifact.find("kind");
    // The type test must come first, because `get_ref` throws when the value is not a string.
    return kind != artifact.end() && kind->is_string() &&
           (kind->get_ref<const std::string&>() == "html" || kind->get_ref<const std::string&>() == "site");
}

// The member `name` of `value` when `value` is an object holding it.
const json* member(const json& value, const char* name) {
    if (!value.is_object()) return nullptr;
    auto found = value.find(name);
    // The pointer reaches into `value`, so it is valid only while that JSON lives unchanged.
    return found == value.end() ? nullptr : &*found;
}

const json* network_of(const json& artifact) {
    auto content = member(artifact, "content");
    return content ? member(*content, "network") : nullptr;
}

// A missing member and one of another type both give the empty string.
std::string string_member(const json& value, const char* name) {
    auto found = member(value, name);
    return found && found->is_string() ? found->get<std::string>() : std::string();
}

std::string bracketed(const std::string& host) {
    // A colon in the host marks an IPv6 literal, which needs brackets to keep its colons apart
    // from the port's: "::1" becomes "[::1]".
    if (host.find(':') == std::string::npos) return host;
    std::string out;
    out.reserve(host.size() + 2);
    out.append("[").append(host).append("]");
    return out;
}

bool is_loopback_host(const std::string& host) {
    if (host == "localhost") return true;
    auto address = parse_address(host);
    if (!address) return false;
    if (address->is_v4()) return address->to_v4().to_bytes()[0] == 127;
    return address->to_v6() == asio::ip::address_v6::loopback();
}

// `base` must have its host bits clear, or the masked comparison in `public_v4` could never match;
// `bits` must be 1 to 32, since a shift by 32 is undefined.
struct Block {
    std::uint32_t base;
    int bits;
};

// Packs octets with the first one highest, the same order as `to_uint`: v4(10, 0, 0, 0) is
// 0x0a000000.
constexpr std::uint32_t v4(unsigned a, unsigned b, unsigned c, unsigned d) { return (a << 24) | (b << 16) | (c << 8) | d; }

constexpr std::array<Block, 14> non_public_v4{{
    {v4(0, 0, 0, 0), 8},
    {v4(10, 0, 0, 0), 8},
    {v4(100, 64, 0, 0), 10},
    {v4(127, 0, 0, 0), 8},
    {v4(169, 254, 0, 0), 16},
    {v4(172, 16, 0, 0), 12},
    {v4(224, 0, 0, 0), 4},
    {v4(192, 0, 0, 0), 24},
    {v4(192, 0, 2, 0), 24},
    {v4(192, 168, 0, 0), 16},
    {v4(198, 18, 0, 0), 15},
    {v4(198, 51, 100, 0), 24},
    {v4(203, 0, 113, 0), 24},
    {v4(240, 0, 0, 0), 4},  // reserved, and the limited broadcast address with it
}};

// Reads four bytes starting at `at`, which must therefore be at most 12.
asio::ip::address_v4 v4_from(const asio::ip::address_v6::bytes_type& bytes, std::size_t at) {
    return asio::ip::address_v4(asio::ip::address_v4::bytes_type{bytes[at], bytes[at + 1], bytes[at + 2], bytes[at + 3]});
}

}  // namespace

std::optional<json> granted(ArtifactRef artifact) {
    if (!artifact || !is_page(*artifact)) return std::nullopt;
    auto network = network_of(*artifact);
    if (!network) return std::nullopt;
    auto agreed = member(*network, "granted");
    if (!agreed || !agreed->is_boolean() || !agreed->get<bool>()) return std::nullopt;
    auto requested = member(*network, "requested");
    if (!requested) return std::nullopt;
    // Returns a copy, so the grant does not depend on the artifact's lifetime. It may be any JSON
    // type; `decide` checks its shape.
    return *requested;
}

std::string origin(const ProxyTarget& target) {
    std::string out = target.tls ? "https://" : "http://";
    out += bracketed(target.host);
    if (target.port != (target.tls ? 443 : 80)) {
        out += ':';
        out += std::to_string(target.port);
    }
    return out;
}

GrantDecision decide(ArtifactRef artifact, const ProxyTarget& target) {
    auto grant = granted(artifact);
    if (!grant) return GrantDecision::Refuse;
    // `level`, `name` and `hosts` all point into the local `grant`, which has to outlive them.
    auto level = member(*grant, "level");
    if (!level || !level->is_string()) return GrantDecision::Refuse;
    const auto& name = level->get_ref<const std::string&>();

    if (name == "open") {
        // The open grant reaches HTTPS sites on the standard port, never plain HTTP.
        return target.tls && target.port == 443 ? GrantDecision::AllowPublic : GrantDecision::Refuse;
    }
    if (name != "hosts") return GrantDecision::Refuse;

    const auto own = origin(target);
    // A tunnel to a loopback development server also matches its "http://" entry,
    // since pages commonly name such servers without TLS.
    std::optional<std::string> alternative;
    if (target.tls && is_loopback_host(target.host)) {
        alternative = origin(ProxyTarget{target.host, target.port, false, {}});
    }
    auto hosts = member(*grant, "hosts");
    if (!hosts || !hosts->is_array()) return GrantDecision::Refuse;
    for (const auto& entry : *hosts) {
        // A malformed entry is skipped without spoiling the rest of the list.
        if (!entry.is_string()) continue;
        const auto& text = entry.get_ref<const std::string&>();
        if (text == own || (alternative && text == *alternative)) {
            return is_local_literal(target.host) ? GrantDecision::AllowLocal : GrantDecision::AllowPublic;
        }
    }
    return GrantDecision::Refuse;
}

std::string origin_host(std::string_view origin) {
    auto scheme_end = origin.find("://");
    auto rest = scheme_end == std::string_view::npos ? origin : origin.substr(scheme_end + 3);
    if (!rest.empty() && rest.front() == '[') {
        auto close = rest.find(']');
        return std::string(rest.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1));
    }
    auto colon = rest.rfind(':');
    // The suffix is cut only when it is a non-empty run of digits; "example.com:8080" gives
    // "example.com".
    if (colon != std::string_view::npos && colon + 1 < rest.size() &&
        rest.substr(colon + 1).find_first_not_of("0123456789") == std::string_view::npos) {
        return std::string(rest.substr(0, colon));
    }
    return std::string(rest);
}

std::optional<asio::ip::address> parse_address(std::string_view text) {
    // inet_pton is strict: four decimal octets without leading zeros, or an IPv6 text
    // form without a zone; host names and bracketed forms are rejected.
    std::string copy(text);
    std::array<unsigned char, 16> bytes{};
    if (inet_pton(AF_INET, copy.c_str(), bytes.data()) == 1) {
        return asio::ip::address(asio::ip::address_v4({bytes[0], bytes[1], bytes[2], bytes[3]}));
    }
    if (inet_pton(AF_INET6, copy.c_str(), bytes.data()) == 1) {
        return asio::ip::address(asio::ip::address_v6(bytes));
    }
    return std::nullopt;
}

bool is_local_literal(std::string_view host) {
    if (host == "localhost") return true;
    auto address = parse_address(host);
    return address && !is_public(*address);
}

bool public_v4(const asio::ip::address_v4& address) {
    const auto value = address.to_uint();
    for (const auto& block : non_public_v4) {
        const std::uint32_t mask = ~std::uint32_t{0} << (32 - block.bits);
        if ((value & mask) == block.base) return false;
    }
    return true;
}

bool is_public(const asio::ip::address& address) {
    if (address.is_v4()) return public_v4(address.to_v4());
    const auto bytes = address.to_v6().to_bytes();
    auto starts_with = [&](std::initializer_list<unsigned> prefix) {
        std::size_t i = 0;
        for (auto byte : prefix) {
            if (bytes[i++] != byte) return false;
        }
        return true;
    };
    // These IPv6 forms carry an IPv4 address and are judged by it. They must be tested before the
    // 2000::/3 check, which would reject the first two and accept the third whatever they embed.
    if (starts_with({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff})) return public_v4(v4_from(bytes, 12));
    if (starts_with({0, 0x64, 0xff, 0x9b, 0, 0, 0, 0, 0, 0, 0, 0})) return public_v4(v4_from(bytes, 12));
    if (starts_with({0x20, 0x02})) return public_v4(v4_from(bytes, 2));
    // Keeps first bytes 0x20 to 0x3f; ::1, link-local and multicast addresses all drop out here.
    if ((bytes[0] & 0xe0) != 0x20) return false;                    // outside 2000::/3
    if (starts_with({0x20, 0x01, 0x00, 0x00})) return false;        // 2001::/32
    if (starts_with({0x20, 0x01, 0x0d, 0xb8})) return false;        // 2001:db8::/32
    return true;
}

std::string signature(ArtifactRef artifact) {
    if (!artifact) return {};
    std::string key;
    if (auto content = member(*artifact, "content")) key = string_member(*content, "key");
    std::string id = string_member(*artifact, "id");
    std::string version = "0";
    if (auto found = member(*artifact, "version")) {
        // Unsigned is tested first because `is_number_integer` is true for it as well, and values
        // above the signed range would not fit the second branch. Negative or non-integer versions
        // stay "0".
        if (found->is_number_unsigned()) {
            version = std::to_string(found->get<std::uint64_t>());
        } else if (found->is_number_integer() && found->get<std::int64_t>() >= 0) {
            version = std::to_string(found->get<std::int64_t>());
        }
    }
    // Only an agreed grant enters the signature, so giving or withdrawing consent changes it, and
    // the proxy's `watch` then cuts connections admitted under the old one.
    auto grant = granted(artifact);
    // Agent text may hold stray bytes; the signature must still be computed, never throw.
    std::string grant_text = grant ? dump_compact(*grant) : std::string();
    std::string out;
    out.reserve(key.size() + id.size() + version.size() + grant_text.size() + 3);
    // The separators are written even when the parts are empty, so any artifact yields at least
    // "||0|", distinct from the empty string for none.
    out.append(key).append("|").append(id).append("|").append(version).append("|").append(grant_text);
    return out;
}

ArmedSignature ARMED;

void ArmedSignature::set(std::string signature) {
    std::lock_guard lock(mutex_);
    signature_ = std::move(signature);
}

bool ArmedSignature::equals(std::string_view signature) const {
    std::lock_guard lock(mutex_);
    return signature_ == signature;
}

void arm(ArtifactRef artifact) { ARMED.set(signature(artifact)); }

// `ARMED` starts empty, so without the first test a missing artifact would count as armed before
// any page was served.
bool is_armed(std::string_view signature) { return !signature.empty() && ARMED.equals(signature); }

}  // namespace canvas_proxy
