// How fast agent lines are read: the program's own reader against the library's parser and
// against simdjson (its DOM, then turned into the library's values, which is what the rest
// of the program works with). Built by hand, optimised:
//
//   clang++-19 -std=c++20 -O2 -DNDEBUG -Isrc bench/json_reader_bench.cpp src/base/json.cpp -lsimdjson -o /tmp/json-bench
//
// Prints the median of 15 runs per line shape, in milliseconds per line and MiB/s.
#include "base/json.hpp"

#include <simdjson.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

json convert(simdjson::dom::element element) {
    switch (element.type()) {
        case simdjson::dom::element_type::ARRAY: {
            json out = json::array();
            for (auto child : element.get_array().value_unsafe()) out.push_back(convert(child));
            return out;
        }
        case simdjson::dom::element_type::OBJECT: {
            json out = json::object();
            for (auto field : element.get_object().value_unsafe()) out[std::string(field.key)] = convert(field.value);
            return out;
        }
        case simdjson::dom::element_type::INT64: return element.get_int64().value_unsafe();
        case simdjson::dom::element_type::UINT64: return element.get_uint64().value_unsafe();
        case simdjson::dom::element_type::DOUBLE: return element.get_double().value_unsafe();
        case simdjson::dom::element_type::STRING: return std::string(element.get_string().value_unsafe());
        case simdjson::dom::element_type::BOOL: return element.get_bool().value_unsafe();
        default: return nullptr;
    }
}

double median_ms(const std::function<void()>& work) {
    std::vector<double> times;
    for (int run = 0; run < 15; ++run) {
        auto start = std::chrono::steady_clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main() {
    std::string status = R"({"event":"status","state":"thinking","session_id":"s-12","detail":{"tokens":1234,"model":"m","tools":["a","b"]}})";
    std::string chunk = R"({"event":"ovra.http.chunk","request":"h1","seq":12,"data_base64":")" + std::string(11'184'812, 'Q') + "\"}";
    std::string listing = "{\"id\":7,\"ok\":true,\"conversations\":[";
    for (int index = 0; index < 2000; ++index) {
        if (index) listing += ',';
        listing += R"({"id":"c)" + std::to_string(index) + R"(","title":"A conversation \u00e9","updated":1766700000,"pinned":false})";
    }
    listing += "]}";
    simdjson::dom::parser parser;
    struct Shape { const char* name; const std::string* text; int repeat; };
    for (auto [name, text, repeat] : {Shape{"status event", &status, 20000}, Shape{"12 MiB chunk", &chunk, 1},
                                      Shape{"2000-entry list", &listing, 20}}) {
        simdjson::padded_string padded(*text);
        double own = median_ms([&] { for (int i = 0; i < repeat; ++i) (void)parse_json(*text); }) / repeat;
        double library = median_ms([&] { for (int i = 0; i < repeat; ++i) (void)json::parse(*text, nullptr, false); }) / repeat;
        double simd = median_ms([&] {
            for (int i = 0; i < repeat; ++i) {
                // A line arrives unpadded; the copy into padding is part of the cost.
                simdjson::padded_string line(*text);
                (void)convert(parser.parse(line).value());
            }
        }) / repeat;
        double mib = static_cast<double>(text->size()) / (1 << 20);
        std::printf("%-16s own %9.4f ms (%7.0f MiB/s)  library %9.4f ms (%7.0f MiB/s)  simdjson %9.4f ms (%7.0f MiB/s)\n", name,
                    own, mib / own * 1000, library, mib / library * 1000, simd, mib / simd * 1000);
    }
}
