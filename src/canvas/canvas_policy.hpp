#pragma once
// What network access a canvas page may have. A page ("html" or "site") may carry a
// network grant in "content"."network": the access it requested and whether the user
// agreed. The loopback proxy lets one connection out only when the page armed last is
// still the one on the canvas and its granted request names the target; the address
// classes below decide which resolved addresses a grant may reach.
//
// Everything here is pure and thread-safe, except `arm` and `is_armed`, which write and
// read `ARMED` under its own mutex.
#include "base/artifact.hpp"
#include "canvas/canvas_head.hpp"
#include "base/json.hpp"

#include <asio/ip/address.hpp>
#include <asio/ip/address_v4.hpp>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace canvas_proxy {

// The proxy's answer for one connection.
enum class GrantDecision : std::uint8_t {
    AllowPublic = 0,  // only to a public address the target's name resolves to
    AllowLocal = 1,   // the granted host is itself local, so its first address is used
    Refuse = 2,
};

// The requested grant of a page the user agreed to, or none.
std::optional<json> granted(ArtifactRef artifact);

// Whether `target` may be reached under the artifact's grant, and to which address class.
GrantDecision decide(ArtifactRef artifact, const ProxyTarget& target);

// The target as a grant entry names it: scheme, host (bracketed when it holds ":"),
// and the port unless it is the scheme's default.
std::string origin(const ProxyTarget& target);

// The host part of an origin string.
std::string origin_host(std::string_view origin);

// "localhost", or an address literal outside the public classes. A host name never is,
// whatever it resolves to.
bool is_local_literal(std::string_view host);

// An IPv4 dotted quad or an IPv6 text form (no brackets, no zone); none for anything else.
std::optional<asio::ip::address> parse_address(std::string_view text);

bool is_public(const asio::ip::address& address);
bool public_v4(const asio::ip::address_v4& address);

// Key, id, version and the compact requested grant, joined by "|": one page in one
// version under one granted request. Empty only for no artifact at all.
std::string signature(ArtifactRef artifact);

// The signature of the page the canvas scheme served last. Starts empty; never cleared.
class ArmedSignature {
public:
    void set(std::string signature);
    bool equals(std::string_view signature) const;

private:
    mutable std::mutex mutex_;
    std::string signature_;
};
extern ArmedSignature ARMED;

// Arms the proxy for the artifact's page; called for every page file served.
void arm(ArtifactRef artifact);

// False for the empty signature; else whether it is the armed one.
bool is_armed(std::string_view signature);

}  // namespace canvas_proxy
