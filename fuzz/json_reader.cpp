// The agent-line reader against the library: for every text within the reader's limits,
// the same value (and the same kinds of numbers) or the same refusal; beyond them, a
// refusal. One difference is the reader's on purpose: the library stops reading at a NUL
// byte between tokens, so it takes "{}\0anything" for "{}", while no JSON text holds a NUL
// byte at all; an event line is handed on as it came, so the reader refuses it.
#include "base/json.hpp"

#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <vector>

namespace {

// How deep the library's value nests and how many values it holds, without recursion.
std::pair<int, std::size_t> shape(const json& root) {
    int deepest = 0;
    std::size_t values = 0;
    std::vector<std::pair<const json*, int>> stack{{&root, 0}};
    while (!stack.empty()) {
        auto [value, depth] = stack.back();
        stack.pop_back();
        ++values;
        if (!value->is_structured()) continue;
        deepest = std::max(deepest, depth + 1);
        for (const auto& element : *value) stack.emplace_back(&element, depth + 1);
    }
    return {deepest, values};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    json mine = parse_json(text);
    json library = json::parse(text, nullptr, false);
    if (library.is_discarded() || text.find('\0') != text.npos) {
        if (!mine.is_discarded()) std::abort();
        return 0;
    }
    if (mine.is_discarded()) {
        auto [depth, values] = shape(library);
        if (depth <= max_json_depth && values <= max_json_values) std::abort();
        return 0;
    }
    if (mine != library || dump_compact(mine) != dump_compact(library)) std::abort();
    return 0;
}
