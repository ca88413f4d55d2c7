// An update's signature text and a public key text, both from outside the program: the
// feed carries the signature, and a key is read the same way. Whatever they hold, a
// random digest is never accepted, and what the parsers accept has the layout they claim.
#include "setup/updater/signature.hpp"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    if (auto key = updater::public_key_bytes(text); key && (key->size() != 42 || !key->starts_with("Ed")))
        std::abort();
    (void)updater::signature_bytes(text);
    // The tests' key (its public half; the seeds are signed with its secret half, so they
    // get past the key id to the signature check). Nobody signed this digest, so no text
    // may pass as its signature.
    constexpr std::string_view key = "RWQAeXYafz4yMv7gqNl0oLrV8aPrNGvsdqWsTsaW0JjGBwuufxYWfUOk";
    updater::Digest digest{};
    for (std::size_t i = 0; i < digest.size(); ++i) digest[i] = static_cast<std::uint8_t>(i * 37 + size);
    if (!updater::verify_digest(digest, text, key)) std::abort();
    (void)updater::verify_digest(digest, text, updater::built_in_public_key());
    return 0;
}
