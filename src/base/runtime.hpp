#pragma once
// The shared async runtime: one multi-threaded pool for tasks and I/O, and a separate
// pool for blocking work (process control, /proc, the agent service start), so that a
// blocking call never stalls the task threads.
#include <asio.hpp>
#include <asio/experimental/as_tuple.hpp>
#include <asio/experimental/awaitable_operators.hpp>
#include <exception>
#include <optional>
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

// Runs `work` on the blocking pool; awaiting the result resumes the coroutine on its own
// executor with `work`'s value, or rethrows what `work` threw. Not a coroutine itself, so
// a lambda written in place as `work` is an ordinary argument (GCC 12 destroys prvalue
// arguments of coroutines twice). The result type must be default-constructible.
template <typename F>
auto run_blocking(asio::thread_pool& pool, F work) {
    using R = std::invoke_result_t<F>;
    if constexpr (std::is_void_v<R>) {
        return asio::async_initiate<const asio::use_awaitable_t<>, void(std::exception_ptr)>(
            [&pool](auto handler, F work) {
                asio::post(pool, [handler = std::move(handler), work = std::move(work)]() mutable {
                    std::exception_ptr error;
                    try {
                        work();
                    } catch (...) {
                        error = std::current_exception();
                    }
                    auto executor = asio::get_associated_executor(handler);
                    asio::dispatch(executor, [handler = std::move(handler), error]() mutable { std::move(handler)(error); });
                });
            },
            asio::use_awaitable, std::move(work));
    } else {
        static_assert(std::is_default_constructible_v<R>, "run_blocking needs a default-constructible result");
        return asio::async_initiate<const asio::use_awaitable_t<>, void(std::exception_ptr, R)>(
            [&pool](auto handler, F work) {
                asio::post(pool, [handler = std::move(handler), work = std::move(work)]() mutable {
                    std::exception_ptr error;
                    R value{};
                    try {
                        value = work();
                    } catch (...) {
                        error = std::current_exception();
                    }
                    auto executor = asio::get_associated_executor(handler);
                    asio::dispatch(executor, [handler = std::move(handler), error, value = std::move(value)]() mutable {
                        std::move(handler)(error, std::move(value));
                    });
                });
            },
            asio::use_awaitable, std::move(work));
    }
}

// Starts a detached task that must never let an exception out; a throw is reported on
// standard error and swallowed, since nothing above a detached task could handle it.
void spawn_detached(asio::any_io_executor executor, asio::awaitable<void> task);
