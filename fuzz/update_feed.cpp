// An update feed as the download server (or whoever answers in its place) sends it: read
// against this build's version. A feed either fails with a message or offers a newer
// build with all it needs to download and verify it, never both and never a build that
// is not newer.
#include "setup/updater/feed.hpp"
#include "setup/updater/version.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view body(reinterpret_cast<const char*>(data), size);
    auto reading = updater::read_feed(body, updater::CURRENT_VERSION);
    if (reading.failure && reading.offer) std::abort();
    if (reading.failure && reading.failure->empty()) std::abort();
    if (reading.offer) {
        const auto& offer = *reading.offer;
        if (!updater::newer(offer.version, updater::CURRENT_VERSION)) std::abort();
        if (offer.url.empty() || offer.signature.empty()) std::abort();
    }
    (void)updater::check_reply(reading.offer, updater::CURRENT_VERSION);
    return 0;
}
