#pragma once
// The update feed: where it is, what its JSON says, and the check that remembers a newer
// build as the pending update. Nothing is downloaded or verified by the check.
#include <optional>
#include <string>
#include <string_view>

#include "base/json.hpp"
#include "setup/updater/state.hpp"

namespace updater {

// The feed's path on the download server; the server is a build setting.
inline constexpr std::string_view FEED_PATH = "/desktop/stable/linux-x86_64/latest.json";
// This build's key under "platforms".
inline constexpr std::string_view PLATFORM = "linux-x86_64";
// The feed is a small document; anything bigger is not a feed.
inline constexpr std::size_t FEED_CAP = 1024 * 1024;

// OVRA_UPDATE_URL when it is set and not blank (used as it is), else the built-in feed.
std::string feed_url();

// What a feed body means for a build of version `current`.
struct FeedReading {
    std::optional<std::string> failure;  // the message when the feed cannot be used
    std::optional<PendingUpdate> offer;  // a newer build; absent without failure: nothing newer
};
FeedReading read_feed(std::string_view body, std::string_view current);

// The reply of the check for an outcome: {"available", "current"[, "version"]}.
json check_reply(const std::optional<PendingUpdate>& offer, std::string_view current);

}  // namespace updater
