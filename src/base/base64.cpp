#include "base/base64.hpp"

#include <array>
#include <cstdint>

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

std::string encode(std::string_view bytes) {
    std::string out((bytes.size() + 2) / 3 * 4, '=');
    const auto* read = reinterpret_cast<const unsigned char*>(bytes.data());
    char* write = out.data();
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3, write += 4) {
        const std::uint32_t group = std::uint32_t{read[i]} << 16 | std::uint32_t{read[i + 1]} << 8 | read[i + 2];
        write[0] = alphabet[group >> 18];
        write[1] = alphabet[group >> 12 & 63];
        write[2] = alphabet[group >> 6 & 63];
        write[3] = alphabet[group & 63];
    }
    if (const std::size_t left = bytes.size() - i; left > 0) {
        std::uint32_t group = std::uint32_t{read[i]} << 16;
        if (left == 2) group |= std::uint32_t{read[i + 1]} << 8;
        write[0] = alphabet[group >> 18];
        write[1] = alphabet[group >> 12 & 63];
        if (left == 2) write[2] = alphabet[group >> 6 & 63];
    }
    return out;
}

}  // namespace base64
