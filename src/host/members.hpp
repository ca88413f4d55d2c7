#pragma once
// Readers of agent and page JSON that the consent commands share. A member counts only
// when it has the type the reader needs; anything else is treated as absent.
#include <chrono>
#include <optional>
#include <string>

#include "host/host_text.hpp"
#include "base/json.hpp"

namespace host::members {

inline std::optional<std::string> string_member(const json& object, const char* name) {
    if (!object.is_object()) return std::nullopt;
    auto found = object.find(name);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

inline bool is_true(const json& object, const char* name) {
    if (!object.is_object()) return false;
    auto found = object.find(name);
    return found != object.end() && found->is_boolean() && found->get<bool>();
}

inline bool is_false(const json& object, const char* name) {
    if (!object.is_object()) return false;
    auto found = object.find(name);
    return found != object.end() && found->is_boolean() && !found->get<bool>();
}

// A reply whose "ok" is exactly the boolean false: the agent, or the link, refused.
inline bool refused_reply(const json& reply) { return is_false(reply, "ok"); }

// `flat` of a string member, when that is not empty.
inline std::optional<std::string> flat_member(const json& object, const char* name) {
    auto text = string_member(object, name);
    if (!text) return std::nullopt;
    std::string flattened = flat(*text);
    if (flattened.empty()) return std::nullopt;
    return flattened;
}

// The member, or JSON null when it is absent.
inline json member_or_null(const json& object, const char* name) {
    if (!object.is_object()) return nullptr;
    auto found = object.find(name);
    return found == object.end() ? json(nullptr) : *found;
}

inline void erase_all(std::string& text, std::string_view piece) {
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at)) text.erase(at, piece.size());
}

// Both caps of a question message at once.
inline bool within_caps(std::string_view text) { return within_character_cap(text) && within_row_cap(text); }

template <typename Duration>
std::chrono::milliseconds millis(Duration duration) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration);
}

}  // namespace host::members
