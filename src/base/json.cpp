/*
 * Reads JSON text into nlohmann values by recursive descent, and checks and writes UTF-8.
 * parse_json runs one Parser over the text: value picks a method by the next byte, and object and
 * array call value again for what they hold. They share one read position that only moves forward
 * and one count of values. A false from any method travels straight up to parse_json, which drops
 * the partly built result and answers a discarded value. Numbers are only delimited here and then
 * converted by the library, while valid_utf8 works without the parser.
 */
#include "base/json.hpp"

#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Holds pointers into the text, not a copy, so the text must outlive it. It serves one parse, as
// neither the position nor the count is reset. After a false, the position and the output may be
// left half done.
class Parser {
public:
    explicit Parser(std::string_view text) : at_(text.data()), end_(text.data() + text.size()) {}

    bool parse_document(json& out) {
        // The library skips one byte order mark at the very start.
        if (end_ - at_ >= 3 && std::memcmp(at_, "\xEF\xBB\xBF", 3) == 0) at_ += 3;
        skip_space();
        if (!value(out, 0)) return false;
        skip_space();
        // Anything after the value and its trailing space refuses the text; a NUL byte does too,
        // since skip_space does not pass over it.
        return at_ == end_;
    }

private:
    void skip_space() {
        while (at_ != end_ && (*at_ == ' ' || *at_ == '\n' || *at_ == '\r' || *at_ == '\t')) ++at_;
    }

    // The length is compared first so that memcmp stays inside the text. What follows the word is
    // left to the caller: "truex" matches here and is refused at the "x".
    bool literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - at_) < word.size() || std::memcmp(at_, word.data(), word.size()) != 0) {
            return false;
        }
        at_ += word.size();
        return true;
    }

    // depth is the number of containers around this value, 0 for the outermost one. Containers and
    // scalars each count as one value and keys do not, so [1,{"a":2}] counts four.
    bool value(json& out, int depth) {
        // The end is tested first because the switch reads *at_. Exactly max_json_values values
        // pass; the next one is refused.
        if (at_ == end_ || ++values_ > max_json_values) return false;
        switch (*at_) {
            case '{': return object(out, depth + 1);
            case '[': return array(out, depth + 1);
            case '"': {
                std::string text;
                if (!string(text)) return false;
                out = std::move(text);
                return true;
            }
            // The value is stored before the word is checked, which does no harm: a mismatch
            // returns false and the whole result is dropped.
            case 't': out = true; return literal("true");
            case 'f': out = false; return literal("false");
            case 'n': out = nullptr; return literal("null");
            default: return number(out);
        }
    }

    bool object(json& out, int depth) {
        // The outermost container has depth 1, so 256 nested ones pass and the 257th is refused.
        // This also bounds the recursion, and with it the stack.
        if (depth > max_json_depth) return false;
        ++at_;
        out = json::object();
        skip_space();
        // The empty object is settled before the loop, so the loop can demand a key on every
        // round; {"a":1,} is therefore refused at the brace.
        if (at_ != end_ && *at_ == '}') {
            ++at_;
            return true;
        }
        for (;;) {
            if (at_ == end_ || *at_ != '"') return false;
            std::string key;
            if (!string(key)) return false;
            skip_space();
            if (at_ == end_ || *at_ != ':') return false;
            ++at_;
            skip_space();
            // A repeated key keeps its last value, as the library does.
            if (!value(out[key], depth)) return false;
            skip_space();
            if (at_ == end_) return false;
            if (*at_ == '}') {
                ++at_;
                return true;
            }
            if (*at_ != ',') return false;
            ++at_;
            skip_space();
        }
    }

    bool array(json& out, int depth) {
        if (depth > max_json_depth) return false;
        ++at_;
        out = json::array();
        skip_space();
        if (at_ != end_ && *at_ == ']') {
            ++at_;
            return true;
        }
        for (;;) {
            // A fresh element for each round, moved into the array once complete. After a comma a
            // value is required, so [1,] fails: value passes the bracket to number, which finds no
            // digit.
            json element;
            if (!value(element, depth)) return false;
            out.push_back(std::move(element));
            skip_space();
            if (at_ == end_) return false;
            if (*at_ == ']') {
                ++at_;
                return true;
            }
            if (*at_ != ',') return false;
            ++at_;
            skip_space();
        }
    }

    // Only the extent of a number is found here; its value (integer, unsigned or double,
    // and which texts overflow) is the library's to decide.
    bool number(json& out) {
        // Remembered because the whole text of the number, sign included, goes to the library once
        // its end is known.
        const char* start = at_;
        auto digits = [this] {
            const char* first = at_;
            while (at_ != end_ && *at_ >= '0' && *at_ <= '9') ++at_;
            return at_ != first;
        };
        if (at_ != end_ && *at_ == '-') ++at_;
        // A leading zero stands alone: in 012 the number ends after the 0, and the caller then
        // refuses the 1.
        if (at_ != end_ && *at_ == '0') {
            ++at_;
        } else if (!digits()) {
            return false;
        }
        if (at_ != end_ && *at_ == '.') {
            ++at_;
            if (!digits()) return false;
        }
        if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
            ++at_;
            if (at_ != end_ && (*at_ == '+' || *at_ == '-')) ++at_;
            if (!digits()) return false;
        }
        // With exceptions off, a number too large for a double, such as 1e999, comes back
        // discarded, and that refuses the whole text.
        out = json::parse(std::string_view(start, static_cast<std::size_t>(at_ - start)), nullptr, false);
        return !out.is_discarded();
    }

    // Bytes that need a closer look inside a string: a quote, a backslash, a control
    // character, or the start of a multi-byte character.
    static bool plain(unsigned char byte) { return byte >= 0x20 && byte < 0x80 && byte != '"' && byte != '\\'; }

    // Returns the first byte from there on that is not plain, or end_. Blocks of 16 are loaded
    // only while 16 bytes remain; the byte loop takes the rest, or everything where SSE2 is
    // absent.
    const char* skip_plain(const char* from) const {
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi8('"');
        const __m128i backslash = _mm_set1_epi8('\\');
        const __m128i space = _mm_set1_epi8(0x20);
        while (end_ - from >= 16) {
            __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
            // As signed bytes, everything from 0x80 up is negative, so one comparison
            // finds both control characters and non-ASCII bytes.
            __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, quote), _mm_cmpeq_epi8(bytes, backslash)),
                                           _mm_cmplt_epi8(bytes, space));
            int mask = _mm_movemask_epi8(special);
            // Bit n of the mask stands for byte n, so the lowest set bit is the first special
            // byte: if bytes 2 and 7 are quotes, the answer is from + 2.
            if (mask != 0) return from + __builtin_ctz(static_cast<unsigned>(mask));
            from += 16;
        }
#endif
        while (from != end_ && plain(static_cast<unsigned char>(*from))) ++from;
        return from;
    }

    // Entered with at_ on the opening quote and left just past the closing one. Each round appends
    // a whole plain run, then deals with the byte that stopped it. It adds to out without clearing
    // it, so callers pass an empty string.
    bool string(std::string& out) {
        ++at_;
        for (;;) {
            const char* run = skip_plain(at_);
            out.append(at_, static_cast<std::size_t>(run - at_));
            at_ = run;
            if (at_ == end_) return false;
            auto byte = static_cast<unsigned char>(*at_);
            if (byte == '"') {
                ++at_;
                return true;
            }
            if (byte == '\\') {
                if (!escape(out)) return false;
            } else if (byte < 0x20) {
                return false;
            } else if (!multibyte(out)) {
                return false;
            }
        }
    }

    // Builds the code from the highest digit down: 00e9 gives 0, 0, 0xE, 0xE9. One length check up
    // front covers all four reads.
    bool hex4(std::uint32_t& code) {
        if (end_ - at_ < 4) return false;
        code = 0;
        for (int index = 0; index < 4; ++index) {
            char c = *at_++;
            code <<= 4;
            if (c >= '0' && c <= '9') code |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f') code |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F') code |= static_cast<std::uint32_t>(c - 'A' + 10);
            else return false;
        }
        return true;
    }

    // Entered on the backslash; on success at_ is just past the escape, or past both halves of a
    // surrogate pair.
    bool escape(std::string& out) {
        ++at_;
        if (at_ == end_) return false;
        char kind = *at_++;
        switch (kind) {
            case '"': out.push_back('"'); return true;
            case '\\': out.push_back('\\'); return true;
            case '/': out.push_back('/'); return true;
            case 'b': out.push_back('\b'); return true;
            case 'f': out.push_back('\f'); return true;
            case 'n': out.push_back('\n'); return true;
            case 'r': out.push_back('\r'); return true;
            case 't': out.push_back('\t'); return true;
            case 'u': break;
            default: return false;
        }
        std::uint32_t code = 0;
        if (!hex4(code)) return false;
        // A low surrogate met here has no partner, because a valid pair is consumed whole below.
        if (code >= 0xDC00 && code <= 0xDFFF) return false;
        if (code >= 0xD800 && code <= 0xDBFF) {
            // Only a low surrogate may follow a high one.
            if (end_ - at_ < 2 || at_[0] != '\\' || at_[1] != 'u') return false;
            at_ += 2;
            std::uint32_t low = 0;
            if (!hex4(low) || low < 0xDC00 || low > 0xDFFF) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        append_utf8(out, static_cast<char32_t>(code));
        return true;
    }

    // One well-formed UTF-8 character (no overlong forms, no surrogates, nothing past
    // U+10FFFF), copied as it is.
    bool multibyte(std::string& out) {
        auto lead = static_cast<unsigned char>(*at_);
        std::size_t length = 0;
        unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
        // C0 and C1 are left out as they could only begin overlong forms. Below, the second byte's
        // range is narrowed for four leads: E0 and F0 would otherwise allow overlong forms, ED the
        // surrogates, and F4 code points above U+10FFFF.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return false;
        }
        if (static_cast<std::size_t>(end_ - at_) < length) return false;
        for (std::size_t index = 1; index < length; ++index) {
            auto byte = static_cast<unsigned char>(at_[index]);
            if (index == 1 ? (byte < low || byte > high) : (byte < 0x80 || byte > 0xBF)) return false;
        }
        out.append(at_, length);
        at_ += length;
        return true;
    }

    const char* at_;
    const char* end_;
    // Runs over the whole document rather than per container, so many small arrays are limited
    // just as one large array is.
    std::size_t values_ = 0;
};

}  // namespace

// Picks the shortest form by range and puts six bits in each following byte: U+20AC becomes E2 82
// AC. The code is not checked here; escape has already ruled out lone surrogates and joined the
// pairs.
void append_utf8(std::string& out, char32_t code) {
    if (code < 0x80) {
        out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code >> 6)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
}

// An empty or all-space text is refused too, as value finds nothing to read. Callers must test
// is_discarded(), since a discarded value is not the same as the null read from "null".
json parse_json(std::string_view text) {
    json out;
    if (Parser(text).parse_document(out)) return out;
    return json(json::value_t::discarded);
}

// Decodes each character and judges the finished code point, where multibyte narrows the second
// byte instead; both accept the same characters. Empty text is valid.
bool valid_utf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t length;
        char32_t code;
        if (lead < 0x80) {
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2, code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3, code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4, code = lead & 0x07;
        } else {
            return false;
        }
        // Refuses a character cut off by the end of the text. i is below the size here, so the
        // subtraction cannot wrap.
        if (text.size() - i < length) return false;
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = code << 6 | (next & 0x3F);
        }
        // Two-byte forms need no check, as leads from C2 up start at U+0080. E0 80 80 decodes to 0
        // and is refused as overlong; ED A0 80 decodes to 0xD800, a surrogate.
        if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
        i += length;
    }
    return true;
}
