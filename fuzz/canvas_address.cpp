// A canvas URL as a page may name it: parsed, then the path check the agent's files rely on.
#include "canvas/canvas_scheme.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view url(reinterpret_cast<const char*>(data), size);
    (void)canvas_scheme::webkit_content_type(url);
    auto address = canvas_scheme::parse(url);
    if (!address) return 0;
    if (address->path.empty()) std::abort();
    if (canvas_scheme::is_plain_path(address->path)) {
        // A plain path stays inside the site: relative, no empty or ".." segment.
        std::string_view path = address->path;
        if (path.front() == '/' || path.find("//") != path.npos || path.back() == '/' || path == ".." ||
            path.starts_with("../") || path.ends_with("/..") || path.find("/../") != path.npos) {
            std::abort();
        }
    }
    return 0;
}
