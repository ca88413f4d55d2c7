#pragma once
// Versions of the desktop program as the update feed writes them: three decimal numbers
// separated by dots, compared as numbers.
#include <compare>
#include <cstdint>
#include <optional>
#include <string_view>

namespace updater {

// The version of this build.
inline constexpr std::string_view CURRENT_VERSION = "0.1.0";

struct Version {
    std::uint64_t major = 0, minor = 0, patch = 0;
    auto operator<=>(const Version&) const = default;
};

// Leading and trailing whitespace is ignored; then exactly three non-empty runs of ASCII
// digits, each optionally preceded by one "+", each fitting in 64 bits.
std::optional<Version> parse_version(std::string_view text);

// True only when both parse and `candidate` is greater than `current`.
bool newer(std::string_view candidate, std::string_view current);

}  // namespace updater
