#include "shell/capture_permission.hpp"

namespace capture_permission {

bool allowed_for(std::string_view page_uri) {
    constexpr std::string_view app_origin = "ovra://localhost";
    if (!page_uri.starts_with(app_origin)) return false;
    std::string_view rest = page_uri.substr(app_origin.size());
    // The origin must end right after the host: a path, a query, a fragment or nothing.
    // "ovra://localhost.example", "ovra://localhost:8080" and "ovra://localhost@x" differ.
    return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace capture_permission
