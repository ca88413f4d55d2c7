// A request path for the front end carried in the executable: looked up in the real table.
#include "shell/assets.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view path(reinterpret_cast<const char*>(data), size);
    const assets::Entry* entry = assets::resolve(assets::TABLE, path);
    // The table always holds the page every unknown path falls back to.
    if (!entry) std::abort();
    if (assets::find(assets::TABLE, entry->key) != entry) std::abort();
    (void)assets::mime_type(entry->key);
    return 0;
}
