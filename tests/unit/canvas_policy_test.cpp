/*
 * Checks, mostly as tables, how the network grant stored with a page turns into decisions about
 * its traffic. A request head is parsed into a target, the target is written as an origin, and
 * that origin is held against the grant to refuse it or to allow it as public or local. The same
 * grant also feeds a signature, which arms one page at a time, and the content security policy
 * sent with the page. The arming state is shared by the whole process, so the test that uses it
 * clears it first; the other tests depend only on their inputs.
 */
#include "canvas/canvas_head.hpp"
#include "canvas/canvas_policy.hpp"
#include "canvas/canvas_scheme_policy.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using canvas_proxy::GrantDecision;
using canvas_proxy::ProxyTarget;

namespace {

// A page ("html") with the given network object under "content".
json page_with(json network, std::string kind = "html") {
    // The network object sits under "content" beside the key, while id and version are top-level
    // fields. With these values a signature starts with "ab12|p1|7|", which the signature tests
    // rely on.
    return json{{"kind", kind},
                {"id", "p1"},
                {"version", 7},
                {"title", "Page"},
                {"content", {{"key", "ab12"}, {"entry", "index.html"}, {"network", network}}}};
}

// Called with braces, the argument becomes a JSON array, even for a single host. Called with a
// bare string it stays a string, which is how the "not an array" cases are made.
json granted_hosts(json hosts) { return {{"granted", true}, {"requested", {{"level", "hosts"}, {"hosts", hosts}}}}; }
json granted_open() { return {{"granted", true}, {"requested", {{"level", "open"}}}}; }

// The third field marks a tunnel, whose origin is written with https. Its request line is empty,
// because a CONNECT has no line to pass on to the server.
ProxyTarget tunnel(std::string host, std::uint16_t port) { return {std::move(host), port, true, ""}; }
// A plain target is written with http and carries the request line that will be forwarded. Here
// that line is fixed, since the decision tests vary only host and port.
ProxyTarget plain(std::string host, std::uint16_t port) { return {std::move(host), port, false, "GET / HTTP/1.1"}; }

// Turns a decision into text so that a failed comparison prints its name instead of a number. The
// switch has no default, so compilers that check enum switches can point out a new decision that
// has no name here.
const char* name_of(GrantDecision decision) {
    switch (decision) {
        case GrantDecision::AllowPublic: return "AllowPublic";
        case GrantDecision::AllowLocal: return "AllowLocal";
        case GrantDecision::Refuse: return "Refuse";
    }
    return "?";
}

}  // namespace

// --- decide ------------------------------------------------------------------------------

TEST(CanvasDecide, FollowsTheGrantForEachTarget) {
    struct Case {
        // No value stands for a request with no page behind it, which must be refused whatever the
        // target is.
        std::optional<json> artifact;
        ProxyTarget target;
        GrantDecision expected;
        const char* why;
    };
    const auto open = page_with(granted_open());
    const Case cases[] = {
        {std::nullopt, tunnel("a.example", 443), GrantDecision::Refuse, "no artifact"},
        {page_with({{"granted", false}, {"requested", {{"level", "open"}}}}), tunnel("a.example", 443),
         GrantDecision::Refuse, "grant not agreed"},
        {page_with({{"granted", "true"}, {"requested", {{"level", "open"}}}}), tunnel("a.example", 443),
         GrantDecision::Refuse, "granted must be JSON true"},
        {page_with(granted_open(), "markdown"), tunnel("a.example", 443), GrantDecision::Refuse, "not a page"},
        {page_with({{"granted", true}, {"requested", {{"level", 1}}}}), tunnel("a.example", 443),
         GrantDecision::Refuse, "level not a string"},
        {page_with({{"granted", true}, {"requested", {{"level", "all"}}}}), tunnel("a.example", 443),
         GrantDecision::Refuse, "unknown level"},
        {open, tunnel("a.example", 443), GrantDecision::AllowPublic, "open: https on 443"},
        {page_with(granted_open(), "site"), tunnel("a.example", 443), GrantDecision::AllowPublic, "site kind"},
        {open, tunnel("a.example", 8443), GrantDecision::Refuse, "open: other port"},
        {open, plain("a.example", 80), GrantDecision::Refuse, "open: never plain http"},
        {open, plain("a.example", 443), GrantDecision::Refuse, "open: plain on 443"},
        {page_with(granted_hosts({"https://a.example"})), tunnel("a.example", 443), GrantDecision::AllowPublic,
         "hosts: default port left out"},
        {page_with(granted_hosts({"https://a.example:443"})), tunnel("a.example", 443), GrantDecision::Refuse,
         "hosts: explicit default port never matches"},
        {page_with(granted_hosts({"https://a.example"})), tunnel("a.example", 8443), GrantDecision::Refuse,
         "hosts: other port"},
        {page_with(granted_hosts({"https://a.example"})), plain("a.example", 80), GrantDecision::Refuse,
         "hosts: scheme differs"},
        {page_with(granted_hosts({"https://A.example"})), tunnel("a.example", 443), GrantDecision::Refuse,
         "hosts: compared byte for byte"},
        {page_with(granted_hosts({5, nullptr, "https://a.example"})), tunnel("a.example", 443),
         GrantDecision::AllowPublic, "hosts: non-strings skipped"},
        {page_with(granted_hosts("https://a.example")), tunnel("a.example", 443), GrantDecision::Refuse,
         "hosts: not an array"},
        {page_with(granted_hosts({"http://localhost:3000"})), plain("localhost", 3000), GrantDecision::AllowLocal,
         "localhost plain"},
        {page_with(granted_hosts({"http://localhost:3000"})), tunnel("localhost", 3000), GrantDecision::AllowLocal,
         "localhost tunnel through the http form"},
        {page_with(granted_hosts({"http://localhost"})), tunnel("localhost", 80), GrantDecision::AllowLocal,
         "alternative form leaves out :80"},
        {page_with(granted_hosts({"http://127.0.0.1:5173"})), tunnel("127.0.0.1", 5173), GrantDecision::AllowLocal,
         "IPv4 loopback tunnel through the http form"},
        {page_with(granted_hosts({"http://127.9.9.9:5173"})), tunnel("127.9.9.9", 5173), GrantDecision::AllowLocal,
         "all of 127/8 is loopback"},
        {page_with(granted_hosts({"http://[::1]:8080"})), tunnel("::1", 8080), GrantDecision::AllowLocal,
         "IPv6 loopback tunnel through the http form"},
        {page_with(granted_hosts({"http://10.0.0.5:3000"})), tunnel("10.0.0.5", 3000), GrantDecision::Refuse,
         "private host: no alternative form"},
        {page_with(granted_hosts({"http://10.0.0.5:3000"})), plain("10.0.0.5", 3000), GrantDecision::AllowLocal,
         "private host plain"},
        {page_with(granted_hosts({"https://10.0.0.5:3000"})), tunnel("10.0.0.5", 3000), GrantDecision::AllowLocal,
         "private host tunnel"},
        {page_with(granted_hosts({"https://8.8.8.8"})), tunnel("8.8.8.8", 443), GrantDecision::AllowPublic,
         "public literal"},
        {page_with(granted_hosts({"http://dev.local:3000"})), plain("dev.local", 3000), GrantDecision::AllowPublic,
         "a name is never local by itself"},
    };
    for (const auto& c : cases) {
        EXPECT_STREQ(name_of(canvas_proxy::decide(c.artifact, c.target)), name_of(c.expected)) << c.why;
    }
}

TEST(CanvasDecide, OriginLeavesOutOnlyTheSchemesDefaultPort) {
    const std::pair<ProxyTarget, std::string> cases[] = {
        {plain("::1", 8080), "http://[::1]:8080"},
        {tunnel("a.example", 443), "https://a.example"},
        {plain("a.example", 80), "http://a.example"},
        {plain("a.example", 443), "http://a.example:443"},
        {tunnel("a.example", 80), "https://a.example:80"},
    };
    for (const auto& [target, expected] : cases) EXPECT_EQ(canvas_proxy::origin(target), expected);
}

// The scheme is optional, and a port is cut off only when it consists of digits. With
// "a.example:12x", or a colon with nothing after it, the whole text stays as the host. An opening
// bracket is removed even when the closing one is absent.
TEST(CanvasDecide, OriginHostFindsTheHostPart) {
    const std::pair<std::string, std::string> cases[] = {
        {"https://[::1]:8443", "::1"},     {"http://localhost:3000", "localhost"}, {"https://a.example", "a.example"},
        {"https://a.example:", "a.example:"}, {"[fe80::1", "fe80::1"},          {"a.example:12x", "a.example:12x"},
        {"a.example:80", "a.example"},
    };
    for (const auto& [origin, host] : cases) EXPECT_EQ(canvas_proxy::origin_host(origin), host) << origin;
}

// --- address classes ----------------------------------------------------------------------

TEST(CanvasAddresses, PublicExcludesEveryReservedBlock) {
    const std::pair<const char*, bool> cases[] = {
        {"0.0.0.0", false},         {"0.255.255.255", false},  {"1.0.0.0", true},
        {"10.1.2.3", false},        {"11.0.0.0", true},        {"100.63.255.255", true},
        {"100.64.0.1", false},      {"100.127.255.255", false}, {"100.128.0.1", true},
        {"127.0.0.1", false},       {"169.254.1.1", false},    {"169.255.0.0", true},
        {"172.16.0.1", false},      {"172.31.255.255", false}, {"172.32.0.1", true},
        {"192.0.0.1", false},       {"192.0.1.1", true},       {"192.0.2.1", false},
        {"192.168.1.1", false},     {"192.169.0.0", true},     {"198.17.255.255", true},
        {"198.18.0.1", false},      {"198.19.255.255", false}, {"198.20.0.1", true},
        {"198.51.100.7", false},    {"203.0.113.9", false},    {"203.0.114.0", true},
        {"223.255.255.255", true},  {"224.0.0.1", false},      {"239.255.255.255", false},
        {"240.0.0.1", false},       {"255.255.255.255", false}, {"8.8.8.8", true},
        {"::", false},              {"::1", false},            {"::1.2.3.4", false},
        {"::ffff:1.2.3.4", true},   {"::ffff:10.0.0.1", false}, {"64:ff9b::808:808", true},
        {"64:ff9b::a00:1", false},  {"2002:c0a8:101::1", false}, {"2002:808:808::1", true},
        {"2001::1", false},         {"2001:db8::1", false},    {"2001:4860::1", true},
        {"2606:4700::1", true},     {"3fff:ffff::1", true},    {"4000::1", false},
        {"1fff::1", false},         {"fc00::1", false},        {"fe80::1", false},
        {"ff02::1", false},
    };
    for (auto [text, expected] : cases) {
        auto address = canvas_proxy::parse_address(text);
        // Stops the test when a literal does not parse, because the next line dereferences the
        // result.
        ASSERT_TRUE(address) << text;
        EXPECT_EQ(canvas_proxy::is_public(*address), expected) << text;
    }
}

// The host is expected in canonical form already: upper case, a trailing dot or brackets make the
// answer false. Short or zero-padded IPv4 such as "127.1" is not read as an address either, so it
// is treated like any other name.
TEST(CanvasAddresses, LocalLiteralIsLocalhostOrANonPublicAddress) {
    const std::pair<const char*, bool> cases[] = {
        {"localhost", true},  {"127.0.0.1", true},   {"::1", true},         {"192.168.0.1", true},
        {"8.8.8.8", false},   {"a.example", false},  {"LOCALHOST", false},  {"localhost.", false},
        {"[::1]", false},     {"127.1", false},      {"127.000.0.1", false}, {"", false},
    };
    for (auto [host, expected] : cases) EXPECT_EQ(canvas_proxy::is_local_literal(host), expected) << host;
}

// --- signature and arming -------------------------------------------------------------------

TEST(CanvasSignature, JoinsKeyIdVersionAndTheGrantedRequest) {
    // Takes the artifact by value, so each row changes its own copy and the shared page keeps its
    // original fields for the rows after it.
    auto with = [](json artifact, const char* field, json value) {
        artifact[field] = std::move(value);
        return artifact;
    };
    const auto hosts = page_with(granted_hosts({"https://a.example"}));
    // No artifact gives the empty string, but an artifact without usable fields still gives the
    // separators and version 0. A version that is negative, fractional or a string also becomes 0,
    // and an id that is not a string becomes empty. The request is added only for a granted page
    // of a fitting kind. Its keys come out sorted, "hosts" before "level", although the helper
    // writes them the other way round.
    const std::pair<std::optional<json>, std::string> cases[] = {
        {std::nullopt, ""},
        {json::object(), "||0|"},
        {json("not an object"), "||0|"},
        {hosts, R"(ab12|p1|7|{"hosts":["https://a.example"],"level":"hosts"})"},
        {page_with({{"granted", false}, {"requested", {{"level", "open"}}}}), "ab12|p1|7|"},
        {page_with(granted_open(), "markdown"), "ab12|p1|7|"},
        {with(hosts, "version", -1), R"(ab12|p1|0|{"hosts":["https://a.example"],"level":"hosts"})"},
        {with(hosts, "version", 2.5), R"(ab12|p1|0|{"hosts":["https://a.example"],"level":"hosts"})"},
        {with(hosts, "version", "7"), R"(ab12|p1|0|{"hosts":["https://a.example"],"level":"hosts"})"},
        {with(hosts, "id", 9), R"(ab12||7|{"hosts":["https://a.example"],"level":"hosts"})"},
    };
    for (const auto& [artifact, expected] : cases) {
        EXPECT_EQ(canvas_proxy::signature(artifact), expected) << (artifact ? artifact->dump() : "none");
    }
}

// The JSON library's dump throws on invalid UTF-8 by default, so one bad byte in a stored grant
// could otherwise escape as an exception. The byte ff has to come out as the replacement character
// instead, EF BF BD.
TEST(CanvasSignature, SurvivesInvalidUtf8InTheGrant) {
    auto artifact = page_with(granted_hosts({std::string("https://a\xff.example")}));
    std::string result;
    EXPECT_NO_THROW(result = canvas_proxy::signature(artifact));
    EXPECT_EQ(result, "ab12|p1|7|{\"hosts\":[\"https://a\xEF\xBF\xBD.example\"],\"level\":\"hosts\"}");
}

// There is a single armed slot, so arming the second page disarms the first. An absent page has
// the signature "", and that must not count as armed even just after arming with no page, or a
// request without a page would match.
TEST(CanvasSignature, ArmsOnlyTheLastServedPageAndNeverTheEmptySignature) {
    canvas_proxy::arm(std::nullopt);
    EXPECT_FALSE(canvas_proxy::is_armed(""));

    const auto first = page_with(granted_open());
    auto second = first;
    // Only the version differs, 7 against 8, which shows that a new version of the same page with
    // the same grant needs arming again.
    second["version"] = 8;
    canvas_proxy::arm(first);
    EXPECT_TRUE(canvas_proxy::is_armed(canvas_proxy::signature(first)));
    EXPECT_FALSE(canvas_proxy::is_armed(canvas_proxy::signature(second)));
    canvas_proxy::arm(second);
    EXPECT_FALSE(canvas_proxy::is_armed(canvas_proxy::signature(first)));
    EXPECT_TRUE(canvas_proxy::is_armed(canvas_proxy::signature(second)));
}

// --- request heads ---------------------------------------------------------------------------

TEST(CanvasHead, ParsesTunnelAndAbsoluteFormRequestLines) {
    // A tunnel must name a port from 1 to 65535; a leading "+" is accepted, and without brackets
    // the last colon divides host and port. A plain request defaults to port 80 and gets its line
    // rebuilt from method, path and version, so extra spaces and words vanish and a missing path
    // becomes "/". A port that is not a number is kept as part of the host, giving "a.example:abc"
    // on 80, whereas port 0 is refused. The scheme is accepted as "http" or "HTTP", but not in
    // mixed case.
    const std::pair<std::string, std::optional<ProxyTarget>> cases[] = {
        {"CONNECT a.example:443 HTTP/1.1\r\nHost: a.example:443\r\n\r\n", tunnel("a.example", 443)},
        {"connect a.example:443 HTTP/1.1\r\n\r\n", tunnel("a.example", 443)},
        {"CONNECT a.example:+443 HTTP/1.1\r\n\r\n", tunnel("a.example", 443)},
        {"CONNECT [::1]:8443 HTTP/1.1\r\n\r\n", tunnel("::1", 8443)},
        {"CONNECT ::1:8443 HTTP/1.1\r\n\r\n", tunnel("::1", 8443)},
        {"CONNECT A.Example..:443 HTTP/1.1\r\n\r\n", tunnel("a.example", 443)},
        {"CONNECT a.example HTTP/1.1\r\n\r\n", std::nullopt},
        {"CONNECT a.example: HTTP/1.1\r\n\r\n", std::nullopt},
        {"CONNECT a.example:65536 HTTP/1.1\r\n\r\n", std::nullopt},
        {"CONNECT a.example:0 HTTP/1.1\r\n\r\n", std::nullopt},
        {"GET http://a.example/a?b=1 HTTP/1.1\r\nHost: a.example\r\n\r\n",
         ProxyTarget{"a.example", 80, false, "GET /a?b=1 HTTP/1.1"}},
        {"GET http://a.example HTTP/1.1\r\n\r\n", ProxyTarget{"a.example", 80, false, "GET / HTTP/1.1"}},
        {"POST HTTP://a.example:8080/x HTTP/1.1\r\n\r\n", ProxyTarget{"a.example", 8080, false, "POST /x HTTP/1.1"}},
        {"GET  http://a.example/  HTTP/1.1  extra\n\n", ProxyTarget{"a.example", 80, false, "GET / HTTP/1.1"}},
        {"GET http://a.example:abc/ HTTP/1.1\r\n\r\n", ProxyTarget{"a.example:abc", 80, false, "GET / HTTP/1.1"}},
        {"GET http://A.Example../ HTTP/1.1\r\n\r\n", ProxyTarget{"a.example", 80, false, "GET / HTTP/1.1"}},
        {"GET http://[::1]/ HTTP/1.1\r\n\r\n", ProxyTarget{"::1", 80, false, "GET / HTTP/1.1"}},
        {"GET http://a.example:0/ HTTP/1.1\r\n\r\n", std::nullopt},
        {"GET http://u@a.example/ HTTP/1.1\r\n\r\n", std::nullopt},
        {"GET https://a.example/ HTTP/1.1\r\n\r\n", std::nullopt},
        {"GET Http://a.example/ HTTP/1.1\r\n\r\n", std::nullopt},
        {"GET / HTTP/1.1\r\n\r\n", std::nullopt},
        {"GET http://a.example/\r\n\r\n", std::nullopt},
        {"GET http:///x HTTP/1.1\r\n\r\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [head, expected] : cases) EXPECT_EQ(canvas_proxy::parse_head(head), expected) << head;
}

// A port is required here, with no default to fall back on. Leading zeros are allowed, so "08" is
// 8, but a sign without digits, a minus, and values above 65535 are refused, including one too
// long for a 64-bit integer. The host part is made canonical as well, turning "H." into "h".
TEST(CanvasHead, SplitsAuthoritiesAtTheLastColonOrAfterBrackets) {
    using Split = std::optional<std::pair<std::string, std::uint16_t>>;
    const std::pair<std::string, Split> cases[] = {
        {"a.example:80", Split{{"a.example", 80}}},
        {"[::1]:1", Split{{"::1", 1}}},
        {"H.:08", Split{{"h", 8}}},
        {"a.example:65535", Split{{"a.example", 65535}}},
        {"[::1]", std::nullopt},
        {"a.example", std::nullopt},
        {"a.example:", std::nullopt},
        {"a.example:+", std::nullopt},
        {"a.example:-1", std::nullopt},
        {"a.example:65536", std::nullopt},
        {"a.example:99999999999999999999", std::nullopt},
        {"u@a.example:80", std::nullopt},
        {":80", std::nullopt},
        {"a/b:80", std::nullopt},
    };
    for (const auto& [authority, expected] : cases) {
        EXPECT_EQ(canvas_proxy::split_authority(authority), expected) << authority;
    }
}

// Repeated brackets and trailing dots are all removed and letters lowered, so different spellings
// of a host compare equal in the grant check. If nothing is left there is no host. A "/" or "@" is
// refused rather than cut away, so a user name or a path cannot pass as part of a host.
TEST(CanvasHead, CanonicalHostDropsBracketsAndTrailingDots) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"[[::1]]", "::1"}, {"Ex.AMPLE..", "ex.ample"}, {"", std::nullopt}, {"...", std::nullopt},
        {"[]", std::nullopt}, {"a/b", std::nullopt}, {"a@b", std::nullopt},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(canvas_proxy::canonical_host(text), expected) << text;
}

// Header name and value are trimmed and compared without case, and the value must be "websocket"
// alone, not a list containing it. The request line is not searched, so the same words in a path
// do not count. A Connection header is not required.
TEST(CanvasHead, RecognisesOnlyAnExactWebSocketUpgrade) {
    const std::pair<std::string, bool> cases[] = {
        {"GET http://a/ HTTP/1.1\r\nUPGRADE :  WebSocket\r\n\r\n", true},
        {"GET http://a/ HTTP/1.1\r\nConnection: Upgrade\r\nupgrade: websocket\r\n\r\n", true},
        {"GET http://a/ HTTP/1.1\r\nUpgrade: websocket, h2c\r\n\r\n", false},
        {"GET http://a/ HTTP/1.1\r\nUpgrade: h2c\r\n\r\n", false},
        {"GET http://a/ HTTP/1.1\r\nUpgrade websocket\r\n\r\n", false},
        {"GET http://a/upgrade:websocket HTTP/1.1\r\n\r\n", false},
    };
    for (const auto& [head, expected] : cases) EXPECT_EQ(canvas_proxy::is_upgrade(head), expected) << head;
}

// The given request line replaces the absolute form, and the headers meant for the hop to the
// proxy are removed even when their names have odd spacing or case. Other lines pass through byte
// for byte, including one without a colon. "Connection: close" goes last, asking the server to end
// the connection after its answer.
TEST(CanvasHead, ForwardedPlainHeadDropsConnectionHeadersAndAsksToClose) {
    const std::string head =
        "GET http://a.example/p HTTP/1.1\r\nHost: a.example\r\nProxy-Connection: keep-alive\r\n"
        "Connection: keep-alive\r\nKeep-Alive: timeout=5\r\n proxy-authorization : Basic eA==\r\n"
        "Cookie: a=b\r\nX-Odd:  spaced \r\nno colon line\r\n\r\n";
    EXPECT_EQ(canvas_proxy::forwarded(head, "GET /p HTTP/1.1", false),
              "GET /p HTTP/1.1\r\nHost: a.example\r\nCookie: a=b\r\nX-Odd:  spaced \r\nno colon line\r\n"
              "Connection: close\r\n\r\n");
}

// An upgrade needs its Connection and Upgrade headers to reach the server, so only the proxy
// headers are removed and Keep-Alive stays too. No "Connection: close" is added, since it would
// contradict the handshake.
TEST(CanvasHead, ForwardedUpgradeHeadKeepsTheHandshakeHeaders) {
    const std::string head =
        "GET http://a.example/ws HTTP/1.1\r\nHost: a.example\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
        "Proxy-Connection: keep-alive\r\nProxy-Authorization: Basic eA==\r\nSec-WebSocket-Key: abc==\r\n"
        "Keep-Alive: 5\r\n\r\n";
    EXPECT_EQ(canvas_proxy::forwarded(head, "GET /ws HTTP/1.1", true),
              "GET /ws HTTP/1.1\r\nHost: a.example\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
              "Sec-WebSocket-Key: abc==\r\nKeep-Alive: 5\r\n\r\n");
}

// A sequence that is merely cut short, such as e2 82, gives one replacement character. Bytes that
// can never start or continue a valid sequence are replaced one by one: the surrogate ed a0 80
// gives three, and the overlong c0 af gives two.
TEST(CanvasHead, LossyDecodingReplacesEachInvalidSequence) {
    // The literals are split after the escape because a hex escape takes in as many hex digits as
    // follow, and the letter b is one of them.
    const std::pair<std::string, std::string> cases[] = {
        {"plain", "plain"},
        {"a\xff" "b", "a\xEF\xBF\xBD" "b"},
        {"\xe2\x82", "\xEF\xBF\xBD"},
        {"\xe2\x82\xac", "\xe2\x82\xac"},
        {"\xed\xa0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xc0\xaf", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},
    };
    for (const auto& [bytes, expected] : cases) EXPECT_EQ(canvas_proxy::utf8_lossy(bytes), expected);
}

// --- content security policy -------------------------------------------------------------------

TEST(CanvasPolicy, BasePolicyIsExact) {
    // The size is pinned next to the comparison because the second check compares the constant
    // with itself when no grant applies, and so would not notice an edit to its text.
    EXPECT_EQ(canvas_scheme::BASE_POLICY.size(), 322u);
    EXPECT_EQ(canvas_scheme::csp_for(std::nullopt), canvas_scheme::BASE_POLICY);
}

TEST(CanvasPolicy, AddsGrantedSourcesToTheFetchDirectives) {
    const std::string base(canvas_scheme::BASE_POLICY);
    const std::pair<std::optional<json>, std::string> cases[] = {
        {page_with(granted_open()),
         "sandbox allow-scripts allow-forms allow-same-origin; default-src 'self' data: blob: https:; "
         "script-src 'self' https: 'unsafe-inline' 'unsafe-eval'; style-src 'self' https: 'unsafe-inline'; "
         "img-src 'self' data: blob: https:; font-src 'self' data: https:; media-src 'self' data: blob: https:; "
         "connect-src 'self' https:; form-action 'none'; base-uri 'none'; frame-src 'none'"},
        {page_with(granted_hosts({"https://a.example:8443", "https://b example", 5, "ftp://c.example",
                                  "http://c.example/;script-src*", "http://[::1]:3000"})),
         "sandbox allow-scripts allow-forms allow-same-origin; "
         "default-src 'self' data: blob: https://a.example:8443 http://[::1]:3000; "
         "script-src 'self' https://a.example:8443 http://[::1]:3000 'unsafe-inline' 'unsafe-eval'; "
         "style-src 'self' https://a.example:8443 http://[::1]:3000 'unsafe-inline'; "
         "img-src 'self' data: blob: https://a.example:8443 http://[::1]:3000; "
         "font-src 'self' data: https://a.example:8443 http://[::1]:3000; "
         "media-src 'self' data: blob: https://a.example:8443 http://[::1]:3000; "
         "connect-src 'self' https://a.example:8443 http://[::1]:3000; form-action 'none'; base-uri 'none'; "
         "frame-src 'none'"},
        // The policy follows the grant whatever the kind says.
        {page_with(granted_hosts({"https://a.example"}), "markdown"),
         "sandbox allow-scripts allow-forms allow-same-origin; default-src 'self' data: blob: https://a.example; "
         "script-src 'self' https://a.example 'unsafe-inline' 'unsafe-eval'; "
         "style-src 'self' https://a.example 'unsafe-inline'; img-src 'self' data: blob: https://a.example; "
         "font-src 'self' data: https://a.example; media-src 'self' data: blob: https://a.example; "
         "connect-src 'self' https://a.example; form-action 'none'; base-uri 'none'; frame-src 'none'"},
        {page_with(granted_hosts({"https://b example", 5, "ftp://c.example"})), base},
        {page_with(granted_hosts(json::array())), base},
        {page_with(granted_hosts("https://a.example")), base},
        {page_with({{"granted", false}, {"requested", {{"level", "open"}}}}), base},
        {page_with({{"granted", true}, {"requested", {{"level", "everything"}}}}), base},
        {page_with({{"granted", true}}), base},
        {json{{"kind", "html"}}, base},
    };
    for (const auto& [artifact, expected] : cases) {
        EXPECT_EQ(canvas_scheme::csp_for(artifact), expected) << (artifact ? artifact->dump() : "none");
    }
}
