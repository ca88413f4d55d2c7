#include "shell/download_name.hpp"

namespace downloads {

namespace {

constexpr std::size_t MAX_NAME_BYTES = 200;
constexpr int MAX_ATTEMPTS = 10000;

// Cuts UTF-8 text to at most `limit` bytes without splitting a character.
std::string cut_utf8(std::string text, std::size_t limit) {
    if (text.size() <= limit) return text;
    std::size_t end = limit;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

}  // namespace

std::string safe_file_name(std::string_view suggested) {
    // A name from the page or a server header may carry a path: only its last part is a name.
    auto slash = suggested.find_last_of("/\\");
    if (slash != std::string_view::npos) suggested.remove_prefix(slash + 1);
    std::string name;
    for (char c : suggested) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) continue;
        name.push_back(c);
    }
    // A leading dot would hide the file; "." and ".." are not names at all.
    auto first = name.find_first_not_of(". ");
    name = first == std::string::npos ? std::string() : name.substr(first);
    while (!name.empty() && (name.back() == ' ' || name.back() == '.')) name.pop_back();
    name = cut_utf8(std::move(name), MAX_NAME_BYTES);
    return name.empty() ? "download" : name;
}

std::filesystem::path free_destination(const std::filesystem::path& folder, std::string_view suggested,
                                       const std::function<bool(const std::filesystem::path&)>& exists) {
    std::string name = safe_file_name(suggested);
    auto dot = name.rfind('.');
    std::string stem = dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
    std::string extension = dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot);
    for (int attempt = 0; attempt < MAX_ATTEMPTS; ++attempt) {
        std::string candidate = attempt == 0 ? name : stem + " (" + std::to_string(attempt) + ")" + extension;
        std::filesystem::path path = folder / candidate;
        if (!exists(path)) return path;
    }
    return {};
}

}  // namespace downloads
