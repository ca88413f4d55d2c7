#pragma once
// The shared async runtime: one multi-threaded pool for tasks and I/O, and a separate
// pool for blocking work (process control, /proc, the agent service start), so that a
// blocking call never stalls the task threads.
#include <asio.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <exception>
#include <thread>
#include <type_traits>
#include <vector>

class Runtime {
public:
    explicit Runtime(unsigned task_threads = 0, unsigned blocking_threads = 4);
    ~Runtime();
    Runtime(const Runtime&) = delete;
    Runtime& operator=(const Runtime&) = delete;

    asio::any_io_executor executor() { return io_.get_executor(); }
    asio::io_context& io() { return io_; }
    asio::thread_pool& blocking_pool() { return blocking_; }

    // Ends every task and joins the threads; safe to call more than once.
    void stop();

private:
    asio::io_context io_;
    asio::executor_work_guard<asio::io_context::executor_type> work_;
    asio::thread_pool blocking_;
    std::vector<std::thread> threads_;
};

// Runs `work` on the blocking pool and resumes the awaiting coroutine with its result
// (or its exception) on the coroutine's own executor.
template <typename F>
auto run_blocking(asio::thread_pool& pool, F work) -> asio::awaitable<std::invoke_result_t<F>> {
    using R = std::invoke_result_t<F>;
    co_return co_await asio::co_spawn(
        pool.get_executor(),
        [work = std::move(work)]() mutable -> asio::awaitable<R> { co_return work(); },
        asio::use_awaitable);
}

// Starts a detached task that must never let an exception out; a throw is reported on
// standard error and swallowed, since nothing above a detached task could handle it.
void spawn_detached(asio::any_io_executor executor, asio::awaitable<void> task);
