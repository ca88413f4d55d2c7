/*
 * Reads dotted version text into three 64-bit numbers, where one bad part makes the whole text
 * unreadable, and a comparison with unreadable text comes out false.
 */
#include "setup/updater/version.hpp"

#include <array>

namespace updater {
namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::optional<std::uint64_t> number(std::string_view part) {
    if (!part.empty() && part.front() == '+') part.remove_prefix(1);
    if (part.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : part) {
        if (c < '0' || c > '9') return std::nullopt;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, as unsigned overflow would wrap silently: at
        // 1844674407370955161 a next digit of 5 still fits and 6 is refused.
        if (value > (UINT64_MAX - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

std::optional<Version> parse_version(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    std::array<std::uint64_t, 3> parts{};
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::size_t dot = text.find('.');
        const bool last = i + 1 == parts.size();
        if (last != (dot == std::string_view::npos)) return std::nullopt;
        auto value = number(text.substr(0, dot));
        if (!value) return std::nullopt;
        parts[i] = *value;
        text = last ? std::string_view{} : text.substr(dot + 1);
    }
    return Version{parts[0], parts[1], parts[2]};
}

bool newer(std::string_view candidate, std::string_view current) {
    auto offered = parse_version(candidate);
    auto running = parse_version(current);
    // Numbers decide, not text, so 0.10.0 is newer than 0.9.0; equal versions give false.
    return offered && running && *offered > *running;
}

}  // namespace updater
