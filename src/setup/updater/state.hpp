#pragma once
// The update found by the last check and not yet installed, shared by the update
// commands. The lock is held only to copy in or out, never across a network request.
#include <mutex>
#include <optional>
#include <string>

namespace updater {

struct PendingUpdate {
    std::string version;    // as the feed wrote it
    std::string url;        // where the AppImage is downloaded from
    std::string signature;  // the feed's signature string
    bool operator==(const PendingUpdate&) const = default;
};

class UpdaterState {
public:
    std::optional<PendingUpdate> pending() const {
        std::lock_guard lock(mutex_);
        return pending_;
    }
    void store(PendingUpdate update) {
        std::lock_guard lock(mutex_);
        pending_ = std::move(update);
    }
    void clear() {
        std::lock_guard lock(mutex_);
        pending_.reset();
    }

private:
    mutable std::mutex mutex_;
    std::optional<PendingUpdate> pending_;
};

}  // namespace updater
