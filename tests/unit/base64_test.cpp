/*
 * Compares the encoder with OpenSSL's on generated byte strings of 0 to 299 bytes and decodes each
 * result back, which covers the three padding cases many times over. A second test feeds the
 * decoder malformed or ambiguous text that it must refuse, then a few short texts it must accept.
 */
#include "base/base64.hpp"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <string>

namespace {

// The factor 167 is odd, so the values repeat only after 256 steps and longer inputs contain each
// byte value. The first bytes are 13, 180 and 91 (347 - 256).
std::string bytes_of_length(std::size_t length) {
    std::string bytes(length, '\0');
    for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 167 + 13) % 256);
    return bytes;
}

std::string openssl_encode(const std::string& bytes) {
    // Four characters for each started group of three bytes, plus one for the NUL that
    // EVP_EncodeBlock writes. Four bytes need 2 * 4 + 1 = 9; the call returns 8, and the resize
    // drops the NUL.
    std::string out((bytes.size() + 2) / 3 * 4 + 1, '\0');
    int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                  reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
    out.resize(static_cast<std::size_t>(written));
    return out;
}

TEST(Base64, EncodesLikeOpenSslAndDecodesBackAtEveryLength) {
    for (std::size_t length = 0; length < 300; ++length) {
        const std::string bytes = bytes_of_length(length);
        const std::string text = base64::encode(bytes);
        ASSERT_EQ(text, openssl_encode(bytes)) << length;
        ASSERT_EQ(base64::decode(text), bytes) << length;
    }
}

// "QR==" and "QUJ=" have valid length and padding but leave non-zero bits unused: R is 010001, and
// only its top two bits belong to the byte. Accepting them would give "A" a second spelling
// besides "QQ==".
TEST(Base64, RefusesEveryTextWithoutExactlyOneDecoding) {
    for (const char* text : {"Q", "QQ=", "QUJDR", "QQ==QUJD", "QU=D", "====", "QQ=A", "QUJD\n", "QUJ D", "QR==", "QUJ=",
                             "QUJ\xC3", "-_Q="}) {
        EXPECT_FALSE(base64::decode(text)) << text;
    }
    EXPECT_EQ(base64::decode(""), "");
    EXPECT_EQ(base64::decode("QUI="), "AB");
    EXPECT_EQ(base64::decode("QQ=="), "A");
    // "+" is 62 and "/" is 63, so the four groups 111110 111111 111110 111111 regroup into the
    // bytes fb, ff and bf.
    EXPECT_EQ(base64::decode("+/+/"), std::string("\xfb\xff\xbf"));
}

}  // namespace
