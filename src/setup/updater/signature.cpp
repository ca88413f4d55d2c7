/*
 * Checks a detached Ed25519 signature over a digest with OpenSSL. `verify_digest` decodes the key,
 * then the signature text, compares their tags and key ids, and passes what follows to `verified`.
 * The decoding helpers answer nothing on failure, whereas `verify_digest` answers nothing on
 * success.
 */
#include "setup/updater/signature.hpp"

#include <openssl/evp.h>

#include <memory>
#include <vector>

#include "base/base64.hpp"
#include "base/json.hpp"

#ifndef OVRA_UPDATE_PUBLIC_KEY
#error "OVRA_UPDATE_PUBLIC_KEY must name the update public key (set by the build)"
#endif

namespace updater {
namespace {

// Tag, key id and key make 2 + 8 + 32 = 42 bytes; with the signature in place of the key it is 2 +
// 8 + 64 = 74.
constexpr std::size_t KEY_BYTES = 42;
constexpr std::size_t SIGNATURE_BYTES = 74;
constexpr std::size_t KEY_ID_AT = 2, KEY_ID_BYTES = 8, PAYLOAD_AT = 10;

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
    while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
    return text;
}

// Lines end with LF, optionally preceded by CR; a break after the last line is allowed.
std::vector<std::string_view> lines_of(std::string_view text) {
    std::vector<std::string_view> lines;
    // "a\nb\n" gives two lines, because the text left after the last LF is empty and ends the
    // loop; one more LF would add an empty line and so change the count.
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    }
    return lines;
}

bool verified(std::span<const std::uint8_t, DIGEST_BYTES> digest, std::string_view key, std::string_view signature) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> public_key(
        EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                                    key.size()),
        &EVP_PKEY_free);
    if (!public_key) return false;
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // The digest type stays null because Ed25519 does its own hashing; the 64 digest bytes are
    // simply the message.
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, public_key.get()) != 1) return false;
    // OpenSSL can answer 0 or a negative value on failure, so only an exact 1 counts as verified.
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                            digest.data(), digest.size()) == 1;
}

}  // namespace

std::string_view built_in_public_key() { return OVRA_UPDATE_PUBLIC_KEY; }

std::optional<std::string> public_key_bytes(std::string_view key) {
    auto bytes = base64::decode(trimmed(key));
    if (!bytes || bytes->size() != KEY_BYTES || bytes->compare(0, 2, "Ed") != 0) return std::nullopt;
    return bytes;
}

std::optional<std::string> signature_bytes(std::string_view signature) {
    auto text = base64::decode(trimmed(signature));
    if (!text || !valid_utf8(*text)) return std::nullopt;
    const auto lines = lines_of(*text);
    if (lines.size() != 4 || !lines[0].starts_with("untrusted comment: ") || !lines[2].starts_with("trusted comment: "))
        return std::nullopt;
    // Length and tag are left to `verify_digest`, which reports a mismatch there with a different
    // message from undecodable text.
    return base64::decode(trimmed(lines[1]));
}

std::optional<std::string> verify_digest(std::span<const std::uint8_t, DIGEST_BYTES> digest,
                                         std::string_view signature, std::string_view key) {
    auto key_bytes = public_key_bytes(key);
    if (!key_bytes) return "Invalid update public key.";
    auto signed_bytes = signature_bytes(signature);
    if (!signed_bytes) return "Invalid update signature.";
    // The tag here is "ED", while the key's is "Ed". The size test comes first so that the offsets
    // used below, up to 10, lie inside the string.
    if (signed_bytes->size() != SIGNATURE_BYTES || signed_bytes->compare(0, 2, "ED") != 0 ||
        signed_bytes->compare(KEY_ID_AT, KEY_ID_BYTES, *key_bytes, KEY_ID_AT, KEY_ID_BYTES) != 0)
        return "Update signature does not match this app.";
    if (!verified(digest, std::string_view(*key_bytes).substr(PAYLOAD_AT),
                  std::string_view(*signed_bytes).substr(PAYLOAD_AT)))
        return "Update signature verification failed.";
    return std::nullopt;
}

}  // namespace updater
