#pragma once
// The one hand-off from any thread to the GTK main thread: work is queued and drained by
// a single idle source on the default main context, in order.
#include <functional>

namespace shell {

// Queues `work` to run on the GTK main thread. Callable from any thread; `work` must not
// throw (an escaping exception is reported and dropped at the GLib boundary).
void on_main_thread(std::function<void()> work);

// True when called on the thread that owns the default main context.
bool is_main_thread();

}  // namespace shell
