#pragma once
// The building blocks of every native question: the two reply objects besides the
// agent's own, the one-question-at-a-time guard, the question record, the three dialog
// operations, and the text functions that make agent text safe and measurable before a
// person reads it. Pure: no GTK here; the dialogs are reached through `Dialogs`.
#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/dialogs.hpp"
#include "base/json.hpp"

namespace host {

// --- replies -------------------------------------------------------------------------

// {"error": message, "ok": false}: the command cannot or will not do its job.
json refused(std::string_view message);
// {"cancelled": true, "ok": true}: the person declined; nothing went to the agent.
json cancelled();

// --- one question at a time ----------------------------------------------------------

class OneAtATime;

// A process-wide set of keys, each present while a question holding it is in progress.
// The mutex covers one membership test and append, or one removal; never a dialog or an
// agent call.
class BusySet {
public:
    BusySet() = default;
    BusySet(const BusySet&) = delete;
    BusySet& operator=(const BusySet&) = delete;

    bool contains(std::string_view key) const;

private:
    friend class OneAtATime;
    friend std::optional<OneAtATime> take(BusySet& set, std::string_view key);
    mutable std::mutex mutex_;
    std::vector<std::string> keys_;
};

// Holds one key of one busy set for as long as it lives; dropping it frees the key, on
// every way out of the command that took it. Move-only.
class OneAtATime {
public:
    OneAtATime(OneAtATime&& other) noexcept;
    OneAtATime& operator=(OneAtATime&& other) noexcept;
    OneAtATime(const OneAtATime&) = delete;
    OneAtATime& operator=(const OneAtATime&) = delete;
    ~OneAtATime();

    const std::string& key() const { return key_; }

private:
    friend std::optional<OneAtATime> take(BusySet& set, std::string_view key);
    OneAtATime(BusySet& set, std::string key) : set_(&set), key_(std::move(key)) {}
    void release();

    BusySet* set_;
    std::string key_;
};

// Takes `key` in `set`, or answers nothing at once when it is already held. Never waits.
std::optional<OneAtATime> take(BusySet& set, std::string_view key);

// The folder dialog.
extern BusySet PICKING;
// Every other question.
extern BusySet ANSWERING;

// --- questions -----------------------------------------------------------------------

// What a question builder answers: the dialog's title, its body and the yes-button.
struct Question {
    std::string title;
    std::string message;
    std::string ok_label;
    bool operator==(const Question&) const = default;
};

// A yes/no question over the main window. True only when the person pressed the button
// labelled `ok_label`; every other ending (Cancel, Escape, closing, a failure to show)
// answers false.
asio::awaitable<bool> confirm_with(Dialogs& dialogs, std::string title, std::string message, std::string ok_label);

// A notice without a parent window, showing `notice_text` of the message. Returns at
// once; nothing waits for the person, so `dialogs` must outlive the notice (it is the
// process's one dialog facility).
void tell(asio::any_io_executor executor, Dialogs& dialogs, std::string title, std::string message);

// What a notice shows in place of a message too long to read.
inline constexpr std::string_view NOTICE_TOO_LONG = "The message was too long to show.";
// The message as a notice shows it: `flat`, within the character and row caps, or else
// `NOTICE_TOO_LONG`. A message of megabytes would otherwise hold the window's main loop
// while the dialog lays it out.
std::string notice_text(std::string_view message);

// A chooser for one existing folder over the main window; nothing when cancelled.
asio::awaitable<std::optional<std::filesystem::path>> pick_folder(Dialogs& dialogs, std::string title);

// --- text safety -----------------------------------------------------------------------

inline constexpr std::size_t ROW_COLUMNS = 50;
inline constexpr std::size_t TAB_COLUMNS = 8;
inline constexpr std::size_t WIDE_COLUMNS = 2;
// A question message may take this many display rows; one more is refused.
inline constexpr std::size_t MOST_ROWS = 36;
// A capped text may hold this many characters; one more is refused.
inline constexpr std::size_t MOST_CHARACTERS = 3000;
inline constexpr std::size_t PAGE_NAME_CHARACTERS = 60;
inline constexpr std::size_t TARGET_CHARACTERS = 80;

// Whether TAB and LF survive `visible` (CR never does).
enum class Breaks { Escape, Keep };

// Every invisible or control character written as "\u{hex}"; everything else unchanged.
std::string visible(std::string_view text, Breaks breaks);
// Whitespace runs collapsed to one space and trimmed, then `visible` without breaks.
std::string flat(std::string_view text);
// One command word, escaped and, when empty or holding whitespace, in curly quotes.
std::string shown_argument(std::string_view text);
// Display rows the text takes at 50 columns (at least 1 per line).
std::size_t drawn_lines(std::string_view text);

// The caps as the question builders apply them: at most `MOST_CHARACTERS` characters,
// at most `MOST_ROWS` display rows.
bool within_character_cap(std::string_view text);
bool within_row_cap(std::string_view text);

// Characters are Unicode scalar values, never bytes. Text that is not valid UTF-8 counts
// each bad byte as one replacement character.
std::size_t characters(std::string_view text);
// The first `count` characters of `text`.
std::string first_characters(std::string_view text, std::size_t count);
// `text` without Unicode White_Space at either end.
std::string trim_white_space(std::string_view text);
bool is_white_space(char32_t c);

}  // namespace host
