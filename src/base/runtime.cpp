/*
 * Runs coroutines on a group of threads sharing one io_context, which a work guard keeps running
 * while idle; stop() ends that loop, joins its threads and then winds down the blocking pool.
 */
#include "base/runtime.hpp"

#include <cstdio>

Runtime::Runtime(unsigned task_threads, unsigned blocking_threads)
    : work_(asio::make_work_guard(io_)), blocking_(blocking_threads == 0 ? 1 : blocking_threads) {
    if (task_threads == 0) {
        // hardware_concurrency() may answer 0, which becomes 2 here; 4 stays 4 and 16 is cut to 8.
        task_threads = std::max(2u, std::min(8u, std::thread::hardware_concurrency()));
    }
    threads_.reserve(task_threads);
    for (unsigned i = 0; i < task_threads; ++i) {
        threads_.emplace_back([this] { io_.run(); });
    }
}

Runtime::~Runtime() { stop(); }

void Runtime::stop() {
    work_.reset();
    io_.stop();
    for (auto& thread : threads_) {
        if (thread.joinable()) thread.join();
    }
    // An empty list leaves a second stop(), such as the destructor's, no thread to join.
    threads_.clear();
    blocking_.stop();
    blocking_.join();
}

void spawn_detached(asio::any_io_executor executor, asio::awaitable<void> task) {
    asio::co_spawn(executor, std::move(task), [](std::exception_ptr error) {
        if (!error) return;
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "ovra-desktop: a background task failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "ovra-desktop: a background task failed\n");
        }
    });
}
