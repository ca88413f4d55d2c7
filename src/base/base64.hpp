#pragma once
// Standard Base64 (the "+" and "/" alphabet) with padding, read strictly: every text
// has exactly one decoding or none, which matters wherever the bytes are compared or
// verified afterwards.
#include <optional>
#include <string>
#include <string_view>

namespace base64 {

// A length that is a multiple of four, padding only at the end, and no stray bits in the
// last character; anything else answers nothing.
std::optional<std::string> decode(std::string_view text);

// The one text `decode` reads back as `bytes`.
std::string encode(std::string_view bytes);

}  // namespace base64
