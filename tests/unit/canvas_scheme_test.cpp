#include "canvas/canvas_scheme.hpp"

#include "canvas/canvas_policy.hpp"
#include "canvas/canvas_proxy.hpp"
#include "canvas/canvas_scheme_policy.hpp"
#include "base/runtime.hpp"
#include "stub_agent.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

using canvas_scheme::PageAddress;
using canvas_scheme::Reply;

namespace {

// EVP_EncodeBlock writes four characters for every three bytes begun, then a NUL. For 5 bytes the
// buffer is 4 * ((5 + 2) / 3) = 8 characters, and the NUL lands on the string's own terminator.
// Empty input gives an empty string.
std::string base64(std::string_view bytes) {
    std::string out(4 * ((bytes.size() + 2) / 3), '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(written));
    return out;
}

// Takes the first header whose name matches exactly, case included. The "<absent>" marker keeps a
// missing header distinct from one with an empty value.
std::string header(const Reply& reply, std::string_view name) {
    for (const auto& [key, value] : reply.headers) {
        if (key == name) return value;
    }
    return "<absent>";
}

// The id labels of a canvas URL for `id`: its bytes in hex, cut every `width` digits.
std::string id_labels(std::string_view id, std::size_t width = 62) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    // The bytes are read as unsigned so that one above 0x7f, such as 0xC3, still gives digit
    // indexes from 0 to 15 rather than a negative one.
    for (unsigned char c : id) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    std::string out;
    // Cuts without regard to byte borders: 80 digits at width 62 become labels of 62 and 18. The
    // default stays under the 63 characters a DNS label may have. A width of 0 would never advance
    // the loop.
    for (std::size_t i = 0; i < hex.size(); i += width) {
        if (!out.empty()) out.push_back('.');
        out.append(hex.substr(i, width));
    }
    return out;
}

}  // namespace

// --- the canvas URL ------------------------------------------------------------------------

TEST(CanvasUrl, ParsesTheKeyVersionIdAndPath) {
    const std::string long_id(40, 'x');  // 80 hex digits: two labels
    // Each address lists key, id, path and version. The key stays hex text, while the id is
    // decoded, so 6162 becomes "ab". An empty path becomes index.html, query and fragment are
    // dropped, and broken percent escapes stay as typed. The host is lower-cased but the scheme
    // must already be lower case. A plus sign is accepted in numbers: v+3 is 3, and the pair "+a"
    // is byte 10, a newline. Versions go up to 2^64 - 1; one more is refused.
    const std::pair<std::string, std::optional<PageAddress>> cases[] = {
        {"ovra-canvas://k0a.v3.6162/", PageAddress{"0a", "ab", "index.html", 3}},
        {"ovra-canvas://k0a.v3.6162", PageAddress{"0a", "ab", "index.html", 3}},
        {"ovra-canvas://k0a.v3.6162/app.js?x=1#top", PageAddress{"0a", "ab", "app.js", 3}},
        {"ovra-canvas://k0a.v3.6162/#top", PageAddress{"0a", "ab", "index.html", 3}},
        {"ovra-canvas://K0A.V3.6162/", PageAddress{"0a", "ab", "index.html", 3}},
        {"ovra-canvas://k0a.v3.6162/dir/a%20b.css", PageAddress{"0a", "ab", "dir/a b.css", 3}},
        {"ovra-canvas://k0a.v3.6162/a%2Fb", PageAddress{"0a", "ab", "a/b", 3}},
        {"ovra-canvas://k0a.v3.6162/a%zz%4", PageAddress{"0a", "ab", "a%zz%4", 3}},
        {"ovra-canvas://k0a.v3.6162/../x", PageAddress{"0a", "ab", "../x", 3}},  // refused later, not here
        {"ovra-canvas://kff.v3.c3a9/", PageAddress{"ff", "\xC3\xA9", "index.html", 3}},
        {"ovra-canvas://k1.v+3.6162/", PageAddress{"1", "ab", "index.html", 3}},
        {"ovra-canvas://k1.v007.6162/", PageAddress{"1", "ab", "index.html", 7}},
        {"ovra-canvas://k1.v18446744073709551615.61/", PageAddress{"1", "a", "index.html", UINT64_MAX}},
        {"ovra-canvas://k1.v1.+a61/", PageAddress{"1", "\na", "index.html", 1}},
        {"ovra-canvas://k1.v1." + id_labels(long_id) + "/", PageAddress{"1", long_id, "index.html", 1}},
        {"ovra-canvas://k1.v1." + id_labels(long_id, 6) + "/", PageAddress{"1", long_id, "index.html", 1}},
        {"ovra-canvas://k1.v1.61.62.63/", PageAddress{"1", "abc", "index.html", 1}},
        {"OVRA-CANVAS://k0a.v3.6162/", std::nullopt},
        {"ovra-canvas:k0a.v3.6162/", std::nullopt},
        {"ovra-canvas://k0a.v3/", std::nullopt},
        {"ovra-canvas://k0a.v3.616/", std::nullopt},
        {"ovra-canvas://k0a.v3.ff/", std::nullopt},      // not UTF-8
        {"ovra-canvas://k0a.v3.6162/%FF", std::nullopt},  // not UTF-8 once decoded
        {"ovra-canvas://k.v3.6162/", std::nullopt},
        {"ovra-canvas://k0g.v3.6162/", std::nullopt},
        {"ovra-canvas://x0a.v3.6162/", std::nullopt},
        {"ovra-canvas://k0a.3.6162/", std::nullopt},
        {"ovra-canvas://k0a.v.6162/", std::nullopt},
        {"ovra-canvas://k0a.v+.6162/", std::nullopt},
        {"ovra-canvas://k0a.v-1.6162/", std::nullopt},
        {"ovra-canvas://k0a.v18446744073709551616.6162/", std::nullopt},
        {"ovra-canvas://k0a.v3.-162/", std::nullopt},
        {"ovra-canvas://k0a.v3.zz/", std::nullopt},
        {"ovra-canvas:///", std::nullopt},
        {"ovra://localhost/", std::nullopt},
    };
    for (const auto& [url, expected] : cases) EXPECT_EQ(canvas_scheme::parse(url), expected) << url;
}

TEST(CanvasUrl, PlainPathsOnly) {
    // Only a whole ".." segment is refused, so "a..b/c" and "./x" pass. The string with a NUL
    // needs its length of 3 spelled out, because a view made from the bare literal would end at
    // "a".
    const std::pair<std::string_view, bool> cases[] = {
        {"index.html", true},  {"dir/a b.css", true}, {"a..b/c", true},  {"./x", true},
        {"../x", false},       {"a/../b", false},     {"a/..", false},   {"..", false},
        {"a\\b", false},       {std::string_view("a\0b", 3), false},
        // Absolute paths and empty segments, however the URL spelled them.
        {"/etc/passwd", false}, {"a//b", false},      {"a/", false},     {"/", false},
    };
    for (auto [path, plain] : cases) EXPECT_EQ(canvas_scheme::is_plain_path(path), plain) << path;
}

TEST(CanvasUrl, AbsolutePathsInAnySpellingAreNotPlain) {
    // Parsing drops the one slash after the host and then decodes, so both spellings leave a path
    // that still starts with a slash. The plain-path check therefore has to see the decoded path,
    // not the URL text.
    for (std::string_view url : {"ovra-canvas://k0a.v3.6162/%2Fetc%2Fpasswd", "ovra-canvas://k0a.v3.6162//etc/passwd"}) {
        auto address = canvas_scheme::parse(url);
        // Fatal, because the next lines dereference the address.
        ASSERT_TRUE(address) << url;
        EXPECT_EQ(address->path, "/etc/passwd");
        EXPECT_FALSE(canvas_scheme::is_plain_path(address->path)) << url;
    }
}

TEST(CanvasUrl, OnlyTheCurrentPageInItsVersionIsOnTheCanvas) {
    const json page = {{"kind", "html"}, {"id", "ab"}, {"version", 3}, {"content", {{"key", "0a"}}}};
    const PageAddress address{"0a", "ab", "index.html", 3};
    // Returns a copy of the page with the value at one JSON pointer replaced, so every row differs
    // from the matching page in a single place.
    auto with = [&](const char* pointer, json value) {
        json artifact = page;
        artifact[json::json_pointer(pointer)] = std::move(value);
        return std::optional<json>(artifact);
    };
    // Types count as well as values: the version 3.0 is a JSON float and does not match the
    // integer 3, nor does the string "3". Replacing the whole content with a string also checks
    // that looking up the key copes with something that isn't an object.
    const std::pair<std::optional<json>, bool> cases[] = {
        {page, true},
        {with("/kind", "site"), true},
        {with("/kind", "markdown"), false},
        {with("/id", "ac"), false},
        {with("/id", 5), false},
        {with("/version", 4), false},
        {with("/version", "3"), false},
        {with("/version", 3.0), false},
        {with("/content/key", "0A"), false},  // the URL's host is lower-cased, the key is not
        {with("/content", "0a"), false},
        {std::nullopt, false},
    };
    for (const auto& [artifact, expected] : cases) {
        EXPECT_EQ(canvas_scheme::is_on_canvas(artifact, address), expected) << (artifact ? artifact->dump() : "none");
    }
    // A version 0 page is never matched: the front end's URL says version 1.
    EXPECT_FALSE(canvas_scheme::is_on_canvas(with("/version", 0), *canvas_scheme::parse("ovra-canvas://k0a.v1.6162/")));
}

// --- replies ------------------------------------------------------------------------------

TEST(CanvasReply, ContentTypesForWebKit) {
    // Surrounding blanks and parameters are cut off, except that text/html keeps its charset.
    // Letter case is left alone, so "Text/CSS" comes back unchanged.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"text/css; charset=utf-8", "text/css"},
        {"Text/CSS", "Text/CSS"},
        {" application/javascript ;x", "application/javascript"},
        {"application/json", "application/json"},
        {"text/javascript;charset=utf-8", "text/javascript"},
        {"text/html; charset=utf-8", "text/html; charset=utf-8"},
        {"  image/png  ", "image/png"},
    };
    for (auto [value, expected] : cases) EXPECT_EQ(canvas_scheme::webkit_content_type(value), expected) << value;
}

TEST(CanvasReply, CarriesExactlyTheFiveHeadersInOrder) {
    Reply reply = canvas_scheme::response(200, "text/html", "<p>", "policy");
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "<p>");
    // Comparing the whole vector makes an extra, missing, repeated or reordered header fail the
    // test, which separate lookups by name would not.
    const std::vector<std::pair<std::string, std::string>> headers{{"Content-Type", "text/html"},
                                                                  {"Content-Security-Policy", "policy"},
                                                                  {"X-Content-Type-Options", "nosniff"},
                                                                  {"Cache-Control", "no-store"},
                                                                  {"Access-Control-Allow-Origin", "*"}};
    EXPECT_EQ(reply.headers, headers);
}

TEST(CanvasReply, AHeaderValueHttpCannotCarryIsAMalformedReplyUnderTheBasePolicy) {
    // A line break, a NUL and a DEL each spoil the value. The length 10 counts the 9 characters of
    // "text/html" and the NUL after them. The policy passed in must not survive either: the error
    // reply carries the base policy instead.
    for (std::string_view type : {std::string_view("text/html\r\nX-Evil: 1"), std::string_view("text/html\0", 10), std::string_view("text/\x7f")}) {
        Reply reply = canvas_scheme::response(200, type, "<p>", "sandbox allow-scripts; default-src https:");
        EXPECT_EQ(reply.status, 502);
        EXPECT_EQ(reply.body, "a malformed reply");
        EXPECT_EQ(header(reply, "Content-Type"), "text/plain; charset=utf-8");
        EXPECT_EQ(header(reply, "Content-Security-Policy"), canvas_scheme::BASE_POLICY);
    }
    // A tab is the control character that a header value may hold, so this reply keeps its status.
    EXPECT_EQ(canvas_scheme::response(200, "text/html;\tcharset=utf-8", "", "p").status, 200);
}

// --- reading a file -------------------------------------------------------------------------

namespace {

// Stands in for the agent's "canvas.file": answers the scripted replies in order and
// records the params of every call.
struct ScriptedAgent {
    std::deque<json> replies;
    std::vector<json> calls;

    // The coroutine reaches `this` through the closure, so both the returned FileCall and this
    // object must outlive the read. Params are recorded before the reply is chosen, so a call
    // beyond the script is counted too.
    canvas_scheme::FileCall call() {
        return [this](json params) -> asio::awaitable<json> {
            calls.push_back(params);
            // A call beyond the end of the script gets a failure, so a reader that asks once too
            // often ends with an error instead of waiting forever.
            json reply = replies.empty() ? json{{"ok", false}, {"error", "no more replies"}} : replies.front();
            if (!replies.empty()) replies.pop_front();
            co_return reply;
        };
    }
};

// Runs one read to its end on the calling thread. `run` returns once the coroutine has finished
// and no work is left, so `get` does not block; it rethrows whatever the coroutine threw.
Reply read(ScriptedAgent& agent, std::string policy = "page policy") {
    asio::io_context io;
    auto result = asio::co_spawn(io, canvas_scheme::read_file(agent.call(), PageAddress{"0a", "ab", "app.js", 3}, policy),
                                 asio::use_future);
    io.run();
    return result.get();
}

// `size` is what the agent claims for the whole file, not the length of `data`, so a test can make
// the two disagree. Without a type the reply has no content_type key at all.
json piece(std::uint64_t size, std::string_view data, std::optional<std::string> type = std::nullopt) {
    json reply = {{"ok", true}, {"size", size}, {"data", base64(data)}};
    if (type) reply["content_type"] = *type;
    return reply;
}

}  // namespace

TEST(CanvasRead, AsksForEightMebibytePiecesUntilTheSizeIsReached) {
    // "hello " is 6 bytes, short of the announced 10, so a second call follows at offset 6. The
    // offset moves by the bytes received, not by the length asked for. With 11 bytes in hand the
    // loop stops.
    ScriptedAgent agent{{piece(10, "hello ", "text/javascript; charset=utf-8"), piece(10, "world")}};
    Reply reply = read(agent);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "hello world");  // the last piece runs past the size: all of it is kept
    EXPECT_EQ(header(reply, "Content-Type"), "text/javascript");
    EXPECT_EQ(header(reply, "Content-Security-Policy"), "page policy");
    ASSERT_EQ(agent.calls.size(), 2u);
    EXPECT_EQ(agent.calls[0], (json{{"artifact_id", "ab"}, {"version", 3}, {"path", "app.js"}, {"offset", 0},
                                   {"length", 8388608}}));
    EXPECT_EQ(agent.calls[1]["offset"], 6);
}

TEST(CanvasRead, AnEmptyFileTakesOneCallAndTheDefaultType) {
    // There is no size here, which counts as 0, so the empty first piece already completes the
    // file. With a size of 1 the same empty data would be an error, as the failure table below
    // shows.
    ScriptedAgent agent{{json{{"ok", true}, {"data", ""}}}};
    Reply reply = read(agent);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "");
    EXPECT_EQ(header(reply, "Content-Type"), "application/octet-stream");
    EXPECT_EQ(agent.calls.size(), 1u);
}

TEST(CanvasRead, SixtyFourMebibytesAreServedAndOneByteMoreIsTooLarge) {
    const std::string eight(canvas_scheme::PIECE_LENGTH, 'x');
    ScriptedAgent whole;
    // Eight pieces of 8388608 bytes make exactly 67108864, the largest size served.
    for (int i = 0; i < 8; ++i) whole.replies.push_back(piece(67108864, eight));
    Reply reply = read(whole);
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body.size(), 67108864u);
    EXPECT_EQ(whole.calls.size(), 8u);

    // The announced size alone decides: one byte of data has arrived, yet the read is refused
    // after the first call.
    ScriptedAgent over{{piece(67108865, "x")}};
    Reply refused = read(over);
    EXPECT_EQ(refused.status, 413);
    EXPECT_EQ(refused.body, "too large");
    EXPECT_EQ(over.calls.size(), 1u);
}

TEST(CanvasRead, FailuresBecomeErrorRepliesUnderTheBasePolicy) {
    // Of the agent's statuses 400, 403 and 404 pass through, and the others listed, or none,
    // become 503. An error text that is missing or not a string reads "unavailable", but an empty
    // one is kept. `ok` must be the boolean true, not 1. The base64 must be strict: "eA==" is "x",
    // while "eA" lacks padding, "eB==" has leftover bits set, "e=A=" has padding in the middle and
    // "-" is outside the alphabet. Empty data before the size is reached means the file shrank.
    const std::pair<json, std::pair<int, std::string>> cases[] = {
        {{{"ok", false}, {"status", 400}, {"error", "bad"}}, {400, "bad"}},
        {{{"ok", false}, {"status", 401}, {"error", "who"}}, {503, "who"}},
        {{{"ok", false}, {"status", 402}}, {503, "unavailable"}},
        {{{"ok", false}, {"status", 403}, {"error", ""}}, {403, ""}},
        {{{"ok", false}, {"status", 404}, {"error", 7}}, {404, "unavailable"}},
        {{{"ok", false}, {"status", 500}, {"error", "down"}}, {503, "down"}},
        {{{"ok", false}, {"status", -404}, {"error", "odd"}}, {503, "odd"}},
        {{{"ok", false}, {"error", "The agent disconnected."}}, {503, "The agent disconnected."}},
        {{{"ok", 1}, {"size", 1}, {"data", "eA=="}}, {503, "unavailable"}},
        {{{"ok", true}, {"size", 1}}, {502, "a malformed reply"}},
        {{{"ok", true}, {"size", 1}, {"data", 5}}, {502, "a malformed reply"}},
        {{{"ok", true}, {"size", 1}, {"data", "eA"}}, {502, "a malformed reply"}},
        {{{"ok", true}, {"size", 1}, {"data", "eB=="}}, {502, "a malformed reply"}},
        {{{"ok", true}, {"size", 1}, {"data", "e=A="}}, {502, "a malformed reply"}},
        {{{"ok", true}, {"size", 1}, {"data", "eA-="}}, {502, "a malformed reply"}},
        {{{"ok", true}, {"size", 1}, {"data", ""}}, {502, "the file changed while it was read"}},
        {{{"ok", true}, {"size", 1}, {"data", "eA=="}, {"content_type", "text/html\r\nSet-Cookie: a=b"}}, {502, "a malformed reply"}},
    };
    for (const auto& [agent_reply, expected] : cases) {
        ScriptedAgent agent{{agent_reply}};
        Reply reply = read(agent);
        EXPECT_EQ(std::pair(static_cast<int>(reply.status), reply.body), expected) << agent_reply.dump();
        EXPECT_EQ(header(reply, "Content-Type"), "text/plain; charset=utf-8") << agent_reply.dump();
        EXPECT_EQ(header(reply, "Content-Security-Policy"), canvas_scheme::BASE_POLICY) << agent_reply.dump();
    }
}

TEST(CanvasRead, TheLastContentTypeWinsAndAnOddSizeCountsAsZero) {
    // Both pieces are needed to reach size 2, and the type comes from the second, with its charset
    // cut off.
    ScriptedAgent agent{{piece(2, "a", "text/html"), piece(2, "b", "text/css; charset=utf-8")}};
    EXPECT_EQ(header(read(agent), "Content-Type"), "text/css");

    // A size given as a string is not read as 9. It counts as 0, so the first piece ends the read,
    // and its three bytes are still served.
    ScriptedAgent odd{{json{{"ok", true}, {"size", "9"}, {"data", base64("abc")}}}};
    EXPECT_EQ(read(odd).body, "abc");
    EXPECT_EQ(odd.calls.size(), 1u);
}

// --- the scheme against the stand-in agent ---------------------------------------------------

class CanvasScheme : public ::testing::Test {
protected:
    // The directory is made on the first call and shared by every test in the process. mkdtemp
    // replaces the X's in place, so the string has to be writable and holds the real name
    // afterwards.
    static std::filesystem::path files_root() {
        static const std::filesystem::path root = [] {
            std::string pattern = "/tmp/ovra-canvas-XXXXXX";
            if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
            // The stand-in agent reads the canvas files from here; set before it starts.
            ::setenv("OVRA_STUB_CANVAS_DIR", pattern.c_str(), 1);
            return std::filesystem::path(pattern);
        }();
        return root;
    }

    void SetUp() override {
        // Must come before the StubAgent is created, since this call sets the variable the agent
        // finds its files by.
        files_root();
        agent = std::make_unique<test_support::StubAgent>();
        // Both callbacks do nothing, because the tests poll the client for its state instead.
        client = edge::EdgeClient::start(runtime.executor(), agent->socket_path(), [](json, std::string_view) {}, [](bool) {});
        // The connection is made in the background, so this waits for it in 200 steps of 10 ms,
        // about two seconds at most.
        for (int i = 0; i < 200 && !client->is_connected(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(client->is_connected());
        // Requests for a page are answered with 503 while this is false.
        canvas_proxy::PROXY_RUNNING = true;
    }

    // Stops the runtime before deleting the files. Only the page's own directory is removed; the
    // root stays, since later tests reuse it.
    void TearDown() override {
        runtime.stop();
        std::filesystem::remove_all(files_root() / page.value("id", ""));
    }

    // The file goes under the page's id, so `page` must have its final id first. The temporary
    // stream closes at the end of its statement, so the bytes are on disk before any request is
    // made.
    void write(const std::string& path, std::string_view bytes) {
        auto file = files_root() / page["id"].get<std::string>() / path;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }

    // The push reaches the client asynchronously, so this waits until the client holds exactly
    // this artifact. A request sent sooner could be refused as not being for the page on the
    // canvas. On a timeout the failure is recorded, but the assertion returns only from this
    // helper, not from the test.
    void put_on_canvas(const json& artifact) {
        agent->push({{"event", "surface"}, {"artifact", artifact}});
        auto shown = [&] {
            const Artifact now = client->artifact();
            return now && *now == artifact;
        };
        for (int i = 0; i < 200 && !shown(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        ASSERT_TRUE(shown());
    }

    std::string url(std::string path) {
        return "ovra-canvas://k" + page["content"]["key"].get<std::string>() + ".v" +
               std::to_string(page["version"].get<int>()) + "." + id_labels(page["id"].get<std::string>()) + "/" + path;
    }

    // Runs one request through `handle` and waits for its single answer.
    Reply request(std::string_view uri, std::string_view method = "GET") {
        // The promise and the counter are shared with the callback, which may still run after this
        // function has returned or thrown.
        auto answered = std::make_shared<std::promise<Reply>>();
        auto count = std::make_shared<std::atomic<int>>(0);
        canvas_scheme::handle(runtime.executor(), client, method, uri, [answered, count](Reply reply) {
            // Setting a promise twice throws, so only the first answer is stored. Later ones are
            // just counted and show up in the check below.
            if (count->fetch_add(1) == 0) answered->set_value(std::move(reply));
        });
        auto future = answered->get_future();
        if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) throw std::runtime_error("no answer");
        Reply reply = future.get();
        // Gives a second answer a moment to arrive before the count is checked.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(count->load(), 1);
        return reply;
    }

    // Counts the file requests that reached the agent, so a count of 0 shows that a reply was made
    // without asking it.
    std::size_t file_calls() { return agent->requests("canvas.file").size(); }

    // Members are destroyed in reverse order: the client goes before the agent, and both before
    // the runtime whose executor the client was given.
    Runtime runtime;
    std::unique_ptr<test_support::StubAgent> agent;
    std::shared_ptr<edge::EdgeClient> client;
    json page = {{"kind", "site"}, {"id", "page-one"}, {"version", 2}, {"title", "One"},
                 {"content", {{"key", "c0ffee"}, {"entry", "index.html"}}}};
};

TEST_F(CanvasScheme, ServesThePageOnTheCanvasAndArmsTheProxyForIt) {
    write("index.html", "<script src=./app.js></script>");
    put_on_canvas(page);
    Reply reply = request(url(""));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, "<script src=./app.js></script>");
    EXPECT_EQ(header(reply, "Content-Type"), "text/html; charset=utf-8");
    EXPECT_EQ(header(reply, "Content-Security-Policy"), canvas_scheme::BASE_POLICY);
    // The signature is taken from the same JSON that was pushed, so this ties the arming to this
    // very page and not to some earlier one.
    EXPECT_TRUE(canvas_proxy::is_armed(canvas_proxy::signature(page)));
    auto sent = agent->requests("canvas.file");
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["artifact_id"], "page-one");
    EXPECT_EQ(sent[0]["version"], 2);
}

TEST_F(CanvasScheme, AGrantedPageGetsItsOwnPolicy) {
    // The grant has to be in the page before it is pushed, because the policy follows from the
    // artifact the client holds.
    page["content"]["network"] = {{"granted", true}, {"requested", {{"level", "hosts"}, {"hosts", {"https://a.example"}}}}};
    write("index.html", "x");
    put_on_canvas(page);
    Reply reply = request(url("index.html"));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(header(reply, "Content-Security-Policy"), canvas_scheme::csp_for(page));
    // The line above compares against the policy builder itself; this literal check makes sure the
    // granted host really appears in it.
    EXPECT_NE(header(reply, "Content-Security-Policy").find("connect-src 'self' https://a.example;"), std::string::npos);
}

TEST_F(CanvasScheme, AFileOverEightMebibytesComesInTwoCalls) {
    std::string big(9 * 1024 * 1024, 'b');
    // Marks the first byte of the second piece. The first call covers bytes 0 to 8388607, so a
    // piece lost, repeated or shifted at the seam would change the body.
    big[8388608] = 'X';
    write("big.bin", big);
    put_on_canvas(page);
    Reply reply = request(url("big.bin"));
    EXPECT_EQ(reply.status, 200);
    EXPECT_EQ(reply.body, big);
    auto sent = agent->requests("canvas.file");
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0]["offset"], 0);
    EXPECT_EQ(sent[1]["offset"], 8388608);
}

TEST_F(CanvasScheme, RefusesWithoutAskingTheAgent) {
    put_on_canvas(page);
    // The escapes decode to "..", a backslash and a NUL, so these rows show that the path is
    // checked after decoding. The last two rows have the right key but a wrong version or a wrong
    // id.
    const std::tuple<std::string, std::string, int, std::string_view> cases[] = {
        {"POST", url(""), 405, "GET only"},
        {"GET", "ovra-canvas://k0a.v3/", 404, "not a canvas page"},
        {"GET", url("../other-page/index.html"), 404, "not the page on the canvas"},
        {"GET", url("a/%2E%2E/b"), 404, "not the page on the canvas"},
        {"GET", url("a%5Cb"), 404, "not the page on the canvas"},
        {"GET", url("a%00b"), 404, "not the page on the canvas"},
        {"GET", "ovra-canvas://kc0ffee.v3." + id_labels("page-one") + "/", 404, "not the page on the canvas"},
        {"GET", "ovra-canvas://kc0ffee.v2." + id_labels("page-two") + "/", 404, "not the page on the canvas"},
    };
    for (const auto& [method, uri, status, body] : cases) {
        Reply reply = request(uri, method);
        EXPECT_EQ(std::pair(static_cast<int>(reply.status), reply.body), std::pair(status, std::string(body))) << uri;
        EXPECT_EQ(header(reply, "Content-Security-Policy"), canvas_scheme::BASE_POLICY);
    }
    EXPECT_EQ(file_calls(), 0u);
}

TEST_F(CanvasScheme, NoPageIsServedWhileTheProxyIsNotRunning) {
    write("index.html", "x");
    put_on_canvas(page);
    // Lowered only after the page is on the canvas, so the 503 can't come from a missing page. It
    // is raised again before the checks because the flag is global.
    canvas_proxy::PROXY_RUNNING = false;
    Reply reply = request(url(""));
    canvas_proxy::PROXY_RUNNING = true;
    EXPECT_EQ(reply.status, 503);
    EXPECT_EQ(reply.body, "The canvas's network guard isn't running: no page is shown.");
    EXPECT_EQ(file_calls(), 0u);
}

TEST_F(CanvasScheme, TheAgentsFailuresAndADisconnectionReachThePage) {
    put_on_canvas(page);
    Reply missing = request(url("nothing.css"));
    EXPECT_EQ(std::pair(static_cast<int>(missing.status), missing.body), std::pair(404, std::string("no such file")));

    write("odd.html", "x");
    // The raw literal keeps the backslash, so the file holds a JSON escape for a control
    // character. A header can't carry that, hence the 502.
    write("odd.html.reply.json", R"({"content_type": "text/html\u0007"})");
    EXPECT_EQ(request(url("odd.html")).status, 502);

    agent->never_answer("canvas.file");
    // The requests above have already asked for files, so the wait below is for one more than the
    // present count.
    const std::size_t before = file_calls();
    // `request` blocks until it is answered, so it runs on another thread while this one cuts the
    // connection.
    auto pending = std::async(std::launch::async, [&] { return request(url("odd.html")); });
    // The drop must hit a call that is already waiting at the agent. If this fails, the future's
    // destructor still waits for the request to end, which its 30-second limit bounds.
    ASSERT_TRUE(agent->wait_for_op("canvas.file", before + 1));
    agent->drop();
    Reply dropped = pending.get();
    EXPECT_EQ(dropped.status, 503);
    EXPECT_EQ(dropped.body, "The agent disconnected.");
}
