/*
 * Closures from other threads pass through a mutex-guarded deque to `drain`; the flag, guarded by
 * the same mutex, keeps at most one drain pending or running.
 */
#include "shell/main_thread.hpp"

#include <glib.h>

#include <cstdio>
#include <deque>
#include <mutex>

namespace shell {
namespace {

std::mutex queue_mutex;
std::deque<std::function<void()>> queue;
bool drain_scheduled = false;

gboolean drain(gpointer) {
    for (;;) {
        std::function<void()> work;
        {
            std::lock_guard lock(queue_mutex);
            if (queue.empty()) {
                // Cleared under the lock that saw the queue empty, so a later push schedules a new
                // drain and none is stranded.
                drain_scheduled = false;
                return G_SOURCE_REMOVE;
            }
            work = std::move(queue.front());
            queue.pop_front();
        }
        try {
            // Runs unlocked, so work may call `on_main_thread` itself; this loop then picks up the
            // addition.
            work();
        } catch (const std::exception& e) {
            std::fprintf(stderr, "ovra-desktop: main-thread work failed: %s\n", e.what());
        } catch (...) {
            std::fprintf(stderr, "ovra-desktop: main-thread work failed\n");
        }
    }
}

}  // namespace

void on_main_thread(std::function<void()> work) {
    bool schedule = false;
    {
        std::lock_guard lock(queue_mutex);
        queue.push_back(std::move(work));
        if (!drain_scheduled) {
            drain_scheduled = true;
            schedule = true;
        }
    }
    if (schedule) g_idle_add_full(G_PRIORITY_DEFAULT, drain, nullptr, nullptr);
}

// Ownership holds only while a thread has the context acquired, as a running main loop does.
bool is_main_thread() { return g_main_context_is_owner(g_main_context_default()); }

}  // namespace shell
