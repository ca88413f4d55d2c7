// Command bodies: a large one is parsed away from the main thread, so the window never
// waits for it, and the commands still reach their handlers in the order they came.
#include "base/runtime.hpp"
#include "shell/body_reader.hpp"
#include "shell/main_thread.hpp"

#include <gtest/gtest.h>
#include <glib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Where one body was parsed.
struct Parsed {
    std::size_t size;
    bool on_main_thread;
};

class CommandBodies : public ::testing::Test {
protected:
    // The test's own thread plays the GTK main thread: it owns the default main context,
    // where the reader hands parsed bodies back.
    void SetUp() override { ASSERT_TRUE(g_main_context_acquire(g_main_context_default())); }
    void TearDown() override {
        runtime.stop();
        g_main_context_release(g_main_context_default());
    }

    // Runs the main context until `count` commands have been dispatched, or ten seconds pass.
    bool dispatched(std::size_t count) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (order.size() < count && std::chrono::steady_clock::now() < deadline) {
            g_main_context_iteration(nullptr, FALSE);
        }
        return order.size() == count;
    }

    std::vector<Parsed> parsed() {
        std::lock_guard lock(mutex);
        return parsed_;
    }

    Runtime runtime{2};
    std::mutex mutex;
    std::vector<Parsed> parsed_;
    std::vector<int> order;  // the commands' "n" as they were dispatched (main thread only)
    shell::BodyReader reader{runtime.executor(), [this](std::string_view body) {
                                 {
                                     std::lock_guard lock(mutex);
                                     parsed_.push_back({body.size(), shell::is_main_thread()});
                                 }
                                 return parse_json(body);
                             }};

    void send(std::string body) {
        reader.read(std::move(body), [this](json args) {
            EXPECT_TRUE(shell::is_main_thread()) << "commands are dispatched on the main thread";
            order.push_back(args.value("n", -1));
        });
    }
};

std::string command(int n, std::size_t padding = 0) {
    return dump_compact({{"n", n}, {"body", std::string(padding, 'A')}});
}

TEST_F(CommandBodies, ALargeBodyIsParsedOffTheMainThreadAndOrderIsKept) {
    const std::string large = command(2, 1024 * 1024);
    ASSERT_GE(large.size(), shell::BodyReader::runtime_body_size);

    send(command(1));
    EXPECT_EQ(order, std::vector<int>{1}) << "a small body with none before it is dispatched at once";
    send(large);
    send(command(3));
    send(command(4));
    EXPECT_EQ(order, std::vector<int>{1}) << "nothing overtakes the large body";
    ASSERT_TRUE(dispatched(4));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4}));

    const auto where = parsed();
    ASSERT_EQ(where.size(), 4u);
    EXPECT_TRUE(where[0].on_main_thread);
    EXPECT_EQ(where[1].size, large.size());
    EXPECT_FALSE(where[1].on_main_thread) << "the large body stalled the window";

    // With nothing on its way any more, a small body is dispatched at once again.
    send(command(5));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3, 4, 5}));
}

}  // namespace
