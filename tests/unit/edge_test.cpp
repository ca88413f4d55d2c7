#include "app/edge.hpp"
#include "base/runtime.hpp"
#include "stub_agent.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <future>
#include <set>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// --- helpers ---------------------------------------------------------------------------

// Sets environment variables for one test and puts the old values back afterwards.
class ScopedEnvironment {
public:
    // A name that was unset before is removed again, not set to an empty text, so later tests see
    // the environment as it was.
    ~ScopedEnvironment() {
        for (auto& [name, value] : saved_) {
            if (value) {
                ::setenv(name.c_str(), value->c_str(), 1);
            } else {
                ::unsetenv(name.c_str());
            }
        }
    }
    void set(const std::string& name, const std::optional<std::string>& value) {
        // Only the first change of a name saves its value. A second one in the same test, as with
        // TMPDIR below, would otherwise save the test's own value and put that back at the end.
        if (!saved_.contains(name)) {
            const char* old = std::getenv(name.c_str());
            // The text is copied at once, because the pointer from getenv may no longer be valid
            // after the next setenv or unsetenv.
            saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value) {
            ::setenv(name.c_str(), value->c_str(), 1);
        } else {
            ::unsetenv(name.c_str());
        }
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// Owns a new directory below /tmp and removes it with all its contents when the scope ends.
class TempDir {
public:
    TempDir() {
        // mkdtemp writes the chosen letters over the six X in place, so it needs a buffer it may
        // change, not a literal.
        std::string pattern = "/tmp/ovra-edge-test-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        // Symbolic links are resolved here because the code under test resolves them before
        // hashing. If /tmp were a link itself, the expected names would otherwise be made from
        // another text.
        path_ = fs::canonical(pattern);
    }
    ~TempDir() {
        // The form with an error code keeps a failed removal from throwing out of a destructor.
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// Works out the first eight bytes of the SHA-256 digest as sixteen lower-case hex digits. It goes
// straight to OpenSSL, so the expected socket name does not come from the function being checked.
std::string sha256_prefix_hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    // Sixteen digits and the terminating zero. Each snprintf writes two digits and a zero, and the
    // next call overwrites that zero.
    char hex[17];
    for (int i = 0; i < 8; ++i) std::snprintf(hex + 2 * i, 3, "%02x", digest[i]);
    return std::string(hex, 16);
}

// A path below `base` whose text is exactly `length` bytes long.
fs::path path_of_length(const fs::path& base, std::size_t length) {
    std::string text = base.native() + "/";
    // The base and its slash must be shorter than `length`; otherwise the unsigned subtraction
    // wraps and append throws. A base of 26 bytes with 94 asked for gives 94 - 27 = 67 letters.
    text.append(length - text.size(), 'd');
    return text;
}

// What the link reported: events and connection changes, waitable from the test thread.
struct Recorder {
    // Guards the three vectors below. Whoever adds to one of them notifies `changed` afterwards.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<json> events;
    std::vector<bool> connections;
    // One entry for each disconnection, telling whether no call was left waiting at the moment the
    // callback ran.
    std::vector<bool> pending_empty_when_disconnected;

    // The condition runs with `mutex` held, so it has to read the vectors directly; calling
    // `locked` from it would lock the same mutex twice. The result is false if the condition still
    // fails when the time is up.
    bool wait_until(const std::function<bool()>& condition, std::chrono::milliseconds timeout = 10s) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, condition);
    }
    // The counters below expect `mutex` held; `locked` takes it for a one-off read.
    template <typename F>
    auto locked(F read) {
        std::lock_guard lock(mutex);
        return read();
    }
    std::size_t connected_count() {
        return static_cast<std::size_t>(std::count(connections.begin(), connections.end(), true));
    }
    std::size_t disconnected_count() {
        return static_cast<std::size_t>(std::count(connections.begin(), connections.end(), false));
    }
    bool has_event(std::string_view kind) {
        return std::any_of(events.begin(), events.end(), [&](const json& e) { return e.value("event", "") == kind; });
    }
};

// The link against the stand-in agent, with short reconnection waits.
class EdgeLink : public ::testing::Test {
protected:
    void SetUp() override { start(agent.socket_path()); }

    // Can be called once in a test, because the promise gives out its future and takes its value
    // only once.
    void start(const fs::path& path) {
        client = edge::EdgeClient::start(
            runtime.executor(), path,
            [this](json event, std::string_view) {
                std::lock_guard lock(recorder.mutex);
                recorder.events.push_back(std::move(event));
                recorder.changed.notify_all();
            },
            [this, shared = shared_state.get_future().share()](bool connected) {
                // The link may connect before `start` has returned the client.
                auto state = shared.get();
                bool pending_empty = false;
                {
                    // This lock ends before the recorder's is taken, so the callback never holds
                    // both and sets no locking order between them.
                    std::lock_guard shared_lock(state->mutex);
                    pending_empty = state->pending.empty();
                }
                std::lock_guard lock(recorder.mutex);
                recorder.connections.push_back(connected);
                if (!connected) recorder.pending_empty_when_disconnected.push_back(pending_empty);
                recorder.changed.notify_all();
            },
            edge::Backoff{20ms, 80ms, 5s});
        // Lets a connection callback go on that is already blocked in `shared.get()`. Until then
        // it occupies a runtime thread.
        shared_state.set_value(client->shared());
    }

    // `times` counts from the start of the test, not from this call. `wait_connected(2)` therefore
    // means the first reconnection, and it returns at once if that has already happened.
    bool wait_connected(std::size_t times = 1) {
        return recorder.wait_until([&] { return recorder.connected_count() >= times; });
    }
    bool wait_disconnected(std::size_t times = 1) {
        return recorder.wait_until([&] { return recorder.disconnected_count() >= times; });
    }
    bool wait_event(std::string_view kind) {
        return recorder.wait_until([&] { return recorder.has_event(kind); });
    }

    // Only starts the call; the future delivers the reply. Refusals and time-outs arrive as
    // ordinary JSON replies too, so the tests compare them as values.
    std::future<json> call_async(std::string op, json params, std::chrono::milliseconds timeout = 5s) {
        return asio::co_spawn(runtime.executor(), client->call(std::move(op), std::move(params), timeout),
                              asio::use_future);
    }
    json call(std::string op, json params = nullptr, std::chrono::milliseconds timeout = 5s) {
        return call_async(std::move(op), std::move(params), timeout).get();
    }

    // Destroyed in reverse order: the runtime (whose threads run the callbacks) goes
    // before the recorder they write to. The promise outlives the runtime on purpose: the
    // link state it holds must stay safe to release after its runtime is gone.
    Recorder recorder;
    std::promise<std::shared_ptr<edge::Shared>> shared_state;
    test_support::StubAgent agent;
    Runtime runtime{2, 1};
    // Declared last, so the fixture lets go of the client while the runtime still exists.
    std::shared_ptr<edge::EdgeClient> client;
};

// --- paths -----------------------------------------------------------------------------

TEST(EdgePaths, StateDirFollowsTheEnvironmentRules) {
    // An absent optional leaves the variable unset, while an empty text sets it to nothing. The
    // rows show that both are passed over in the same way.
    struct Case {
        std::optional<std::string> state, config, home;
        std::string expected;
    };
    // The first usable variable wins: the state directory as it stands, then the configuration
    // directory with `ovra-edge` added, then the home with `.config/ovra-edge`. A value that is
    // not valid UTF-8 counts as missing, so `/bad` followed by the byte ff falls through to
    // `/cfg/ovra-edge`. Without a home the result is a relative path.
    const Case cases[] = {
        {"/srv/agent", "/cfg", "/home/u", "/srv/agent"},
        {"", "/cfg", "/home/u", "/cfg/ovra-edge"},
        {"/bad\xff", "/cfg", "/home/u", "/cfg/ovra-edge"},
        {std::nullopt, "", "/home/u", "/home/u/.config/ovra-edge"},
        {std::nullopt, "/cfg\xc0\xaf", "/home/u", "/home/u/.config/ovra-edge"},
        {std::nullopt, "", std::nullopt, ".config/ovra-edge"},
        {std::nullopt, std::nullopt, "", ".config/ovra-edge"},
    };
    for (const auto& c : cases) {
        // One scope for each row, so no row sees what the one before it has set.
        ScopedEnvironment environment;
        environment.set("OVRA_EDGE_STATE_DIR", c.state);
        environment.set("XDG_CONFIG_HOME", c.config);
        environment.set("HOME", c.home);
        EXPECT_EQ(edge::state_dir(), fs::path(c.expected)) << c.expected;
    }
}

TEST(EdgePaths, ControlSocketMovesToTheRuntimeDirectoryPastOneHundredSevenBytes) {
    TempDir base;
    TempDir runtime_dir;
    ScopedEnvironment environment;
    environment.set("XDG_RUNTIME_DIR", runtime_dir.path().native());

    // 94 bytes, a slash and the 12 of `control.sock` make 107. A Unix socket address on Linux has
    // room for 108, one of which is the terminating zero.
    auto fits = path_of_length(base.path(), 94);
    EXPECT_EQ(edge::control_path(fits), fits / "control.sock");
    EXPECT_EQ((fits / "control.sock").native().size(), 107u);
    // Separators and "." components do not count once normalised.
    EXPECT_EQ(edge::control_path(fits.native() + "/./"), fits / "control.sock");
    EXPECT_EQ(edge::control_path(base.path().native() + "//./" + fits.filename().native()), fits / "control.sock");

    // One byte more makes 108, and the socket moves. The hash is taken of the directory's text,
    // without `control.sock`.
    auto too_long = path_of_length(base.path(), 95);
    auto expected = runtime_dir.path() / ("ovra-edge-" + sha256_prefix_hex(too_long.native()) + ".sock");
    EXPECT_EQ(edge::control_path(too_long), expected);

    // Without a runtime directory the temporary directory takes its place.
    environment.set("XDG_RUNTIME_DIR", "");
    // An empty runtime directory counts as none. TMPDIR is asked next, and `/tmp` is used when
    // that is unset as well.
    environment.set("TMPDIR", base.path().native());
    EXPECT_EQ(edge::control_path(too_long).parent_path(), base.path());
    environment.set("TMPDIR", std::nullopt);
    EXPECT_EQ(edge::control_path(too_long).parent_path(), fs::path("/tmp"));
}

TEST(EdgePaths, HashedNameIsTheSameBeforeAndAfterTheDirectoryExists) {
    TempDir base;
    fs::create_directory(base.path() / "real");
    fs::create_directory_symlink(base.path() / "real", base.path() / "link");
    // A hundred bytes make the path too long for a socket address, which forces the hashed name
    // that this test is about.
    std::string name(100, 'n');
    auto through_link = base.path() / "link" / "not-yet" / name;

    auto before = edge::control_path(through_link);
    // The part that exists is resolved, here `link` to `real`, and the rest is kept as written.
    // Creating the missing directories therefore changes nothing in the text that is hashed.
    // Without this, a name worked out before the directory was made would differ from one worked
    // out later.
    EXPECT_EQ(edge::canonical_for_hash(through_link), base.path() / "real" / "not-yet" / name);

    fs::create_directories(base.path() / "real" / "not-yet" / name);
    EXPECT_EQ(edge::control_path(through_link), before);
    EXPECT_EQ(edge::control_path(base.path() / "real" / "not-yet" / name), before);
    EXPECT_EQ(before.filename().native().size(), std::string("ovra-edge-0123456789abcdef.sock").size());
}

// --- shared state ------------------------------------------------------------------------

json approval_event(const std::string& id, int revision = 0) {
    return {{"event", "approval"}, {"request", {{"id", id}, {"revision", revision}}}};
}
json resolved_event(const std::string& id) { return {{"event", "approval.resolved"}, {"request_id", id}}; }

// Keeps the stored order, which the tests compare. An id held twice would show up twice.
std::vector<std::string> open_ids(const edge::Shared& shared) {
    std::vector<std::string> ids;
    for (const auto& [id, request] : shared.approvals) ids.push_back(id);
    return ids;
}

TEST(EdgeShared, ApprovalUpdateReplacesTheRequestAndMovesItLast) {
    edge::Shared shared;
    shared.remember(approval_event("a"));
    shared.remember(approval_event("b"));
    // The old entry for a is taken out and the new one added at the end, so a, b becomes b, a and
    // not a, b, a.
    shared.remember(approval_event("a", 2));
    EXPECT_EQ(open_ids(shared), (std::vector<std::string>{"b", "a"}));
    EXPECT_EQ(shared.approvals.back().second["revision"], 2);

    // An empty id, a number as id, a request that is not an object and a number as event name:
    // each must be passed over without throwing and without touching the list.
    for (const json& ignored : {json{{"event", "approval"}, {"request", {{"id", ""}}}},
                                json{{"event", "approval"}, {"request", {{"id", 5}}}},
                                json{{"event", "approval"}, {"request", "c"}}, json{{"event", 1}, {"request", {{"id", "c"}}}}}) {
        shared.remember(ignored);
    }
    EXPECT_EQ(open_ids(shared), (std::vector<std::string>{"b", "a"}));
}

TEST(EdgeShared, ResolvedApprovalStaysIgnoredForSixtyFourResolutions) {
    edge::Shared shared;
    shared.remember(approval_event("x"));
    shared.remember(resolved_event("x"));
    EXPECT_TRUE(shared.approvals.empty());

    // x and 63 others make 64 remembered resolutions, so an approval for x that arrives late is
    // still ignored. The 65th pushes x out as the oldest, and after that the same id can open
    // again.
    for (int i = 0; i < 63; ++i) shared.remember(resolved_event("other-" + std::to_string(i)));
    shared.remember(approval_event("x"));
    EXPECT_TRUE(shared.approvals.empty()) << "still among the last 64";

    shared.remember(resolved_event("one-more"));
    EXPECT_EQ(shared.resolved.size(), 64u);
    shared.remember(approval_event("x"));
    EXPECT_EQ(open_ids(shared), (std::vector<std::string>{"x"}));
}

TEST(EdgeShared, SurfaceKeepsOnlyAnObjectArtifact) {
    const std::pair<json, bool> cases[] = {
        {{{"event", "surface"}, {"artifact", {{"kind", "html"}, {"id", "p"}}}}, true},
        {{{"event", "surface"}, {"artifact", nullptr}}, false},
        {{{"event", "surface"}}, false},
        {{{"event", "surface"}, {"artifact", "p"}}, false},
    };
    for (const auto& [event, kept] : cases) {
        edge::Shared shared;
        // Something is stored beforehand, so the rows that expect nothing show that a missing or
        // unusable artifact clears the old one and does not leave it standing.
        shared.artifact = std::make_shared<const json>(json{{"kind", "text"}});
        shared.remember(event);
        EXPECT_EQ(shared.artifact != nullptr, kept) << event.dump();
        if (kept) {
            EXPECT_EQ(*shared.artifact, event["artifact"]);
        }
    }
}

// A page may be built of millions of values and is read on every proxy connection, canvas
// request and navigation decision, so reading it must share the stored value, not copy it.
TEST(EdgeShared, ReadersShareTheArtifactUntilANewOneReplacesIt) {
    asio::io_context context;
    auto shared = std::make_shared<edge::Shared>();
    // Built straight on the shared state and not through `start`, so there is no connection and
    // the context is never run.
    const edge::EdgeClient client(shared, context.get_executor());
    const json first{{"kind", "html"}, {"id", "p"}, {"version", 1}};
    shared->remember({{"event", "surface"}, {"artifact", first}});

    const Artifact read = client.artifact();
    ASSERT_TRUE(read);
    EXPECT_EQ(client.artifact().get(), read.get()) << "a second read shares the first one's value";
    EXPECT_EQ(read.get(), shared->artifact.get());

    shared->remember({{"event", "surface"}, {"artifact", {{"kind", "html"}, {"id", "p"}, {"version", 2}}}});
    const Artifact next = client.artifact();
    ASSERT_TRUE(next);
    // `read` still holds the first value, so its memory cannot have been reused and the comparison
    // of addresses means something.
    EXPECT_NE(next.get(), read.get());
    EXPECT_EQ(next->at("version"), 2);
    EXPECT_EQ(*read, first) << "what an earlier reader holds is never changed in place";
}

TEST(EdgeShared, SessionDropsStreamingAndRecordsFolderSessionsOnce) {
    edge::Shared shared;
    shared.remember({{"event", "session.connected"}, {"session_id", "s1"}, {"folder", "/w"}, {"streaming", true}});
    ASSERT_TRUE(shared.session);
    EXPECT_FALSE(shared.session->contains("streaming"));
    EXPECT_EQ((*shared.session)["session_id"], "s1");

    // None of these adds to the folder sessions: s1 is there already, s2 has an empty folder, s3
    // has none, and the last has a number as id. That last one still becomes the current session,
    // so the two records follow different rules.
    shared.remember({{"event", "session.connected"}, {"session_id", "s1"}, {"folder", "/w"}});
    shared.remember({{"event", "session.connected"}, {"session_id", "s2"}, {"folder", ""}});
    shared.remember({{"event", "session.connected"}, {"session_id", "s3"}});
    shared.remember({{"event", "session.connected"}, {"session_id", 4}, {"folder", "/w"}});
    EXPECT_EQ(shared.folder_sessions, (std::vector<std::string>{"s1"}));
    EXPECT_EQ((*shared.session)["session_id"], 4);
}

// Keeps what it was completed with.
class RecordingWaiter final : public edge::Waiter {
public:
    void complete(json reply) override { replies.push_back(std::move(reply)); }
    // A list and not a single value, so that a waiter completed twice would be noticed.
    std::vector<json> replies;
};

TEST(EdgeShared, DeliverAcceptsOnlyNonNegativeIntegerIds) {
    // 7.0 is refused although it equals 7, because the type of the number counts and not just its
    // value. In the refused rows the waiter for 7 must stay in place, unanswered.
    const std::pair<std::string_view, bool> cases[] = {
        {R"({"id":7})", true},
        {R"({"id":7,"event_like":"no"})", true},
        {R"({"id":7.0})", false},
        {R"({"id":-7})", false},
        {R"({"id":"7"})", false},
        {R"({"id":null})", false},
        {R"({"ok":true})", false},
    };
    for (auto [line, delivered] : cases) {
        edge::Shared shared;
        auto waiter = std::make_shared<RecordingWaiter>();
        shared.pending.emplace(7, waiter);
        shared.deliver(json::parse(line));
        EXPECT_EQ(shared.pending.empty(), delivered) << line;
        EXPECT_EQ(waiter->replies.size(), delivered ? 1u : 0u) << line;
    }
    // The largest id fits; one past it is no longer an integer.
    edge::Shared shared;
    auto waiter = std::make_shared<RecordingWaiter>();
    shared.pending.emplace(UINT64_MAX, waiter);
    // This is 2 to the power of 64, which the parser can hold only as a floating-point number.
    // Converting it back to an integer could hit the waiter at UINT64_MAX by mistake.
    shared.deliver(json::parse(R"({"id":18446744073709551616})"));
    EXPECT_TRUE(waiter->replies.empty());
    shared.deliver(json::parse(R"({"id":18446744073709551615})"));
    EXPECT_EQ(waiter->replies.size(), 1u);
}

TEST(EdgeShared, InvalidUtf8IsRejectedByTheParserAndNeverThrowsOnOutput) {
    // With exceptions switched off the parser returns a discarded value for bad input. The byte ff
    // never occurs in UTF-8, and ed a0 80 encodes a surrogate, which UTF-8 forbids.
    EXPECT_TRUE(json::parse("{\"event\":\"\xff\"}", nullptr, false).is_discarded());
    EXPECT_TRUE(json::parse("{\"id\":1,\"x\":\"\xed\xa0\x80\"}", nullptr, false).is_discarded());
    // A value built in code is not checked as parsed text is, and the JSON library's default
    // output throws on such bytes. The literal is in two pieces because `\xffb` would be read as
    // one escape.
    json value = {{"text", std::string("a\xff" "b")}};
    EXPECT_NO_THROW(dump_compact(value));
}

// --- the edge_call gate -------------------------------------------------------------------

TEST(EdgeGate, AllowListHasExactlyTheDocumentedOperations) {
    // Written out here rather than read from the list itself, so that adding, renaming or
    // dropping an operation in the code fails this test.
    const std::set<std::string_view> expected{
        "status",         "conversation.list", "conversation.open",   "conversation.latest",
        "folder.release", "config.get",        "canvas.visibility",   "voice.mode",
        "voice.mute",     "voice.enroll.cancel", "mcp.servers",       "mcp.of",
        "mcp.found",      "mcp.catalog",       "mcp.setup",           "mcp.pair",
        "mcp.lend",       "mcp.release",       "mcp.remove",          "canvas.network.revoke",
        "ovra.http",      "ovra.http.check",   "ovra.http.cancel",    "ovra.http.body",
        "ovra.reset",     "ovra.ws.open",      "ovra.ws.send",        "ovra.ws.close",
    };
    // Compared as sets, so the order of the list does not matter.
    EXPECT_EQ(std::set<std::string_view>(edge::allowed_operations.begin(), edge::allowed_operations.end()), expected);
    for (auto op : expected) EXPECT_TRUE(edge::allowed(op)) << op;
    // Near misses belong here: another letter case, a trailing space, and `voice.enroll`, which is
    // the beginning of an allowed name. The match has to be on the whole text.
    for (auto op : {"mcp.add", "mcp.install", "Status", "status ", "", "folder.lend", "voice.enroll"}) {
        EXPECT_FALSE(edge::allowed(op)) << op;
    }
}

TEST(EdgeGate, TimeoutsByOperation) {
    // Times go by the exact name: `ovra.http` has 310, while `ovra.http.body` falls back to the 30
    // of an unlisted operation. `mcp.add` and `mcp.install` have times of their own although the
    // gate refuses them.
    const std::pair<std::string_view, int> cases[] = {
        {"conversation.list", 40}, {"conversation.open", 100}, {"mcp.add", 100}, {"ovra.http", 310},
        {"mcp.install", 320},      {"status", 30},             {"ovra.http.body", 30}, {"anything", 30},
    };
    for (auto [op, seconds] : cases) EXPECT_EQ(edge::timeout_for(op).count(), seconds) << op;
}

TEST(EdgeGate, NarrowsRefusesOnlyTheWiderForms) {
    // The two voice operations must state the narrow value, so missing params or the text "true"
    // are refused. The other two are refused as soon as `with_commands` or `confirmed` is present,
    // even as null. An array that contains the word has no such member and passes, and so does
    // `status`, for which these members mean nothing.
    const std::tuple<std::string_view, json, bool> cases[] = {
        {"voice.mode", {{"mode", "ptt"}}, true},
        {"voice.mode", {{"mode", "open"}}, false},
        {"voice.mode", nullptr, false},
        {"voice.mute", {{"muted", true}}, true},
        {"voice.mute", {{"muted", false}}, false},
        {"voice.mute", {{"muted", "true"}}, false},
        {"mcp.found", json::object(), true},
        {"mcp.found", {{"with_commands", false}}, false},
        {"mcp.found", {{"with_commands", nullptr}}, false},
        {"ovra.http", {{"path", "/api/x"}}, true},
        {"ovra.http", {{"confirmed", nullptr}}, false},
        {"ovra.http", json::array({"confirmed"}), true},
        {"status", {{"confirmed", true}, {"with_commands", true}}, true},
    };
    for (const auto& [op, params, expected] : cases) EXPECT_EQ(edge::narrows(op, params), expected) << op << params;
}

TEST(EdgeGate, RefusalIsErrorThenOkFalse) {
    // The JSON library sorts members by name, which keeps the text stable whatever the order they
    // were set in.
    EXPECT_EQ(dump_compact(edge::refusal("No.")), R"({"error":"No.","ok":false})");
}

TEST(EdgeGate, GateRefusesBeforeAnythingIsSent) {
    Runtime runtime{1, 1};
    auto shared = std::make_shared<edge::Shared>();
    edge::EdgeClient client(shared, runtime.executor());
    // The client has no connection, so an operation that got past the gate would be answered with
    // the text about not being connected. Getting this other text shows that the gate answered
    // first.
    auto refuse = edge::refusal("Not available in the app.");
    const std::pair<std::string, json> cases[] = {
        {"mcp.add", json::object()},          {"mcp.install", json::object()},
        {"voice.mode", {{"mode", "open"}}},   {"voice.mode", nullptr},
        {"mcp.found", {{"with_commands", false}}}, {"ovra.http", {{"confirmed", nullptr}}},
    };
    for (const auto& [op, params] : cases) {
        auto reply = asio::co_spawn(runtime.executor(), edge::edge_call(client, op, params), asio::use_future).get();
        EXPECT_EQ(reply, refuse) << op;
        // The form without a task answers on the caller's thread before it returns.
        std::optional<json> answered;
        edge::edge_call(client, op, params, [&](json answer) { answered = std::move(answer); });
        EXPECT_EQ(answered, refuse) << op;
    }
    EXPECT_EQ(shared->next_id.load(), 1u) << "a refused operation uses up no id";
    auto reply =
        asio::co_spawn(runtime.executor(), edge::edge_call(client, "status", nullptr), asio::use_future).get();
    EXPECT_EQ(reply, edge::refusal("Not connected to this computer's Ovra agent."));
    std::optional<json> answered;
    // `status` passes the gate and fails on the missing connection. The callback still runs before
    // the call returns, so `answered` can be read right away.
    edge::edge_call(client, "status", nullptr, [&](json answer) { answered = std::move(answer); });
    EXPECT_EQ(answered, edge::refusal("Not connected to this computer's Ovra agent."));
}

// --- the peer check and descriptors -------------------------------------------------------

TEST(EdgePeer, OnlyOurOwnUserOrRootIsTrusted) {
    // The first number is the peer and the second is ourselves. A peer whose user could not be
    // found out is refused like a stranger.
    const std::tuple<std::optional<uid_t>, uid_t, bool> cases[] = {
        {1000, 1000, true}, {0, 1000, true}, {1001, 1000, false}, {std::nullopt, 1000, false}, {0, 0, true},
    };
    for (auto [peer, self, trusted] : cases) EXPECT_EQ(edge::peer_trusted(peer, self), trusted);

    int pair[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    // Both ends of the pair belong to this process, so the peer is our own effective user. A bad
    // descriptor gives no user at all, which the check above refuses.
    EXPECT_EQ(edge::peer_uid(pair[0]), ::geteuid());
    ::close(pair[0]);
    ::close(pair[1]);
    EXPECT_EQ(edge::peer_uid(-1), std::nullopt);
}

// --- the link over a real socket ------------------------------------------------------------

TEST_F(EdgeLink, SubscribesFirstWithTheExactLine) {
    ASSERT_TRUE(wait_connected());
    // The client can report the connection before the agent has recorded the line, hence this
    // second wait.
    ASSERT_TRUE(agent.wait_for_op("subscribe"));
    auto lines = agent.recorded();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.front(),
              R"({"display":"canvas","kinds":["markdown","text","json","table","chart","image_url","iframe","html","site"],)"
              R"("op":"subscribe","topics":["status","session","approvals","surface"]})");
    EXPECT_TRUE(client->is_connected());
}

TEST_F(EdgeLink, RequestCarriesTheOperationAndIdInPlaceOfTheParamsOwn) {
    ASSERT_TRUE(wait_connected());
    agent.reply("status", {{"ok", true}, {"from", "agent"}});
    // Read before the call, so it is the number that the call will take; the one after it takes
    // the next.
    auto first_id = client->shared()->next_id.load();
    // The params are merged into the request, but their `op` and `id` lose to the real ones. If
    // they won, the operation sent could differ from the one asked for, and the reply would not
    // find its waiter.
    auto reply = call("status", {{"op", "evil"}, {"id", "x"}, {"keep", 1}});
    EXPECT_EQ(reply, (json{{"ok", true}, {"from", "agent"}, {"id", first_id}}));
    call("status");

    auto lines = agent.recorded();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], R"({"id":)" + std::to_string(first_id) + R"(,"keep":1,"op":"status"})");
    EXPECT_EQ(lines[2], R"({"id":)" + std::to_string(first_id + 1) + R"(,"op":"status"})");
}

TEST_F(EdgeLink, ConcurrentCallsGetTheirOwnRepliesInEitherOrder) {
    ASSERT_TRUE(wait_connected());
    agent.never_answer("conversation.open");
    auto first = call_async("conversation.open", {{"n", 1}});
    // Waiting here before the second call fixes the order in which the agent sees them, so
    // `requests[0]` surely belongs to `first`.
    ASSERT_TRUE(agent.wait_for_op("conversation.open", 1));
    auto second = call_async("conversation.open", {{"n", 2}});
    ASSERT_TRUE(agent.wait_for_op("conversation.open", 2));
    auto requests = agent.requests("conversation.open");
    ASSERT_EQ(requests.size(), 2u);

    // The second call is answered first. Only the id can lead the reply to the right waiter, and
    // `first` must still be waiting afterwards.
    agent.send_line({{"id", requests[1]["id"]}, {"answer", 2}});
    EXPECT_EQ(second.get()["answer"], 2);
    EXPECT_EQ(first.wait_for(0ms), std::future_status::timeout);
    agent.send_line({{"id", requests[0]["id"]}, {"answer", 1}});
    EXPECT_EQ(first.get()["answer"], 1);
}

TEST_F(EdgeLink, RepliesWithUnusableIdsAreDroppedAndTheCallTimesOut) {
    ASSERT_TRUE(wait_connected());
    agent.never_answer("status");
    auto pending = call_async("status", nullptr, 400ms);
    ASSERT_TRUE(agent.wait_for_op("status"));
    auto id = agent.requests("status").at(0)["id"].get<std::uint64_t>();
    // Each of the three carries the right number in a form that is not accepted: as floating
    // point, as its negative and as text.
    agent.send_line({{"id", static_cast<double>(id)}, {"wrong", "float"}});
    agent.send_line({{"id", -static_cast<std::int64_t>(id)}, {"wrong", "negative"}});
    agent.send_line({{"id", std::to_string(id)}, {"wrong", "string"}});
    EXPECT_EQ(pending.get(), edge::refusal("The agent did not answer in time."));
    // A reply after the time-out finds nobody waiting, and the link stays up.
    agent.send_line({{"id", id}});
    EXPECT_TRUE(client->is_connected());
    // The time-out has to take its own waiter out, or each unanswered call would leave an entry
    // behind.
    EXPECT_TRUE(client->shared()->pending.empty());
}

TEST_F(EdgeLink, ParamsMustBeAnObjectAndFitTheLineLimit) {
    ASSERT_TRUE(wait_connected());
    // Null is not among these, because it stands for a request without params and is accepted.
    for (const json& params : {json::array({1}), json("x"), json(3)}) {
        EXPECT_EQ(call("status", params), edge::refusal("The request's params must be an object.")) << params;
    }

    agent.reply("status", {{"ok", true}});
    // {"id":N,"op":"status","pad":"..."}: the padding makes the text exactly the limit.
    auto sized = [&](std::size_t total) {
        // The number of digits in the id is part of the length, so it is read anew for each
        // request. With a one-digit id the frame has 31 bytes, and a total of 100 would need 69
        // bytes of padding.
        auto id = client->shared()->next_id.load();
        std::string frame = R"({"id":)" + std::to_string(id) + R"(,"op":"status","pad":""})";
        return json{{"pad", std::string(total - frame.size(), 'p')}};
    };
    EXPECT_EQ(call("status", sized(edge::max_request_text)).value("ok", false), true);
    EXPECT_EQ(call("status", sized(edge::max_request_text + 1)),
              edge::refusal("The request is too long for the agent."));
    EXPECT_EQ(agent.recorded().size(), 2u) << "the subscription and the one request that fit";
}

TEST_F(EdgeLink, MalformedLinesAreIgnoredAndTheConnectionStays) {
    ASSERT_TRUE(wait_connected());
    // The valid marker goes last. Lines are handled in order, so once it has arrived the five
    // before it have been dealt with, and a single recorded event means that all five were
    // dropped.
    agent.send_raw("\n");
    agent.send_raw("[1,2]\n");
    agent.send_raw("not json\n");
    agent.send_raw("{\"event\":\"broken\xff\"}\n");
    agent.send_raw("\"event\"\n");
    agent.push({{"event", "marker"}});
    ASSERT_TRUE(wait_event("marker"));
    {
        std::lock_guard lock(recorder.mutex);
        EXPECT_EQ(recorder.events.size(), 1u);
    }
    EXPECT_EQ(call("status").value("ok", false), true);
    EXPECT_EQ(recorder.locked([&] { return recorder.disconnected_count(); }), 0u);
}

TEST_F(EdgeLink, AcceptsTheLongestLineAndDropsOneByteMore) {
    ASSERT_TRUE(wait_connected());
    std::string prefix = R"({"event":"big","pad":")";
    std::string suffix = "\"}";
    // The limit includes the line feed, which is what the 1 is taken off for.
    std::size_t fill = edge::max_incoming_line - 1 - prefix.size() - suffix.size();
    agent.send_filled(prefix, 'a', fill, suffix + "\n");
    ASSERT_TRUE(wait_event("big"));
    {
        std::lock_guard lock(recorder.mutex);
        // Reads the length through a reference, without copying the very long text.
        EXPECT_EQ(recorder.events.back()["pad"].get_ref<const std::string&>().size(), fill);
    }
    EXPECT_TRUE(client->is_connected());

    // One byte more, either still waiting for its line feed or with the line feed right
    // after it: the link drops the line (no event) and the connection, then comes back.
    const std::string too_long_prefix = R"({"event":"too-long","pad":")";
    // No 1 is taken off here, so the text alone fills the limit and there is no room left for a
    // line feed. The link can decide this without waiting for one.
    const std::size_t too_long_fill = edge::max_incoming_line - too_long_prefix.size() - suffix.size();
    const std::string_view endings[] = {"", "\n"};
    for (std::size_t i = 0; i < std::size(endings); ++i) {
        // Capturing starts before the line is sent and ends after the disconnection was reported,
        // by which time both messages must have been written.
        testing::internal::CaptureStderr();
        agent.send_filled(too_long_prefix, 'a', too_long_fill, suffix + std::string(endings[i]));
        // The counts run on through both rounds: the first waits for disconnection 1 and
        // connection 2, the second for disconnection 2 and connection 3.
        bool dropped = wait_disconnected(i + 1);
        std::string diagnostics = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(dropped) << i;
        EXPECT_NE(diagnostics.find("ovra-desktop: dropped an over-long or partial control line\n"), std::string::npos);
        EXPECT_NE(diagnostics.find("ovra-desktop: the agent disconnected\n"), std::string::npos);
        EXPECT_EQ(diagnostics.find("aaaa"), std::string::npos) << "no diagnostic shows the line";
        ASSERT_TRUE(wait_connected(i + 2)) << "the link comes back";
        EXPECT_FALSE(recorder.locked([&] { return recorder.has_event("too-long"); })) << i;
    }
}

TEST_F(EdgeLink, LineCutShortByTheAgentIsReportedAndTheLinkReconnects) {
    ASSERT_TRUE(wait_connected());
    testing::internal::CaptureStderr();
    agent.send_raw(R"({"event":"cut")");
    agent.drop();
    bool dropped = wait_disconnected();
    std::string diagnostics = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(dropped);
    EXPECT_NE(diagnostics.find("ovra-desktop: dropped an over-long or partial control line\n"), std::string::npos);
    EXPECT_FALSE(recorder.locked([&] { return recorder.has_event("cut"); }));
    ASSERT_TRUE(wait_connected(2));
}

TEST_F(EdgeLink, DisconnectAnswersEveryWaiterThenReportsAndClearsTheState) {
    ASSERT_TRUE(wait_connected());
    EXPECT_FALSE(client->session());
    EXPECT_FALSE(client->artifact());
    EXPECT_TRUE(client->approvals().empty());

    agent.push({{"event", "session.connected"}, {"session_id", "s1"}, {"folder", "/w"}});
    agent.push({{"event", "surface"}, {"artifact", {{"kind", "markdown"}, {"id", "a1"}}}});
    agent.push(approval_event("r1"));
    // The approval was pushed last. Once its callback has run, the session and the surface before
    // it are in the client's state as well.
    ASSERT_TRUE(wait_event("approval"));
    EXPECT_TRUE(client->session());
    EXPECT_TRUE(client->artifact());
    ASSERT_TRUE(client->approval("r1"));
    EXPECT_EQ(client->approvals().size(), 1u);

    // Leaves two calls open, so that the drop has more than one waiter to answer.
    agent.never_answer("conversation.list");
    auto first = call_async("conversation.list", nullptr);
    auto second = call_async("conversation.list", nullptr);
    ASSERT_TRUE(agent.wait_for_op("conversation.list", 2));
    agent.drop();

    auto disconnected = edge::refusal("The agent disconnected.");
    EXPECT_EQ(first.get(), disconnected);
    EXPECT_EQ(second.get(), disconnected);
    ASSERT_TRUE(wait_disconnected());
    {
        std::lock_guard lock(recorder.mutex);
        // Exactly one disconnection, and nobody was left in `pending` when it was reported. Code
        // that reacts to the report can therefore rely on the old calls being gone from the table.
        EXPECT_EQ(recorder.pending_empty_when_disconnected, std::vector<bool>{true});
    }
    EXPECT_FALSE(client->session());
    EXPECT_FALSE(client->artifact());
    EXPECT_TRUE(client->approvals().empty());
    EXPECT_EQ(client->folder_sessions(), std::vector<std::string>{"s1"}) << "kept across reconnections";

    // Once the link is back it works again.
    ASSERT_TRUE(wait_connected(2));
    EXPECT_EQ(call("status").value("ok", false), true);
}

TEST_F(EdgeLink, NotConnectedIsRefusedAtOnce) {
    ASSERT_TRUE(wait_connected());
    // The listener has to go before the connection is dropped. Otherwise the link could be back
    // after its first wait of 20 ms, before the checks below have run.
    agent.stop_listening();
    agent.drop();
    ASSERT_TRUE(wait_disconnected());
    EXPECT_FALSE(client->is_connected());
    auto started = std::chrono::steady_clock::now();
    // Five seconds are allowed, yet the answer must come within one: a call made while the link is
    // down does not wait for it to return.
    EXPECT_EQ(call("status", nullptr, 5s), edge::refusal("Not connected to this computer's Ovra agent."));
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);

    agent.listen();
    ASSERT_TRUE(wait_connected(2));
    EXPECT_EQ(call("status").value("ok", false), true);
}

TEST_F(EdgeLink, EverySocketWeHoldIsCloseOnExec) {
    ASSERT_TRUE(wait_connected());
    int sockets = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        auto target = fs::read_symlink(entry.path(), error);
        // Another thread may close a descriptor between the listing and this read, so an error
        // only skips the entry.
        if (error || !target.native().starts_with("socket:")) continue;
        int descriptor = std::stoi(entry.path().filename().native());
        ++sockets;
        // Without the flag, a program started from this process would inherit the socket and could
        // keep the connection open.
        EXPECT_TRUE(::fcntl(descriptor, F_GETFD) & FD_CLOEXEC) << "descriptor " << descriptor;
    }
    EXPECT_GE(sockets, 2) << "the link and the stand-in's control channel";
}

TEST(EdgeLifetime, LinkStateLetsGoOfItsChannelsWhenTheRuntimeEnds) {
    test_support::StubAgent agent;
    agent.never_answer("status");
    auto runtime = std::make_unique<Runtime>(2, 1);
    std::promise<void> connected;
    auto client = edge::EdgeClient::start(runtime->executor(), agent.socket_path(), nullptr,
                                          [&connected, once = std::make_shared<std::once_flag>()](bool up) {
                                              // The link may connect more than once, but a promise
                                              // throws when it is set a second time. The flag sits
                                              // in a shared pointer because it can be neither
                                              // copied nor moved along with the lambda.
                                              if (up) std::call_once(*once, [&] { connected.set_value(); });
                                          });
    ASSERT_EQ(connected.get_future().wait_for(10s), std::future_status::ready);
    // With 60 seconds allowed, the call is still waiting when the runtime ends. Its entry must
    // therefore go because of the shutdown and not because of a time-out.
    auto waiting = asio::co_spawn(runtime->executor(), client->call("status", nullptr, 60s), asio::use_future);
    ASSERT_TRUE(agent.wait_for_op("status"));
    runtime.reset();
    // Nothing of the dead runtime is left in the state that outlives it.
    EXPECT_FALSE(client->is_connected());
    std::lock_guard lock(client->shared()->mutex);
    EXPECT_TRUE(client->shared()->pending.empty());
}

// --- reconnection timing ---------------------------------------------------------------------

// A listener that accepts and immediately closes each connection (or holds the one
// given), recording when each arrived.
class CountingListener {
public:
    // `hold_index` counts arrivals from zero.
    explicit CountingListener(fs::path path, std::size_t hold_index, std::chrono::milliseconds hold_for)
        : path_(std::move(path)), hold_index_(hold_index), hold_for_(hold_for) {
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // Copies at most one byte less than there is room for, so the zeroed address keeps its
        // terminating zero.
        path_.native().copy(address.sun_path, sizeof address.sun_path - 1);
        if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listener_, 8) != 0) {
            throw std::runtime_error("listen failed");
        }
        // The socket is already listening when the constructor returns, so a client started
        // afterwards finds it at the first attempt.
        thread_ = std::thread([this] { accept_loop(); });
    }
    ~CountingListener() {
        // The order matters. The flag ends the loop, the shutdown wakes an accept that is blocked,
        // and the descriptor is closed only after the thread has ended, so accept cannot run on a
        // number that was given out again. A hold in progress is waited out.
        stop_ = true;
        ::shutdown(listener_, SHUT_RDWR);
        thread_.join();
        ::close(listener_);
    }

    // Times of the arrivals, and when the held connection was closed.
    bool wait_for(std::size_t count, std::chrono::milliseconds timeout) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, timeout, [&] { return arrivals_.size() >= count; });
    }
    std::vector<std::chrono::steady_clock::time_point> arrivals() {
        std::lock_guard lock(mutex_);
        return arrivals_;
    }
    // Meaningful only once an arrival after the held one has been recorded, since the loop sets it
    // before it accepts again.
    std::chrono::steady_clock::time_point released() {
        std::lock_guard lock(mutex_);
        return released_;
    }

private:
    void accept_loop() {
        while (!stop_) {
            int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            // Also the way out once the destructor has shut the listener down.
            if (connection < 0) return;
            std::size_t index;
            {
                std::lock_guard lock(mutex_);
                arrivals_.push_back(std::chrono::steady_clock::now());
                index = arrivals_.size() - 1;
            }
            changed_.notify_all();
            if (index == hold_index_) {
                // Sleeps without the mutex, so the test can go on reading the arrivals during the
                // hold.
                std::this_thread::sleep_for(hold_for_);
                std::lock_guard lock(mutex_);
                // Taken just before the close, so a wait measured from here does not come out
                // shorter than the client's own.
                released_ = std::chrono::steady_clock::now();
            }
            ::close(connection);
        }
    }

    fs::path path_;
    std::size_t hold_index_;
    std::chrono::milliseconds hold_for_;
    int listener_ = -1;
    std::atomic<bool> stop_{false};
    // Started in the constructor's body, when the members declared after it exist. Started from
    // the initialiser list, the loop could use the mutex before it was built.
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::chrono::steady_clock::time_point> arrivals_;
    std::chrono::steady_clock::time_point released_;
};

TEST(EdgeReconnect, WaitsDoubleToTheCapAndALongConnectionStartsThemAgain) {
    using std::chrono::milliseconds;
    TempDir directory;
    // Arrivals 0..4 are closed at once; arrival 5 is held past reset_after.
    CountingListener listener(directory.path() / "agent.sock", 5, 400ms);
    // The first wait, the cap, and how long a connection must last for the waits to start again.
    // The listener's hold of 400 ms is above those 300 ms.
    const edge::Backoff backoff{40ms, 320ms, 300ms};
    Runtime runtime{2, 1};
    auto client = edge::EdgeClient::start(runtime.executor(), directory.path() / "agent.sock", nullptr, nullptr,
                                          backoff);
    // Arrivals 0 to 7 are needed: gaps 1 to 5 show the doubling, arrival 6 follows the long
    // connection, and gap 7 shows the doubling beginning anew.
    ASSERT_TRUE(listener.wait_for(8, 10s));
    auto arrivals = listener.arrivals();
    auto gap = [&](std::size_t i) {
        return std::chrono::duration_cast<milliseconds>(arrivals[i] - arrivals[i - 1]);
    };
    // Each wait follows the end of the previous connection, so a gap is at least the wait;
    // the slack above it only has to stay below the next step of the sequence.
    const milliseconds expected[] = {40ms, 80ms, 160ms, 320ms, 320ms};
    for (std::size_t i = 1; i <= 5; ++i) {
        // The conversion to whole milliseconds cuts off the fraction, and accepting takes a
        // varying moment, hence the 2 ms of tolerance downwards.
        EXPECT_GE(gap(i), expected[i - 1] - 2ms) << "gap " << i;
        EXPECT_LT(gap(i), expected[i - 1] + 120ms) << "gap " << i;
    }
    // Measured from the release, because the time since arrival 5 would include the hold. Without
    // a reset the wait would be at the cap of 320 ms, clearly above the limit of 160.
    auto after_long = std::chrono::duration_cast<milliseconds>(arrivals[6] - listener.released());
    EXPECT_GE(after_long, 38ms);
    EXPECT_LT(after_long, 160ms) << "the long connection reset the wait";
    // The second wait after the reset is 80 ms again, less the same tolerance.
    EXPECT_GE(gap(7), 78ms);
    EXPECT_LT(gap(7), 200ms);
}

}  // namespace

// --- the stand-in agent itself -----------------------------------------------------------------

TEST(StubAgent, DemoModeGreetsAndAnswersKnownAndUnknownOperations) {
    // Comes before the runtime so that it is destroyed after it: the event callback writes here by
    // reference from a runtime thread.
    Recorder recorder;
    test_support::StubAgent agent({.demo = true});
    Runtime runtime{2, 1};
    auto client = edge::EdgeClient::start(
        runtime.executor(), agent.socket_path(),
        [&](json event, std::string_view) {
            std::lock_guard lock(recorder.mutex);
            recorder.events.push_back(std::move(event));
            recorder.changed.notify_all();
        },
        nullptr);
    ASSERT_TRUE(recorder.wait_until([&] { return recorder.has_event("session.connected"); }));
    EXPECT_TRUE(client->session());
    auto call = [&](std::string op) {
        return asio::co_spawn(runtime.executor(), client->call(op, nullptr, 5s), asio::use_future).get();
    };
    auto status = call("status");
    EXPECT_EQ(status.value("ok", false), true);
    EXPECT_EQ(status.value("signed_in", false), true);
    auto unknown = call("no.such.operation");
    // The default is the opposite of what is expected, here as in the checks on `status`, so a
    // reply without the member fails the test.
    EXPECT_EQ(unknown.value("ok", true), false);
    EXPECT_TRUE(unknown["error"].is_string());
    client.reset();
}

TEST(StubAgent, RemovesItsSocketsWhenTerminated) {
    test_support::StubAgent agent;
    // Both files must exist at first, or finding them gone at the end would prove nothing.
    ASSERT_TRUE(fs::exists(agent.socket_path()));
    ASSERT_TRUE(fs::exists(agent.control_channel()));
    ::kill(agent.pid(), SIGTERM);
    int status = 0;
    // Waiting for the process makes sure that its clean-up is over before the files are looked
    // for. A normal exit with 0 also shows that it handled the signal and was not killed by it.
    ASSERT_EQ(::waitpid(agent.pid(), &status, 0), agent.pid());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(fs::exists(agent.socket_path()));
    EXPECT_FALSE(fs::exists(agent.control_channel()));
}

namespace {

TEST(EdgeChunkBytes, OnlyALargeChunkOfValidBase64TravelsAsBytes) {
    // Sixteen characters, exactly the threshold given to `chunk_bytes` below, so a text of just
    // that length already counts as large.
    const std::string text = "QUFBQUFBQUFBQUFB";  // "AAAAAAAAAAAA"
    struct Case {
        const char* name;
        json event;
        bool as_bytes;
    };
    // The fourth and fifth rows carry the good text, but under another event name or beside an
    // existing `data` member, and stay as they are.
    const Case cases[] = {
        {"a large chunk", {{"event", "ovra.http.chunk"}, {"request", "h1"}, {"data_base64", text}}, true},
        {"under the size", {{"event", "ovra.http.chunk"}, {"request", "h1"}, {"data_base64", "QUJD"}}, false},
        {"not Base64", {{"event", "ovra.http.chunk"}, {"request", "h1"}, {"data_base64", "QUFBQUFBQUFBQUF*"}}, false},
        {"another event", {{"event", "ovra.ws.message"}, {"socket", "s1"}, {"data_base64", text}}, false},
        {"a data member already", {{"event", "ovra.http.chunk"}, {"data", 1}, {"data_base64", text}}, false},
        {"data_base64 not text", {{"event", "ovra.http.chunk"}, {"data_base64", 7}}, false},
    };
    for (const auto& c : cases) {
        // Works on a copy, so that `c.event` remains to show that a refused event was left
        // unchanged.
        json event = c.event;
        auto chunk = edge::chunk_bytes(event, 16);
        ASSERT_EQ(chunk.has_value(), c.as_bytes) << c.name;
        if (!chunk) {
            EXPECT_EQ(event, c.event) << c.name << ": an event that stays text is left as it came";
            continue;
        }
        EXPECT_EQ(chunk->bytes, std::string(12, 'A'));
        // The payload is the event without `data_base64`; the decoded bytes are handed over beside
        // it, so the content is not carried twice.
        EXPECT_EQ(json::parse(chunk->payload_json), (json{{"event", "ovra.http.chunk"}, {"request", "h1"}}));
    }
}

}  // namespace
