// The bulk-copying reader of agent lines must agree with the library's parser on every
// text: the same value when it accepts, a refusal when it refuses.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "base/json.hpp"

namespace {

void expect_same_as_library(std::string_view text) {
    json expected = json::parse(text, nullptr, false);
    json actual = parse_json(text);
    ASSERT_EQ(actual.is_discarded(), expected.is_discarded()) << testing::PrintToString(std::string(text));
    if (expected.is_discarded()) return;
    EXPECT_EQ(actual, expected) << testing::PrintToString(std::string(text));
    // Equal values can still differ in kind (1 and 1.0 compare equal); the dump tells.
    EXPECT_EQ(dump_compact(actual), dump_compact(expected)) << testing::PrintToString(std::string(text));
}

TEST(ParseJson, AgreesWithTheLibraryOnAcceptedAndRefusedTexts) {
    const std::string_view cases[] = {
        // Shapes and whitespace.
        R"({"event":"ovra.http.chunk","request":"h1","data_base64":"QUJD"})", " \t\r\n{ } \n", "[]", "[1, [2, [3]], {}]",
        R"({"a":1,"a":2})", R"({"b":{"c":[true,false,null]}})", "\xEF\xBB\xBF{}", "\xEF\xBB{}", "{} x", "{", "}",
        "[1,]", R"({"a":1,})", R"({"a" 1})", "{'a':1}", "", " ", "nul", "truex", "[true false]", "{\"a\":1}\n{}",
        // Numbers: kinds, limits and overflow are the library's.
        "0", "-0", "1.0", "1e5", "1E+5", "-1e-5", "01", "1.", ".5", "-", "+1", "1e", "0x10", "18446744073709551615",
        "18446744073709551616", "-9223372036854775808", "-9223372036854775809", "1e400", "-1e400", "1.5e-400",
        // Strings: escapes, surrogates, control characters.
        R"("\" \\ \/ \b \f \n \r \t")", R"("\u0041\u00e9\u20AC")", R"("\ud83d\ude00")", R"("\ud83d")", R"("\ude00")",
        R"("\ud83d\u0041")", R"("\ud83dx")", R"("\u12")", R"("\u12G4")", R"("\x41")", R"("\u0000")", "\"a\tb\"",
        std::string_view("\"a\0b\"", 5), "\"unterminated", "\"back\\", "\"\x7f\"",
        // UTF-8: well-formed forms and every way to be malformed.
        "\"\xC3\xA9\"", "\"\xE2\x82\xAC\"", "\"\xF0\x9F\x98\x80\"", "\"\xF4\x8F\xBF\xBF\"", "\"\xC0\xAF\"", "\"\xC1\xBF\"",
        "\"\xE0\x80\xAF\"", "\"\xED\xA0\x80\"", "\"\xF0\x80\x80\xAF\"", "\"\xF4\x90\x80\x80\"", "\"\xF5\x80\x80\x80\"",
        "\"\xFF\"", "\"\x80\"", "\"\xC3\"", "\"\xE2\x82\"", "\"\xC3\x28\"", "\xC3\xA9",
    };
    for (auto text : cases) expect_same_as_library(text);
}

TEST(ParseJson, AgreesWithTheLibraryOnLongStringsWithSpecialBytesAtEveryOffset) {
    // Long runs go through the bulk path; a special byte at each position of a block and
    // at the block's edges must still be seen.
    const std::string specials[] = {"\"", "\\n", "\\u00e9", "\x01", "\xC3\xA9", "\xFF", "\xE2\x82"};
    for (const auto& special : specials) {
        for (std::size_t offset = 0; offset < 40; ++offset) {
            std::string body(offset, 'A');
            body += special;
            body += std::string(37, 'B');
            expect_same_as_library("{\"data\":\"" + body + "\"}");
        }
    }
}

TEST(ParseJson, AgreesWithTheLibraryOnRandomTexts) {
    // Mutations of one valid line: flipped, dropped and inserted bytes, drawn from the
    // bytes that matter to a JSON reader.
    const std::string seed =
        R"({"a":[1,-2.5e3,true,null,{"b":"x\u00e9\ud83d\ude00y"}],"c":"plain text ")" "\xC3\xA9\xE2\x82\xAC" R"(","d":{}})";
    const std::string alphabet = "{}[]:,\"\\/ bfnrtu0123456789eE+-.aA\x01\x7f\x80\xbf\xc3\xe2\xed\xf0\xf4\xff";
    std::mt19937 random(20261225);
    for (int round = 0; round < 20000; ++round) {
        std::string text = seed;
        int edits = 1 + static_cast<int>(random() % 3);
        for (int edit = 0; edit < edits && !text.empty(); ++edit) {
            std::size_t at = random() % text.size();
            char byte = alphabet[random() % alphabet.size()];
            switch (random() % 3) {
                case 0: text[at] = byte; break;
                case 1: text.erase(at, 1); break;
                default: text.insert(at, 1, byte); break;
            }
        }
        expect_same_as_library(text);
        if (HasFailure()) return;
    }
}

TEST(ParseJson, RefusesTextsWithANulByteThatTheLibraryCutsShort) {
    // The library reads a NUL byte between tokens as the end of its input.
    for (std::string_view text : {std::string_view("5\0junk", 6), std::string_view("{}\0", 3),
                                  std::string_view("{\"a\":1} \0</script>", 19)}) {
        EXPECT_FALSE(json::parse(text, nullptr, false).is_discarded());
        EXPECT_TRUE(parse_json(text).is_discarded()) << testing::PrintToString(std::string(text));
    }
}

TEST(ParseJson, RefusesTextsBeyondTheLimitsAndKeepsThoseWithin) {
    auto nested = [](int depth, char open, std::string_view inner, char close) {
        return std::string(depth, open) + std::string(inner) + std::string(depth, close);
    };
    // Nesting: arrays and objects alike, up to the limit and one past it.
    expect_same_as_library(nested(max_json_depth, '[', "", ']'));
    std::string objects;
    for (int level = 0; level < max_json_depth; ++level) objects += "{\"a\":";
    expect_same_as_library(objects + "1" + std::string(max_json_depth, '}'));
    EXPECT_TRUE(parse_json(nested(max_json_depth + 1, '[', "", ']')).is_discarded());
    EXPECT_TRUE(parse_json("{\"a\":" + objects + "1" + std::string(max_json_depth + 1, '}')).is_discarded());
    // Two million arrays deep, as one hostile event was, costs nothing and is refused.
    EXPECT_TRUE(parse_json(nested(2'000'000, '[', "", ']')).is_discarded());

    // Values: a wide text with exactly the most values is read, one more is not.
    auto wide = [](std::size_t values, std::string_view element) {
        std::string text = "[";
        for (std::size_t index = 1; index < values; ++index) {
            if (index > 1) text += ',';
            text += element;
        }
        return text + "]";
    };
    for (std::string_view element : {"[]", "{}", "0", "\"\""}) {
        EXPECT_EQ(parse_json(wide(max_json_values, element)).size(), max_json_values - 1) << element;
        EXPECT_TRUE(parse_json(wide(max_json_values + 1, element)).is_discarded()) << element;
    }
    // A streamed chunk is one long string: its size costs no values.
    std::string chunk = "{\"data_base64\":\"" + std::string(12'000'000, 'Q') + "\"}";
    EXPECT_EQ(parse_json(chunk).at("data_base64").get_ref<const std::string&>().size(), 12'000'000u);
}

}  // namespace
