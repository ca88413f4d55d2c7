#pragma once
// Standard Base64 (the "+" and "/" alphabet) with padding, read strictly: every text
// has exactly one decoding or none, which matters wherever the bytes are compared or
// verified afterwards.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace base64 {

// A length that is a multiple of four, padding only at the end, and no stray bits in the
// last character; anything else answers nothing.
std::optional<std::string> decode(std::string_view text);

// The one text `decode` reads back as `bytes`.
std::string encode(std::string_view bytes);
// The same text appended to `out`, for lines built around a large value.
void append(std::string& out, std::string_view bytes);
constexpr std::size_t encoded_size(std::size_t bytes) { return 4 * ((bytes + 2) / 3); }

}  // namespace base64
