#pragma once
// JSON as the program uses it: dynamic values whose objects keep their keys sorted
// (nlohmann's default std::map), written compactly and never throwing on stray bytes.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

using json = nlohmann::json;

// Compact JSON with sorted keys. Invalid UTF-8 in strings is replaced rather than
// thrown on, so a stray byte from the agent never ends a task mid-stream.
inline std::string dump_compact(const json& value) {
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// What one text may cost the reader. Deeper nesting, or more values, is not taken as
// JSON: a line from the agent nested a million arrays deep, or made of millions of empty
// ones, would otherwise cost hundreds of megabytes and seconds, and the page's script
// engine could not take such an event at all. No real agent line comes near either.
inline constexpr int max_json_depth = 256;
inline constexpr std::size_t max_json_values = std::size_t{1} << 19;

// Reads one JSON text with exactly the result of json::parse(text, nullptr, false) (the
// same values, the same texts refused (discarded), invalid UTF-8 included) for every
// text within the limits above; texts beyond them are refused, and so is a text holding
// a NUL byte, which the library takes for the end of its input ("{}\0more" is "{}" to
// it): an event's line travels on as it came, so what follows must never ride along. Long plain strings are
// copied in bulk rather than character by character, which is what a line carrying a
// streamed body is made of.
json parse_json(std::string_view text);

// Appends one code point (at most U+10FFFF, not a surrogate) as UTF-8.
void append_utf8(std::string& out, char32_t code);

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view text);
