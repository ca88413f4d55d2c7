#pragma once
// The update signature: a signature file in the minisign layout (four lines, the second
// holding "ED", an 8-byte key id and a 64-byte Ed25519 signature), Base64-encoded once
// more for the feed. The signed message is the 64-byte SHA-512 digest of the AppImage.
// The public key is 42 bytes in Base64: "Ed", the same key id, the 32-byte key.
//
// Plain functions over bytes, so they can be driven with arbitrary input.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace updater {

inline constexpr std::size_t DIGEST_BYTES = 64;
using Digest = std::array<std::uint8_t, DIGEST_BYTES>;

// The public key built into this program (Base64 text).
std::string_view built_in_public_key();

// The 42 key bytes from the key text (trimmed, Base64, starting "Ed"); nothing otherwise.
std::optional<std::string> public_key_bytes(std::string_view key);

// The decoded second line of the signature text: the feed's string is trimmed and
// decoded, must be UTF-8 of exactly four lines (LF or CRLF endings, one final line break
// allowed) with line 1 beginning "untrusted comment: " and line 3 "trusted comment: ",
// and line 2, trimmed, must be Base64. Nothing when any of that fails.
std::optional<std::string> signature_bytes(std::string_view signature);

// Nothing when `signature` is a valid signature of `digest` under `key`; otherwise the
// message for the person.
std::optional<std::string> verify_digest(std::span<const std::uint8_t, DIGEST_BYTES> digest,
                                         std::string_view signature, std::string_view key);

}  // namespace updater
