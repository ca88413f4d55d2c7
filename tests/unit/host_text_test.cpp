/*
 * Pins down the exact strings, row counts and guard behaviour that the host's dialogs rest on. The
 * text helpers are mostly checked through tables of input and expected output, where a failing row
 * prints its own input. The one-at-a-time tests take keys from busy sets and watch them come back
 * once the guard is destroyed. The question tests run host coroutines on a local io_context
 * against RecordingDialogs, which stores what it was asked and replies at once; there io.run() has
 * to come before the future or the records are read.
 */
#include "host/host_text.hpp"

#include <gtest/gtest.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/io_context.hpp>
#include <asio/use_future.hpp>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace std::string_literals;
using host::Breaks;

// The count is in copies, not bytes: repeat("é", 50) is 50 characters but 100 bytes of UTF-8. Zero
// copies give an empty string.
std::string repeat(std::string_view piece, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += piece;
    return out;
}

// Whole serialized strings are compared, so an added field or another key order fails here as well
// as a changed value.
TEST(Replies, RefusalAndDeclineHaveTheirFixedForms) {
    EXPECT_EQ(dump_compact(host::refused("A folder dialog is already open.")),
              R"({"error":"A folder dialog is already open.","ok":false})");
    EXPECT_EQ(dump_compact(host::cancelled()), R"({"cancelled":true,"ok":true})");
}

TEST(OneAtATime, ASecondTakeFailsUntilTheFirstGuardIsDropped) {
    host::BusySet set;
    auto first = host::take(set, "config_save");
    ASSERT_TRUE(first.has_value());
    EXPECT_FALSE(host::take(set, "config_save").has_value());
    EXPECT_TRUE(set.contains("config_save"));
    // Destroying the guard is what gives the key back; there is no separate release call.
    first.reset();
    EXPECT_FALSE(set.contains("config_save"));
    // This guard is a temporary, so the key is free again by the end of the statement.
    EXPECT_TRUE(host::take(set, "config_save").has_value());
}

// ANSWERING and PICKING are shared sets that outlive this test. The guards are locals, so their
// keys come back when the test returns; a key left behind would make a later take in the same
// process fail.
TEST(OneAtATime, KeysAndSetsAreIndependent) {
    auto tools = host::take(host::ANSWERING, "mcp_change");
    auto page = host::take(host::ANSWERING, "canvas_network");
    auto picker = host::take(host::PICKING, "picker");
    auto same_text_other_set = host::take(host::ANSWERING, "picker");
    EXPECT_TRUE(tools && page && picker && same_text_other_set);
    // Keys compare as bytes: a key that differs only in case or by a prefix is another key.
    auto other_case = host::take(host::ANSWERING, "MCP_CHANGE");
    auto prefix = host::take(host::ANSWERING, "mcp");
    EXPECT_TRUE(other_case && prefix);
}

TEST(OneAtATime, MovingAGuardKeepsTheKeyUntilTheLastHolderGoes) {
    host::BusySet set;
    std::optional<host::OneAtATime> moved;
    {
        auto taken = host::take(set, "voice_enroll");
        ASSERT_TRUE(taken);
        // The optional named taken still holds a moved-from guard, and that guard is destroyed at
        // the closing brace. Its destructor must leave the key alone, or the set would be free
        // while the new holder still counts on it.
        moved.emplace(std::move(*taken));
    }
    EXPECT_TRUE(set.contains("voice_enroll"));
    moved.reset();
    EXPECT_FALSE(set.contains("voice_enroll"));
}

TEST(TextSafety, VisibleEscapesExactlyTheHiddenCharacters) {
    const std::vector<std::tuple<std::string, Breaks, std::string>> cases{
        {"a\tb\nc\rd", Breaks::Keep, "a\tb\nc\\u{d}d"},
        {"a\tb\nc\rd", Breaks::Escape, "a\\u{9}b\\u{a}c\\u{d}d"},
        {"x\0y"s, Breaks::Keep, "x\\u{0}y"},
        {"\x1b[31mred", Breaks::Keep, "\\u{1b}[31mred"},
        {"\x7f\u0085\u009f", Breaks::Keep, "\\u{7f}\\u{85}\\u{9f}"},
        {"abc\u202Edef", Breaks::Keep, "abc\\u{202e}def"},
        {"\u200B\u200F\u2028\u2066\u2069", Breaks::Keep, "\\u{200b}\\u{200f}\\u{2028}\\u{2066}\\u{2069}"},
        {"soft\u00ADhyphen", Breaks::Keep, "soft\\u{ad}hyphen"},
        {"\uFEFFbom", Breaks::Keep, "\\u{feff}bom"},
        {"\U000E0041\U000E01EF", Breaks::Keep, "\\u{e0041}\\u{e01ef}"},
        {"\U0001BCA0\uFE0F\u3164", Breaks::Keep, "\\u{1bca0}\\u{fe0f}\\u{3164}"},
        // Just outside the ranges, and ordinary spaces: unchanged.
        {"\u00A0\uFFFC\u206A\u2065\U000E01F0\u2000 ", Breaks::Escape, "\u00A0\uFFFC\u206A\u2065\U000E01F0\u2000 "},
        // A backslash is not escaped, so spelled-out escapes look the same as real ones.
        {"\\u{41}", Breaks::Escape, "\\u{41}"},
        {"pöst 日本 🎉", Breaks::Escape, "pöst 日本 🎉"},
        {"", Breaks::Escape, ""},
    };
    for (const auto& [input, breaks, expected] : cases) EXPECT_EQ(host::visible(input, breaks), expected) << input;
}

// A run mixing several kinds of white space becomes one plain space, and runs at either end
// vanish: space, tab, U+2028, space between "a" and "b" leaves "a b". Text made of nothing else
// becomes empty.
TEST(TextSafety, FlatCollapsesEveryUnicodeWhitespaceRun) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"  a \t\u2028 b  ", "a b"},
        {" \t\n\r\u3000\u0085 ", ""},
        {"a\u00A0\u202F\u205F\u1680b", "a b"},
        {"line one\nline two", "line one line two"},
        // Invisible characters that are not whitespace stay, spelled out.
        {"a\u200Bb\x1b", "a\\u{200b}b\\u{1b}"},
        {"ünïcødé  wörds", "ünïcødé wörds"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(host::flat(input), expected) << input;
}

// Curly quotes are added when a word is empty or holds a plain space or U+1680. Other blanks are
// spelled out instead, and so are quote marks inside the word, so that a word cannot imitate the
// quotes put around it.
TEST(TextSafety, ShownArgumentMakesAWordsBoundsUnambiguous) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"", "\u201C\u201D"},
        {"a b", "\u201Ca b\u201D"},
        {"rm", "rm"},
        {"a\"b", "a\\u{22}b"},
        {"a\u00A0b", "a\\u{a0}b"},
        {"a\u2003b\u3000", "a\\u{2003}b\\u{3000}"},
        {"\u201Cx\u201D", "\\u{201c}x\\u{201d}"},
        {"\u2800", "\\u{2800}"},
        {"a\u1680b", "\u201Ca\u1680b\u201D"},
        {"a\tb", "a\\u{9}b"},
        {"dé jà", "\u201Cdé jà\u201D"},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(host::shown_argument(input), expected) << input;
}

// A row holds 50 columns and a started row counts in full, so 101 letters take 3. Wide characters
// take two columns, so 25 fill a row. A leading tab takes 8: 8 + 42 = 50 still fits, 8 + 43 does
// not. A line feed opens a new row even at the end of the text, and the empty string counts as one
// row.
TEST(TextSafety, DrawnLinesCountsColumnsNotBytes) {
    const std::vector<std::pair<std::string, std::size_t>> cases{
        {"", 1},
        {"a\n", 2},
        {"\n\n", 3},
        {repeat("a", 50), 1},
        {repeat("a", 51), 2},
        {repeat("a", 100), 2},
        {repeat("a", 101), 3},
        // Two bytes each but one column: byte counting would give 2 rows.
        {repeat("é", 50), 1},
        {repeat("é", 51), 2},
        {repeat("日", 25), 1},
        {repeat("日", 26), 2},
        {repeat("한", 26), 2},
        {repeat("🎉", 25), 1},
        {repeat("🎉", 26), 2},
        {"\t" + repeat("a", 42), 1},
        {"\t" + repeat("a", 43), 2},
        {"a\r\n" + repeat("b", 50), 2},
        {repeat("x\n", 35) + "x", 36},
        {repeat("x\n", 36) + "x", 37},
    };
    for (const auto& [input, rows] : cases) EXPECT_EQ(host::drawn_lines(input), rows) << input;
}

TEST(TextSafety, CountingAndCuttingAreByCharacter) {
    EXPECT_EQ(host::characters("pöst"), 4u);
    EXPECT_EQ(host::characters("日本🎉"), 3u);
    EXPECT_EQ(host::characters("\xff\xfe"), 2u);  // each stray byte is one character
    EXPECT_EQ(host::first_characters("日本語", 2), "日本");
    // A limit beyond the end returns the whole text.
    EXPECT_EQ(host::first_characters("ab", 5), "ab");
    // Trimming touches the ends alone: the double space inside survives, which flat would have
    // collapsed.
    EXPECT_EQ(host::trim_white_space("\u3000 a  b \u2029\t"), "a  b");
    EXPECT_EQ(host::trim_white_space("\u200Ba\u200B"), "\u200Ba\u200B");
}

TEST(TextSafety, CapsAllowTheLimitAndRefuseOneMore) {
    // Counted in characters and rows: byte counting would refuse the multi-byte cases.
    EXPECT_TRUE(host::within_character_cap(repeat("é", 3000)));
    EXPECT_FALSE(host::within_character_cap(repeat("é", 3001)));
    EXPECT_TRUE(host::within_character_cap(repeat("a", 3000)));
    EXPECT_FALSE(host::within_character_cap(repeat("a", 3001)));
    EXPECT_TRUE(host::within_row_cap(repeat("ü\n", 35) + "ü"));
    EXPECT_FALSE(host::within_row_cap(repeat("ü\n", 36) + "ü"));
    // 25 wide characters fill one 50-column row, so 25 * 36 = 900 of them fill exactly 36 rows
    // without a line feed; one more starts row 37.
    EXPECT_TRUE(host::within_row_cap(repeat("日", 25 * 36)));
    EXPECT_FALSE(host::within_row_cap(repeat("日", 25 * 36 + 1)));
}

// A lead byte cut off by the end of the text gives one replacement character. In the surrogate and
// overlong sequences no byte belongs to a valid character, so each byte is replaced separately:
// three bytes give three marks, two give two.
TEST(TextSafety, MalformedUtf8BecomesReplacementCharacters) {
    EXPECT_EQ(host::visible("a\xc3", Breaks::Keep), "a\uFFFD");
    EXPECT_EQ(host::visible("\xed\xa0\x80", Breaks::Keep), "\uFFFD\uFFFD\uFFFD");  // a lone surrogate
    EXPECT_EQ(host::visible("\xc0\x80", Breaks::Keep), "\uFFFD\uFFFD");            // an overlong NUL
}

// Records what the dialog layer was asked, and answers as scripted.
class RecordingDialogs : public Dialogs {
public:
    std::vector<MessageQuestion> confirms;
    std::vector<std::tuple<std::string, std::string, std::string>> notices;
    std::vector<std::pair<std::string, std::string>> pickers;
    // Returned for each confirm call; set it before running the io_context to script a refusal.
    bool answer = true;

    // The parameter is taken by value, so the coroutine frame owns the question and can move it
    // into the record. Nothing here suspends, so the caller goes on without a real dialog.
    asio::awaitable<bool> confirm(MessageQuestion question) override {
        confirms.push_back(std::move(question));
        co_return answer;
    }
    asio::awaitable<void> tell(std::string title, std::string message, std::string parent) override {
        notices.emplace_back(std::move(title), std::move(message), std::move(parent));
        co_return;
    }
    asio::awaitable<std::optional<std::filesystem::path>> pick_folder(std::string title, std::string parent) override {
        pickers.emplace_back(std::move(title), std::move(parent));
        co_return std::filesystem::path("/tmp/chosen");
    }
};

TEST(Questions, ConfirmWithAsksOverTheMainWindowWithCancelAndTheMessageUnchanged) {
    asio::io_context io;
    RecordingDialogs dialogs;
    auto answer =
        asio::co_spawn(io, host::confirm_with(dialogs, "Allow %s?", "100% sure\0?"s, "Allow"), asio::use_future);
    // co_spawn has merely queued the coroutine. run() works until nothing is left, so the get()
    // below finds a finished result; calling get() first would block forever on this single
    // thread.
    io.run();
    EXPECT_TRUE(answer.get());
    // An assertion that ends the test, because the next line indexes the first element.
    ASSERT_EQ(dialogs.confirms.size(), 1u);
    const MessageQuestion& asked = dialogs.confirms[0];
    EXPECT_EQ(asked.title, "Allow %s?");
    EXPECT_EQ(asked.message, "100% sure\0?"s);  // the dialog layer removes NUL, nobody doubles "%"
    EXPECT_EQ(asked.yes_label, "Allow");
    EXPECT_EQ(asked.no_label, "Cancel");
    EXPECT_EQ(asked.parent, "main");
}

TEST(Questions, TellFlattensTheMessageAndShowsItWithoutAParent) {
    asio::io_context io;
    RecordingDialogs dialogs;
    // No future comes back from this call, so the notice is observed through the recorder after
    // run() has drained the context.
    host::tell(io.get_executor(), dialogs, "Saved  title", " two\n\tlines %d ");
    io.run();
    ASSERT_EQ(dialogs.notices.size(), 1u);
    // The title keeps its double space, as only the message is flattened. The empty third string
    // is the parent, unlike the "main" that confirm_with and pick_folder pass.
    EXPECT_EQ(dialogs.notices[0], std::make_tuple("Saved  title"s, "two lines %d"s, ""s));
}

TEST(Questions, PickFolderAsksOverTheMainWindow) {
    asio::io_context io;
    RecordingDialogs dialogs;
    auto chosen = asio::co_spawn(io, host::pick_folder(dialogs, "Choose a folder"), asio::use_future);
    io.run();
    EXPECT_EQ(chosen.get(), std::filesystem::path("/tmp/chosen"));
    ASSERT_EQ(dialogs.pickers.size(), 1u);
    EXPECT_EQ(dialogs.pickers[0], std::make_pair("Choose a folder"s, "main"s));
}

}  // namespace
