/*
 * Turns the text of an update feed into a failure message, an offered build, or neither when
 * nothing newer exists, and shapes the check's JSON reply from that offer. The version is compared
 * before the platforms are looked at, so a feed at the current version counts as up to date even
 * when it lists no build for this computer.
 */
#include "setup/updater/feed.hpp"

#include <cstdlib>

#include "setup/updater/version.hpp"

#ifndef OVRA_UPDATE_SERVER
#error "OVRA_UPDATE_SERVER must name the download server (set by the build)"
#endif

namespace updater {
namespace {

bool blank(std::string_view text) {
    for (char c : text) {
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') return false;
    }
    return true;
}

}  // namespace

std::string feed_url() {
    const char* configured = std::getenv("OVRA_UPDATE_URL");
    if (configured && !blank(configured)) return configured;
    return std::string(OVRA_UPDATE_SERVER) + std::string(FEED_PATH);
}

FeedReading read_feed(std::string_view body, std::string_view current) {
    auto failed = [](const char* message) { return FeedReading{message, std::nullopt}; };
    // With exceptions switched off, malformed JSON comes back as a discarded value, which can be
    // turned into a message.
    json feed = json::parse(body, nullptr, false);
    if (feed.is_discarded()) return failed("The update feed was not valid JSON.");
    // The subscript of a mutable object inserts a null for an absent key, so `contains` has to be
    // asked first.
    const json* version = feed.is_object() && feed.contains("version") ? &feed["version"] : nullptr;
    if (!version || !version->is_string()) return failed("The update feed has no version.");
    if (!newer(version->get_ref<const std::string&>(), current)) return {};
    const json* platforms = feed.contains("platforms") ? &feed["platforms"] : nullptr;
    const json* platform = platforms && platforms->is_object() && platforms->contains(PLATFORM)
                               ? &(*platforms)[std::string(PLATFORM)]
                               : nullptr;
    if (!platform) return failed("The update feed has no build for this computer.");
    // Yields null for an absent or non-string member, and for a platform entry that is not an
    // object; such an entry ends in the download URL message.
    auto member = [platform](const char* key) -> const std::string* {
        if (!platform->is_object()) return nullptr;
        auto found = platform->find(key);
        return found != platform->end() && found->is_string() ? &found->get_ref<const std::string&>() : nullptr;
    };
    const std::string* url = member("url");
    if (!url) return failed("The update feed has no download URL.");
    const std::string* signature = member("signature");
    if (!signature) return failed("The update feed has no signature.");
    return FeedReading{std::nullopt, PendingUpdate{version->get<std::string>(), *url, *signature}};
}

json check_reply(const std::optional<PendingUpdate>& offer, std::string_view current) {
    json reply{{"available", offer.has_value()}, {"current", current}};
    if (offer) reply["version"] = offer->version;
    return reply;
}

}  // namespace updater
