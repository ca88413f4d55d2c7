/*
 * Finds the embedded file for a request path and prepares what is served with it. A path is
 * decoded and tried under several keys, each looked up by two seeded hashes, and the entry found
 * can then be inflated and given its MIME type and, for a page, its script policy. The functions
 * keep no state: they read a constant table, and the entries they return point into it.
 */
#include "shell/assets.hpp"

#include <brotli/decode.h>

#include <array>

namespace assets {

// Seed 0 gives plain FNV-1a; other seeds change the starting value. Multiplication wraps at 32
// bits by design, and the result must match the build's own hash, or keys land in the wrong slots.
std::uint32_t slot_hash(std::uint32_t seed, std::string_view key) {
    std::uint32_t hash = 2166136261u ^ seed;
    // Read as unsigned: a signed byte such as 0xC3 would be sign-extended and change the upper
    // bits.
    for (unsigned char c : key) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

// Seed 0 picks the bucket, then that bucket's seed picks the slot. Both sizes must be non-zero
// because of the modulo; find() checks this first.
std::size_t slot_of(std::span<const std::uint32_t> bucket_seeds, std::size_t slot_count, std::string_view key) {
    std::uint32_t seed = bucket_seeds[slot_hash(0, key) % bucket_seeds.size()];
    return slot_hash(seed, key) % slot_count;
}

const Entry* find(const Table& table, std::string_view key) {
    if (table.slots.empty() || table.bucket_seeds.empty()) return nullptr;
    auto slot = table.slots[slot_of(table.bucket_seeds, table.slots.size(), key)];
    if (slot < 0) return nullptr;
    const Entry& entry = table.entries[static_cast<std::size_t>(slot)];
    // An unknown key also hashes to some slot, so only this comparison tells a hit from a miss.
    return entry.key == key ? &entry : nullptr;
}

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Length of the valid UTF-8 sequence starting at `at`, or 0 when it is not one.
std::size_t utf8_sequence(std::string_view text, std::size_t at) {
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    unsigned char lead = byte(at);
    std::size_t length;
    std::uint32_t point;
    if (lead < 0x80) return 1;
    if ((lead & 0xE0) == 0xC0) { length = 2; point = lead & 0x1F; }
    else if ((lead & 0xF0) == 0xE0) { length = 3; point = lead & 0x0F; }
    else if ((lead & 0xF8) == 0xF0) { length = 4; point = lead & 0x07; }
    else return 0;
    // A sequence cut off by the end of the text is invalid, and this check keeps the loop below
    // within bounds.
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80) return 0;
        point = (point << 6) | (byte(at + i) & 0x3F);
    }
    // Indexed by length, the smallest code point that needs that many bytes. It refuses overlong
    // forms: C0 AF decodes to 0x2F, below 0x80.
    static constexpr std::array<std::uint32_t, 5> smallest{0, 0, 0x80, 0x800, 0x10000};
    if (point < smallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
    return length;
}

}  // namespace

// Works in two passes because one character may span several escapes: "%C3%A9" is valid UTF-8 only
// once both bytes are there. Decoding happens once, so "%2541" gives "%41".
std::string percent_decode(std::string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            int high = hex_value(text[i + 1]), low = hex_value(text[i + 2]);
            if (high >= 0 && low >= 0) {
                bytes.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        // A malformed or cut-off escape stays as written: "%zz" and a final "%4" pass through
        // unchanged.
        bytes.push_back(text[i]);
    }
    // Bytes that do not form UTF-8 become U+FFFD, one per offending byte.
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t length = utf8_sequence(bytes, i);
        if (length == 0) {
            out += "\xEF\xBF\xBD";
            // Moves on by one byte only, so valid text after a broken sequence survives: E2 82 41
            // gives two replacements and then "A".
            ++i;
        } else {
            out.append(bytes, i, length);
            i += length;
        }
    }
    return out;
}

const Entry* resolve(const Table& table, std::string_view request_path) {
    // Done before decoding, so a trailing "%2F" is not dropped here.
    if (!request_path.empty() && request_path.back() == '/') request_path.remove_suffix(1);
    std::string path = percent_decode(request_path);
    if (!path.empty() && path.front() == '/') path.erase(0, 1);
    if (path.empty()) path = "index.html";
    const std::string absolute = "/" + path;
    // "/docs/" tries "/docs", "/docs.html", "/docs/index.html" and then "/index.html", so an
    // unknown path gets the index page.
    for (const std::string& key : {absolute, absolute + ".html", absolute + "/index.html", std::string("/index.html")}) {
        if (const Entry* entry = find(table, key)) return entry;
    }
    return nullptr;
}

std::optional<std::string> inflate(const Entry& entry) {
    std::string out(entry.size, '\0');
    // Holds the buffer's capacity going in and the number of bytes written coming out. Data longer
    // than the recorded size makes the decoder fail; shorter data is caught by the comparison
    // below.
    std::size_t decoded = out.size();
    auto result = BrotliDecoderDecompress(entry.compressed.size(), entry.compressed.data(), &decoded,
                                          reinterpret_cast<std::uint8_t*>(out.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != entry.size) return std::nullopt;
    return out;
}

std::string_view mime_type(std::string_view key) {
    static constexpr std::pair<std::string_view, std::string_view> types[] = {
        {".html", "text/html"},        {".js", "text/javascript"},  {".mjs", "text/javascript"},
        {".css", "text/css"},          {".json", "application/json"}, {".svg", "image/svg+xml"},
        {".png", "image/png"},         {".jpg", "image/jpeg"},      {".webp", "image/webp"},
        {".ico", "image/x-icon"},      {".woff2", "font/woff2"},    {".woff", "font/woff"},
        {".ttf", "font/ttf"},          {".wasm", "application/wasm"}, {".txt", "text/plain"},
        {".map", "application/json"},
    };
    for (auto [extension, type] : types) {
        // The dot is part of each suffix, so ".mjs" never matches ".js" and the order does not
        // matter. Matching is case-sensitive.
        if (key.ends_with(extension)) return type;
    }
    return "application/octet-stream";
}

std::string policy_for_page(const Table& table, std::string_view policy, std::string_view key,
                            std::span<const std::string> nonces) {
    std::string sources;
    // Each source brings its own leading space, so the list can follow the directive's existing
    // sources directly.
    for (std::string_view hash : table.script_hashes) (sources += ' ') += hash;
    for (const auto& [page, hashes] : table.page_hashes) {
        if (page != key) continue;
        for (std::string_view hash : hashes) (sources += ' ') += hash;
    }
    for (const std::string& nonce : nonces) sources += " 'nonce-" + nonce + "'";

    std::string out(policy);
    auto at = out.find("script-src");
    if (at == std::string::npos) return out;
    auto end = out.find(';', at);
    // Inserted before the directive's semicolon, or at the end if it has none: "script-src 'self';
    // img-src *" becomes "script-src 'self' 'sha256-…'; img-src *".
    out.insert(end == std::string::npos ? out.size() : end, sources);
    return out;
}

}  // namespace assets
