/*
 * Builds a page's content security policy by inserting the granted sources into the fixed base
 * text. `sources_of` reads the grant out of the artifact and yields a list of sources, and
 * `csp_for` writes that list into seven fetch directives. Whatever is missing, mistyped or not
 * granted yields an empty list, and the base policy then stands unchanged.
 */
#include "canvas/canvas_scheme_policy.hpp"

#include <array>
#include <utility>
#include <vector>

namespace canvas_scheme {
namespace {

// Gives null for a missing member and for a value that is no object, so lookups can be chained
// without throwing. The pointer refers into `value` and lives no longer than it.
const json* member(const json& value, const char* name) {
    if (!value.is_object()) return nullptr;
    auto found = value.find(name);
    return found == value.end() ? nullptr : &*found;
}

// Only entries made of these characters reach the policy text, so an agent-supplied
// entry can never add a directive or a quoted source of its own.
bool is_listable(const std::string& entry) {
    if (!entry.starts_with("https://") && !entry.starts_with("http://")) return false;
    // Spaces, semicolons, quotes and "*" are all outside this set, so a wildcard host is dropped
    // as well.
    for (char c : entry) {
        bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                       c == '.' || c == '/' || c == ':' || c == '[' || c == ']';
        if (!allowed) return false;
    }
    return true;
}

void replace_all(std::string& text, std::string_view pattern, const std::string& replacement) {
    // The search resumes behind the inserted text. The replacement may contain the pattern itself,
    // as "script-src 'self'" does, and searching from `at` again would never end.
    for (auto at = text.find(pattern); at != std::string::npos; at = text.find(pattern, at + replacement.size())) {
        text.replace(at, pattern.size(), replacement);
    }
}

// The sources the grant adds, joined by spaces; empty when the base policy applies.
std::string sources_of(ArtifactRef artifact) {
    if (!artifact) return {};
    auto content = member(*artifact, "content");
    auto network = content ? member(*content, "network") : nullptr;
    if (!network) return {};
    auto agreed = member(*network, "granted");
    if (!agreed || !agreed->is_boolean() || !agreed->get<bool>()) return {};
    auto requested = member(*network, "requested");
    auto level = requested ? member(*requested, "level") : nullptr;
    if (!level || !level->is_string()) return {};

    // The open grant adds only the "https:" source, so plain http addresses gain nothing from it.
    if (level->get_ref<const std::string&>() == "open") return "https:";
    if (level->get_ref<const std::string&>() != "hosts") return {};
    auto hosts = member(*requested, "hosts");
    if (!hosts || !hosts->is_array()) return {};
    std::string joined;
    for (const auto& entry : *hosts) {
        // A bad entry is skipped alone and the others still count; if none is left, the result is
        // empty and the base policy applies.
        if (!entry.is_string() || !is_listable(entry.get_ref<const std::string&>())) continue;
        if (!joined.empty()) joined += ' ';
        joined += entry.get_ref<const std::string&>();
    }
    return joined;
}

}  // namespace

std::string csp_for(ArtifactRef artifact) {
    std::string policy(BASE_POLICY);
    const auto sources = sources_of(artifact);
    if (sources.empty()) return policy;
    // Each pattern must match the wording of `BASE_POLICY` exactly; after a change there, an
    // unmatched directive would silently stay without the grant. The script and style patterns
    // stop before the semicolon because more keywords follow: with "https:" the result is
    // "script-src 'self' https: 'unsafe-inline' 'unsafe-eval'".
    const std::array<std::pair<std::string_view, std::string>, 7> steps{{
        {"default-src 'self' data: blob:;", "default-src 'self' data: blob: " + sources + ";"},
        {"script-src 'self'", "script-src 'self' " + sources},
        {"style-src 'self'", "style-src 'self' " + sources},
        {"img-src 'self' data: blob:;", "img-src 'self' data: blob: " + sources + ";"},
        {"font-src 'self' data:;", "font-src 'self' data: " + sources + ";"},
        {"media-src 'self' data: blob:;", "media-src 'self' data: blob: " + sources + ";"},
        {"connect-src 'self';", "connect-src 'self' " + sources + ";"},
    }};
    for (const auto& [pattern, replacement] : steps) replace_all(policy, pattern, replacement);
    return policy;
}

}  // namespace canvas_scheme
