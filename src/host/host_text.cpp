/*
 * Supplies the shared parts of a native question: reply objects, a guard against two questions
 * with one key at once, wrappers over the dialog layer, and functions that escape and measure
 * text. The guard works on global key lists: `take` adds a key, and the holder it returns removes
 * that key when destroyed. The text functions read UTF-8 through one decoder, so escaping,
 * counting and trimming agree on where a character begins. A notice cleans and caps its own text,
 * but `confirm_with` shows what it is given, so its callers must clean and measure first.
 */
#include "host/host_text.hpp"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <utility>

#include "base/runtime.hpp"

namespace host {

json refused(std::string_view message) { return json{{"error", std::string(message)}, {"ok", false}}; }

json cancelled() { return json{{"cancelled", true}, {"ok", true}}; }

// --- busy sets -----------------------------------------------------------------------

BusySet PICKING;
BusySet ANSWERING;

// The answer can be out of date as soon as the lock is released. To claim a key, call `take` and
// look at its result instead of testing here first.
bool BusySet::contains(std::string_view key) const {
    std::lock_guard lock(mutex_);
    return std::find(keys_.begin(), keys_.end(), key) != keys_.end();
}

std::optional<OneAtATime> take(BusySet& set, std::string_view key) {
    {
        // The test and the append share one lock; with two separate locks, two callers could both
        // find the key absent and both get a holder.
        std::lock_guard lock(set.mutex_);
        if (std::find(set.keys_.begin(), set.keys_.end(), key) != set.keys_.end()) return std::nullopt;
        set.keys_.emplace_back(key);
    }
    return OneAtATime(set, std::string(key));
}

// The source is left with a null set, so its destructor frees nothing and the key has one owner.
OneAtATime::OneAtATime(OneAtATime&& other) noexcept
    : set_(std::exchange(other.set_, nullptr)), key_(std::move(other.key_)) {}

OneAtATime& OneAtATime::operator=(OneAtATime&& other) noexcept {
    if (this != &other) {
        // The key already held must be freed before it is overwritten, or it would stay in its set
        // with no holder left to remove it. The self-check above keeps a self-move from dropping a
        // live key.
        release();
        set_ = std::exchange(other.set_, nullptr);
        key_ = std::move(other.key_);
    }
    return *this;
}

OneAtATime::~OneAtATime() { release(); }

void OneAtATime::release() {
    if (!set_) return;
    // Clearing the pointer first makes a second release do nothing. The set must outlive its
    // holders, which the global sets do.
    BusySet* set = std::exchange(set_, nullptr);
    std::lock_guard lock(set->mutex_);
    std::erase(set->keys_, key_);
}

// --- dialogs ---------------------------------------------------------------------------

// GCC 12 may destroy a non-trivial temporary inside a co_await expression twice, so the
// coroutines of this file build their arguments as named locals first.

asio::awaitable<bool> confirm_with(Dialogs& dialogs, std::string title, std::string message, std::string ok_label) {
    // The dialog layer shows both texts as plain text, so nothing is escaped here: the
    // person must read exactly what the agent's request says.
    MessageQuestion question;
    // Moving each text into the named question leaves one object to hand over in the co_await.
    question.title = std::move(title);
    question.message = std::move(message);
    question.yes_label = std::move(ok_label);
    question.no_label = "Cancel";
    question.parent = "main";
    const bool yes = co_await dialogs.confirm(std::move(question));
    co_return yes;
}

namespace {

// Runs detached, so no caller is left to receive an exception; a failed dialog is written to
// stderr and goes no further. The strings are taken by value because the coroutine outlives the
// call that started it.
asio::awaitable<void> show_notice(Dialogs& dialogs, std::string title, std::string message) {
    try {
        std::string shown = notice_text(message);
        message.clear();
        std::string parent;  // a notice has no parent window
        co_await dialogs.tell(std::move(title), std::move(shown), std::move(parent));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ovra-desktop: a notice could not be shown: %s\n", e.what());
    }
}

}  // namespace

void tell(asio::any_io_executor executor, Dialogs& dialogs, std::string title, std::string message) {
    // Cleaned on the runtime, not by the caller: the message may be megabytes.
    spawn_detached(executor, show_notice(dialogs, std::move(title), std::move(message)));
}

std::string notice_text(std::string_view message) {
    // `flat` leaves no line breaks, so rows come from wrapping alone: 1800 narrow characters fill
    // exactly 36 rows of 50, and one more yields the fixed text instead. Escapes are counted at
    // their written length.
    std::string shown = flat(message);
    if (!within_character_cap(shown) || !within_row_cap(shown)) return std::string(NOTICE_TOO_LONG);
    return shown;
}

asio::awaitable<std::optional<std::filesystem::path>> pick_folder(Dialogs& dialogs, std::string title) {
    std::string parent = "main";
    auto chosen = co_await dialogs.pick_folder(std::move(title), std::move(parent));
    co_return chosen;
}

// --- UTF-8 -----------------------------------------------------------------------------

namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// Decodes one scalar value at `at` and advances past it. A malformed sequence yields the
// replacement character and advances by one byte, so every byte is accounted for.
char32_t next_character(std::string_view text, std::size_t& at) {
    // The cast matters where char is signed: a byte such as 0xE2 would otherwise become negative
    // and fail the range tests. `at` must be below the text's size on entry.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        ++at;
        return lead;
    }
    // `least` is the smallest value that needs this many bytes. For E2 82 AC the lead gives 2,
    // then the continuations give 0x82 and 0x20AC, which is above 0x800 and so accepted.
    std::size_t length = 0;
    char32_t value = 0;
    char32_t least = 0;
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        ++at;
        return REPLACEMENT;
    }
    // A sequence cut off by the end of the text is caught before its continuation bytes are read.
    if (at + length > text.size()) {
        ++at;
        return REPLACEMENT;
    }
    for (std::size_t i = 1; i < length; ++i) {
        const unsigned char continuation = byte(at + i);
        if ((continuation & 0xC0) != 0x80) {
            ++at;
            return REPLACEMENT;
        }
        value = (value << 6) | (continuation & 0x3F);
    }
    // Rejects overlong forms, surrogates and values past the Unicode range. C0 80 decodes to 0,
    // below 0x80, so it becomes two replacement characters, not a hidden NUL.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        ++at;
        return REPLACEMENT;
    }
    at += length;
    return value;
}

std::u32string decode(std::string_view text) {
    std::u32string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) out.push_back(next_character(text, at));
    return out;
}

std::string encode(std::u32string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char32_t c : text) append_utf8(out, c);
    return out;
}

struct Range {
    char32_t first, last;
};

// Both ends of a range are included. The search is linear, so the tables need no particular order.
template <std::size_t N>
bool in(const Range (&ranges)[N], char32_t c) {
    return std::any_of(std::begin(ranges), std::end(ranges), [c](Range r) { return c >= r.first && c <= r.last; });
}

// Characters that draw nothing, move the cursor or reorder text: a person cannot see
// them, so they are spelled out.
constexpr Range INVISIBLE[] = {
    {0x0000, 0x001F}, {0x007F, 0x009F}, {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x061C, 0x061C},
    {0x115F, 0x1160}, {0x17B4, 0x17B5}, {0x180B, 0x180E},   {0x200B, 0x200F},   {0x2028, 0x202E},
    {0x2060, 0x2064}, {0x2066, 0x2069}, {0x3164, 0x3164},   {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},
    {0xFFA0, 0xFFA0}, {0xFFF9, 0xFFFB}, {0x1BCA0, 0x1BCA3}, {0xE0000, 0xE007F}, {0xE0100, 0xE01EF},
};

constexpr Range WHITE_SPACE[] = {
    {0x0009, 0x000D}, {0x0020, 0x0020}, {0x0085, 0x0085}, {0x00A0, 0x00A0}, {0x1680, 0x1680},
    {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
};

// Within one command word these look like a word's end or a quote without being one.
constexpr Range AMBIGUOUS_IN_WORD[] = {
    {0x0022, 0x0022}, {0x00A0, 0x00A0}, {0x2000, 0x200A}, {0x201C, 0x201D},
    {0x202F, 0x202F}, {0x205F, 0x205F}, {0x2800, 0x2800}, {0x3000, 0x3000},
};

// Characters counted as two columns when display rows are estimated.
constexpr Range WIDE[] = {
    {0x1100, 0x115F}, {0x2E80, 0xA4CF}, {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},
    {0xFF00, 0xFF60}, {0xFFE0, 0xFFE6}, {0x1F300, 0x1FAFF}, {0x20000, 0x3FFFD},
};

void append_escape(std::string& out, char32_t c) {
    static constexpr char DIGITS[] = "0123456789abcdef";
    char reversed[8];
    std::size_t count = 0;
    do {
        reversed[count++] = DIGITS[c & 0xF];
        c >>= 4;
    } while (c != 0);
    out += "\\u{";
    while (count > 0) out.push_back(reversed[--count]);
    out.push_back('}');
}

bool hidden(char32_t c, Breaks breaks) {
    if (breaks == Breaks::Keep && (c == U'\t' || c == U'\n')) return false;
    return in(INVISIBLE, c);
}

}  // namespace

bool is_white_space(char32_t c) { return in(WHITE_SPACE, c); }

std::size_t characters(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t at = 0; at < text.size(); ++count) next_character(text, at);
    return count;
}

std::string first_characters(std::string_view text, std::size_t count) {
    std::size_t at = 0;
    for (std::size_t taken = 0; taken < count && at < text.size(); ++taken) next_character(text, at);
    // Malformed input is kept byte for byte up to the cut; the callers only shorten.
    return std::string(text.substr(0, at));
}

// Decoding and encoding again turns each malformed byte into the replacement character, so unlike
// `first_characters` this does not keep bad input byte for byte.
std::string trim_white_space(std::string_view text) {
    const std::u32string decoded = decode(text);
    std::size_t begin = 0, end = decoded.size();
    while (begin < end && is_white_space(decoded[begin])) ++begin;
    while (end > begin && is_white_space(decoded[end - 1])) --end;
    return encode(std::u32string_view(decoded).substr(begin, end - begin));
}

bool within_character_cap(std::string_view text) { return characters(text) <= MOST_CHARACTERS; }

bool within_row_cap(std::string_view text) { return drawn_lines(text) <= MOST_ROWS; }

std::string visible(std::string_view text, Breaks breaks) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const char32_t c = next_character(text, at);
        if (hidden(c, breaks)) {
            append_escape(out, c);
        } else {
            append_utf8(out, c);
        }
    }
    return out;
}

std::string flat(std::string_view text) {
    std::string joined;
    joined.reserve(text.size());
    bool pending_space = false;
    for (std::size_t at = 0; at < text.size();) {
        const char32_t c = next_character(text, at);
        if (is_white_space(c)) {
            // A space is only noted here and written when another character follows. Leading white
            // space finds `joined` empty and trailing white space is never written, so "  a \n b "
            // becomes "a b".
            pending_space = !joined.empty();
            continue;
        }
        if (pending_space) joined.push_back(' ');
        pending_space = false;
        append_utf8(joined, c);
    }
    return visible(joined, Breaks::Escape);
}

std::string shown_argument(std::string_view text) {
    // Tabs and line breaks are escaped by this pass, so the white space left to find below is the
    // plain space and other spaces that are not invisible.
    const std::string escaped = visible(text, Breaks::Escape);
    std::string out;
    out.reserve(escaped.size());
    bool spaced = false;
    for (std::size_t at = 0; at < escaped.size();) {
        const char32_t c = next_character(escaped, at);
        if (in(AMBIGUOUS_IN_WORD, c)) {
            append_escape(out, c);
            continue;
        }
        spaced = spaced || is_white_space(c);
        append_utf8(out, c);
    }
    if (out.empty() || spaced) return "\u201C" + out + "\u201D";
    return out;
}

// An estimate from fixed column counts, not a measurement of the real font. Tabs add a flat eight
// columns wherever they stand.
std::size_t drawn_lines(std::string_view text) {
    std::size_t rows = 0;
    std::size_t width = 0;
    // Rounds up to whole rows: 50 columns give 1, 51 give 2, and an empty line still counts as 1.
    const auto close_piece = [&] { rows += std::max<std::size_t>(1, (width + ROW_COLUMNS - 1) / ROW_COLUMNS); };
    for (std::size_t at = 0; at < text.size();) {
        const char32_t c = next_character(text, at);
        if (c == U'\n') {
            close_piece();
            width = 0;
        } else if (c == U'\t') {
            width += TAB_COLUMNS;
        } else if (in(WIDE, c)) {
            width += WIDE_COLUMNS;
        } else {
            width += 1;
        }
    }
    // The last line has no break to close it. Empty text therefore takes one row, and "a\n" takes
    // two.
    close_piece();
    return rows;
}

}  // namespace host
