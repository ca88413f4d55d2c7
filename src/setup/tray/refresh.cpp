/*
 * Rebuilds the tray's model after a short delay and puts it on the icon, and carries out an answer
 * clicked in the tray. `request_refresh` lets one task wait at a time; after the delay the task
 * takes a number, asks the agent and delivers its model only if no later task has taken a number
 * since. `apply` compares that model with the last one shown, and `answer` ends by asking for
 * another refresh.
 */
#include "setup/tray/refresh.hpp"

#include <mutex>
#include <optional>

#include "host/host.hpp"
#include "base/runtime.hpp"

namespace tray {

std::atomic<bool> REFRESHING{false};
std::atomic<std::uint64_t> SEQ{0};

namespace {

std::mutex LAST_MUTEX;
// The last model the icon took, guarded by `LAST_MUTEX`; empty until a menu has been set once, so
// the first model is not skipped.
std::optional<TrayModel> LAST;

asio::awaitable<void> refresh_soon(std::shared_ptr<const Refresher> refresher) {
    asio::steady_timer timer(co_await asio::this_coro::executor, refresher->delay);
    co_await timer.async_wait(asio::use_awaitable);
    // Cleared before the agent is asked, so a change that arrives during the call starts a new
    // task instead of being lost.
    REFRESHING = false;
    const std::uint64_t mine = SEQ.fetch_add(1) + 1;
    auto client = refresher->client();
    if (!client) co_return;
    std::optional<json> status;
    if (client->is_connected()) {
        json reply = co_await client->call("status", json::object(), STATUS_TIMEOUT);
        const auto ok = reply.is_object() ? reply.find("ok") : reply.end();
        const bool refused = reply.is_object() && ok != reply.end() && ok->is_boolean() && !ok->get<bool>();
        // Only an explicit "ok" of false discards the reply. The model then gets no status and
        // reads "Not connected to the agent".
        if (!refused) status = std::move(reply);
    }
    std::vector<json> approvals = client->approvals();
    std::optional<json> first;
    if (!approvals.empty()) first = approvals.front();
    TrayModel model = tray_model(status, first, approvals.size());
    // The call may take up to 30 seconds. If another task passed its delay meanwhile, say number 5
    // while this one is 4, this older model is dropped.
    if (!is_newest(mine)) co_return;
    refresher->deliver(std::move(model), mine);
}

}  // namespace

bool is_newest(std::uint64_t mine) { return SEQ.load() == mine; }

void apply(Icon& icon, const TrayModel& model) {
    {
        std::lock_guard lock(LAST_MUTEX);
        if (LAST == model) return;
    }
    if (!icon.set_menu(menu_of(model))) return;  // the next refresh tries again
    icon.set_tooltip(model.tooltip);
    // Recorded only after the menu was accepted; recording it earlier would make `apply` skip the
    // retry of a menu that failed.
    std::lock_guard lock(LAST_MUTEX);
    LAST = model;
}

void request_refresh(std::shared_ptr<const Refresher> refresher) {
    if (REFRESHING.exchange(true)) return;
    // Copied out first, because the next line moves `refresher` away and the order in which
    // arguments are evaluated is not fixed.
    auto executor = refresher->executor;
    spawn_detached(executor, refresh_soon(std::move(refresher)));
}

asio::awaitable<void> answer(std::shared_ptr<edge::EdgeClient> client, std::shared_ptr<Dialogs> dialogs,
                             std::string request_id, bool allow, std::shared_ptr<const Refresher> refresher) {
    json reply = co_await host::approval_answer(*client, *dialogs, std::move(request_id),
                                                allow ? host::Allowed::Yes : host::Allowed::No, host::Remember::No);
    // False for a missing key, a non-boolean value or a reply that is no object; such a reply
    // brings up neither message below.
    auto flag = [&reply](const char* key, bool value) {
        if (!reply.is_object()) return false;
        auto found = reply.find(key);
        return found != reply.end() && found->is_boolean() && found->get<bool>() == value;
    };
    auto executor = co_await asio::this_coro::executor;
    if (flag("ok", false)) {
        auto error = reply.find("error");
        host::tell(executor, *dialogs, "Ovra",
                   error != reply.end() && error->is_string() ? error->get<std::string>()
                                                              : "The answer didn't reach the agent.");
    } else if (flag("stale", true)) {
        host::tell(executor, *dialogs, "Ovra", "That question was already answered elsewhere, or had expired.");
    }
    request_refresh(std::move(refresher));
}

}  // namespace tray
