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

// Reads one JSON text with exactly the result of json::parse(text, nullptr, false): the
// same values, the same texts refused (discarded), invalid UTF-8 included. Long plain
// strings are copied in bulk rather than character by character, which is what a line
// carrying a streamed body is made of.
json parse_json(std::string_view text);

// Appends one code point (at most U+10FFFF, not a surrogate) as UTF-8.
void append_utf8(std::string& out, char32_t code);

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool valid_utf8(std::string_view text);
