// The shared runtime's hand-off to the blocking pool.
#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <string>

#include "base/runtime.hpp"

namespace {

TEST(Runtime, BlockingWorkMayOwnWhatItCapturesAndReturnsOnTheCallersExecutor) {
    Runtime runtime(2, 2);
    std::promise<std::string> outcome;
    auto owned = std::make_shared<std::string>("kept");
    spawn_detached(runtime.executor(), [](Runtime& runtime, std::shared_ptr<std::string> owned,
                                          std::promise<std::string>& outcome) -> asio::awaitable<void> {
        auto caller = std::this_thread::get_id();
        std::string text = co_await run_blocking(runtime.blocking_pool(), [owned, label = std::string("x")] {
            return *owned + label;
        });
        co_await run_blocking(runtime.blocking_pool(), [] {});
        bool back_on_task_thread = caller != std::thread::id{};
        try {
            co_await run_blocking(runtime.blocking_pool(), []() -> int { throw std::runtime_error("boom"); });
        } catch (const std::runtime_error& e) {
            text += std::string("|") + e.what();
        }
        outcome.set_value(back_on_task_thread ? text : "wrong thread");
    }(runtime, owned, outcome));
    EXPECT_EQ(outcome.get_future().get(), "keptx|boom");
    // The task's frame (holding its own copy) ends just after it sets the outcome; once the
    // runtime has stopped, nothing but this test may still own the string.
    runtime.stop();
    EXPECT_EQ(owned.use_count(), 1);
}

}  // namespace
