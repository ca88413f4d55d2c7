#pragma once
// Keeping the tray icon current: a change (a connection change, an approval, a status
// event) asks for a refresh; requests that arrive while one waits its short delay are
// absorbed by it, so a burst of events costs one "status" call and at most one new
// menu. Also the answer to a question clicked in the tray. No GTK here: the icon is
// reached through `Icon`, on the main thread.
#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/dialogs.hpp"
#include "app/edge.hpp"
#include "setup/tray/model.hpp"

namespace tray {

// A refresh task has started and not yet passed its delay.
extern std::atomic<bool> REFRESHING;
// Refresh tasks that passed their delay; only the newest may touch the icon.
extern std::atomic<std::uint64_t> SEQ;

inline constexpr std::chrono::milliseconds REFRESH_DELAY{300};
inline constexpr std::chrono::seconds STATUS_TIMEOUT{30};

// The tray icon as the refresh sees it. Main thread only.
class Icon {
public:
    virtual ~Icon() = default;
    // False when the menu could not be built or set.
    virtual bool set_menu(const std::vector<MenuEntry>& entries) = 0;
    virtual void set_tooltip(const std::string& tooltip) = 0;
};

// Shows `model` unless it is what the icon shows already. Main thread only.
void apply(Icon& icon, const TrayModel& model);

// What a refresh needs of the program.
struct Refresher {
    asio::any_io_executor executor;
    std::function<std::shared_ptr<edge::EdgeClient>()> client;
    // Called with the model and the task's number; must carry the work to the main
    // thread, where `is_newest` tells whether to apply it.
    std::function<void(TrayModel, std::uint64_t)> deliver;
    std::chrono::milliseconds delay = REFRESH_DELAY;
};

// Whether the refresh numbered `mine` is still the newest.
bool is_newest(std::uint64_t mine);

// Starts a refresh unless one is waiting already (any thread).
void request_refresh(std::shared_ptr<const Refresher> refresher);

// Answers an approval clicked in the tray: allowing asks the native question first.
// Tells the person when the answer did not go through, then asks for a refresh.
// `client` and `dialogs` must outlive the task.
asio::awaitable<void> answer(std::shared_ptr<edge::EdgeClient> client, std::shared_ptr<Dialogs> dialogs,
                             std::string request_id, bool allow, std::shared_ptr<const Refresher> refresher);

}  // namespace tray
