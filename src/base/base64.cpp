#include "base/base64.hpp"

#include <array>
#include <cstdint>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace base64 {

namespace {

constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Each character's six bits, or 0xFF for one outside the alphabet ("=" included).
constexpr std::array<std::uint8_t, 256> values = [] {
    std::array<std::uint8_t, 256> table{};
    table.fill(0xFF);
    for (std::size_t i = 0; i < alphabet.size(); ++i) table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::uint8_t>(i);
    return table;
}();

std::uint32_t value_of(char c) { return values[static_cast<unsigned char>(c)]; }

// Every 12 bits of input as their two output characters: a streamed body is encoded a
// few megabytes at a time, and two lookups per three bytes keep that off the profile.
struct PairTable {
    char pairs[4096][2];
    constexpr PairTable() : pairs{} {
        for (int i = 0; i < 4096; ++i) {
            pairs[i][0] = alphabet[static_cast<std::size_t>(i >> 6)];
            pairs[i][1] = alphabet[static_cast<std::size_t>(i & 63)];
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

// Bodies are decoded here chunk after chunk, so the groups are read with a table and
// written in place rather than appended a byte at a time.
std::optional<std::string> decode(std::string_view text) {
    if (text.size() % 4 != 0) return std::nullopt;
    if (text.empty()) return std::string();
    const std::size_t padding = text.back() != '=' ? 0 : text[text.size() - 2] == '=' ? 2 : 1;
    std::string out(text.size() / 4 * 3 - padding, '\0');
    auto* write = reinterpret_cast<unsigned char*>(out.data());
    const std::size_t whole = text.size() - 4;  // the last group is read on its own
    for (std::size_t i = 0; i < whole; i += 4) {
        const std::uint32_t a = value_of(text[i]), b = value_of(text[i + 1]), c = value_of(text[i + 2]),
                            d = value_of(text[i + 3]);
        if ((a | b | c | d) > 63) return std::nullopt;
        const std::uint32_t group = a << 18 | b << 12 | c << 6 | d;
        write[0] = static_cast<unsigned char>(group >> 16);
        write[1] = static_cast<unsigned char>(group >> 8);
        write[2] = static_cast<unsigned char>(group);
        write += 3;
    }
    std::uint32_t group = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const std::uint32_t v = k >= 4 - padding ? 0 : value_of(text[whole + k]);
        if (v > 63) return std::nullopt;
        group = group << 6 | v;
    }
    if (padding == 2 && (group & 0xFFFF) != 0) return std::nullopt;
    if (padding == 1 && (group & 0xFF) != 0) return std::nullopt;
    write[0] = static_cast<unsigned char>(group >> 16);
    if (padding < 2) write[1] = static_cast<unsigned char>(group >> 8);
    if (padding < 1) write[2] = static_cast<unsigned char>(group);
    return out;
}

void append(std::string& out, std::string_view bytes) {
    const std::size_t start = out.size();
    out.resize(start + encoded_size(bytes.size()));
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
        to[0] = alphabet[group >> 18];
        to[1] = alphabet[group >> 12 & 63];
        to[2] = left == 2 ? alphabet[group >> 6 & 63] : '=';
        to[3] = '=';
    }
}

std::string encode(std::string_view bytes) {
    std::string text;
    append(text, bytes);
    return text;
}

}  // namespace base64
