#include "websocket.hpp"

#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace stub_agent::websocket {

using asio::experimental::as_tuple;
constexpr auto use_tuple = as_tuple(asio::use_awaitable);

namespace {

constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Every 12 bits of input as their two output characters: a streamed body is encoded a
// few megabytes at a time, and two lookups per three bytes keep that off the profile.
struct PairTable {
    char pairs[4096][2];
    constexpr PairTable() : pairs{} {
        for (int i = 0; i < 4096; ++i) {
            pairs[i][0] = ALPHABET[i >> 6];
            pairs[i][1] = ALPHABET[i & 63];
        }
    }
};
constexpr PairTable PAIRS;

#if defined(__x86_64__)
// Twelve bytes to sixteen characters per step, for as long as sixteen bytes can be loaded:
// the four 6-bit fields of each 3-byte group are moved into the four bytes of a lane with
// one shuffle and two multiplies, then each field gets the offset of its alphabet range.
__attribute__((target("ssse3"))) std::size_t encode_wide(const unsigned char*& from, std::size_t left, char*& to) {
    const __m128i order = _mm_setr_epi8(1, 0, 2, 1, 4, 3, 5, 4, 7, 6, 8, 7, 10, 9, 11, 10);
    const __m128i offsets = _mm_setr_epi8('a' - 26, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52, '0' - 52,
                                          '0' - 52, '0' - 52, '0' - 52, '0' - 52, '+' - 62, '/' - 63, 'A', 0, 0);
    for (; left >= 16; left -= 12, from += 12, to += 16) {
        __m128i in = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)), order);
        __m128i high = _mm_mulhi_epu16(_mm_and_si128(in, _mm_set1_epi32(0x0fc0fc00)), _mm_set1_epi32(0x04000040));
        __m128i low = _mm_mullo_epi16(_mm_and_si128(in, _mm_set1_epi32(0x003f03f0)), _mm_set1_epi32(0x01000010));
        __m128i fields = _mm_or_si128(high, low);
        // 0-25 pick the last entry ('A'), 26-51 the first, 52-61 one of the digits' entries,
        // 62 and 63 their own.
        __m128i range = _mm_subs_epu8(fields, _mm_set1_epi8(51));
        range = _mm_or_si128(range, _mm_and_si128(_mm_cmpgt_epi8(_mm_set1_epi8(26), fields), _mm_set1_epi8(13)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_add_epi8(_mm_shuffle_epi8(offsets, range), fields));
    }
    return left;
}

const bool WIDE = __builtin_cpu_supports("ssse3");
#endif

}  // namespace

void base64_append(std::string& out, std::string_view bytes) {
    const std::size_t start = out.size();
    out.resize(start + base64_size(bytes.size()));
    char* to = out.data() + start;
    const auto* from = reinterpret_cast<const unsigned char*>(bytes.data());
    std::size_t left = bytes.size();
#if defined(__x86_64__)
    if (WIDE) left = encode_wide(from, left, to);
#endif
    for (; left >= 3; left -= 3, from += 3, to += 4) {
        const std::uint32_t group = std::uint32_t{from[0]} << 16 | std::uint32_t{from[1]} << 8 | from[2];
        std::memcpy(to, PAIRS.pairs[group >> 12], 2);
        std::memcpy(to + 2, PAIRS.pairs[group & 0xFFF], 2);
    }
    if (left > 0) {
        const std::uint32_t group = std::uint32_t{from[0]} << 16 | (left == 2 ? std::uint32_t{from[1]} << 8 : 0);
        to[0] = ALPHABET[group >> 18];
        to[1] = ALPHABET[group >> 12 & 63];
        to[2] = left == 2 ? ALPHABET[group >> 6 & 63] : '=';
        to[3] = '=';
    }
}

std::string base64_encode(std::string_view bytes) {
    std::string text;
    base64_append(text, bytes);
    return text;
}

std::optional<std::string> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    std::string bytes(text.size() / 4 * 3, '\0');
    int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                 reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    if (length < 0) return std::nullopt;
    std::size_t padding = 0;
    for (auto it = text.rbegin(); it != text.rend() && *it == '=' && padding < 2; ++it) ++padding;
    bytes.resize(static_cast<std::size_t>(length) - padding);
    return bytes;
}

std::string client_key() {
    unsigned char nonce[16];
    RAND_bytes(nonce, sizeof nonce);
    return base64_encode(std::string_view(reinterpret_cast<const char*>(nonce), sizeof nonce));
}

std::string accept_for(std::string_view key) {
    std::string text = std::string(key) + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return base64_encode(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

std::string encode(std::uint8_t opcode, std::string_view payload, bool masked) {
    std::string frame;
    frame.reserve(payload.size() + 14);
    frame.push_back(static_cast<char>(0x80 | opcode));
    const char mask_bit = masked ? static_cast<char>(0x80) : 0;
    if (payload.size() < 126) {
        frame.push_back(static_cast<char>(mask_bit | static_cast<char>(payload.size())));
    } else if (payload.size() <= 0xFFFF) {
        frame.push_back(static_cast<char>(mask_bit | 126));
        frame.push_back(static_cast<char>(payload.size() >> 8));
        frame.push_back(static_cast<char>(payload.size() & 0xFF));
    } else {
        frame.push_back(static_cast<char>(mask_bit | 127));
        for (int shift = 56; shift >= 0; shift -= 8) frame.push_back(static_cast<char>((payload.size() >> shift) & 0xFF));
    }
    if (!masked) {
        frame.append(payload);
        return frame;
    }
    unsigned char key[4];
    RAND_bytes(key, sizeof key);
    frame.append(reinterpret_cast<const char*>(key), sizeof key);
    std::size_t start = frame.size();
    frame.append(payload);
    for (std::size_t i = 0; i < payload.size(); ++i) frame[start + i] = static_cast<char>(frame[start + i] ^ key[i % 4]);
    return frame;
}

std::string close_payload(std::uint16_t code, std::string_view reason) {
    std::string payload;
    payload.push_back(static_cast<char>(code >> 8));
    payload.push_back(static_cast<char>(code & 0xFF));
    payload.append(reason);
    return payload;
}

namespace {

asio::awaitable<bool> fill(asio::ip::tcp::socket& socket, std::string& buffer, std::size_t wanted) {
    while (buffer.size() < wanted) {
        char bytes[65536];
        auto [error, count] = co_await socket.async_read_some(asio::buffer(bytes), use_tuple);
        if (error) co_return false;
        buffer.append(bytes, count);
    }
    co_return true;
}

}  // namespace

asio::awaitable<std::optional<Frame>> read_frame(asio::ip::tcp::socket& socket, std::string& buffer) {
    if (!co_await fill(socket, buffer, 2)) co_return std::nullopt;
    auto byte = [&](std::size_t index) { return static_cast<unsigned char>(buffer[index]); };
    Frame frame;
    frame.final = (byte(0) & 0x80) != 0;
    frame.opcode = byte(0) & 0x0F;
    const bool masked = (byte(1) & 0x80) != 0;
    std::uint64_t length = byte(1) & 0x7F;
    std::size_t offset = 2;
    if (length == 126 || length == 127) {
        std::size_t bytes = length == 126 ? 2 : 8;
        if (!co_await fill(socket, buffer, offset + bytes)) co_return std::nullopt;
        length = 0;
        for (std::size_t i = 0; i < bytes; ++i) length = (length << 8) | byte(offset + i);
        offset += bytes;
    }
    if (length > MAX_FRAME) co_return std::nullopt;
    unsigned char key[4] = {0, 0, 0, 0};
    if (masked) {
        if (!co_await fill(socket, buffer, offset + 4)) co_return std::nullopt;
        for (int i = 0; i < 4; ++i) key[i] = byte(offset + static_cast<std::size_t>(i));
        offset += 4;
    }
    if (!co_await fill(socket, buffer, offset + length)) co_return std::nullopt;
    frame.payload = buffer.substr(offset, length);
    buffer.erase(0, offset + length);
    if (masked) {
        for (std::size_t i = 0; i < frame.payload.size(); ++i) {
            frame.payload[i] = static_cast<char>(frame.payload[i] ^ key[i % 4]);
        }
    }
    co_return frame;
}

std::optional<std::string> header(std::string_view head, std::string_view lower_name) {
    std::size_t start = head.find("\r\n");
    while (start != std::string_view::npos && start + 2 < head.size()) {
        start += 2;
        std::size_t end = head.find("\r\n", start);
        std::string_view line = head.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        std::size_t colon = line.find(':');
        if (colon != std::string_view::npos) {
            std::string name(line.substr(0, colon));
            std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
            if (name == lower_name) {
                std::string_view value = line.substr(colon + 1);
                while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
                while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
                return std::string(value);
            }
        }
        start = end;
    }
    return std::nullopt;
}

}  // namespace stub_agent::websocket
