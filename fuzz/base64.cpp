// The strict Base64 reader, which the canvas's file replies and the update signatures go
// through: a text it accepts must be the one standard encoding of what it decoded to, so
// that two different texts never verify or compare as the same bytes. OpenSSL's encoder
// is the independent judge of "the one encoding".
#include "base/base64.hpp"

#include <openssl/evp.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto decoded = base64::decode(text);
    if (!decoded) return 0;
    std::string encoded(4 * ((decoded->size() + 2) / 3) + 1, '\0');
    int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                 reinterpret_cast<const unsigned char*>(decoded->data()),
                                 static_cast<int>(decoded->size()));
    encoded.resize(static_cast<std::size_t>(length));
    if (encoded != text) std::abort();
    // And our own encoder, which the shell uses, writes that same text.
    if (base64::encode(*decoded) != encoded) std::abort();
    return 0;
}
