// Build-time generator: turns config/ into the application's constants and the front end's
// build into the compressed asset table with its perfect hash and script hashes.
//
//   embed config <app.json> <grant.json> <window-icon.rgba> <out.cpp>
//   embed assets <dist-dir> <out.cpp> <out.bin>
#include <brotli/encode.h>
#include <nlohmann/json.hpp>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "shell/assets.hpp"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void write_if_changed(const fs::path& path, const std::string& text) {
    if (fs::exists(path) && read_file(path) == text) return;
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

// A C++ string literal holding `text` exactly.
std::string literal(std::string_view text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\') { out += '\\'; out += static_cast<char>(c); }
        else if (c >= 0x20 && c < 0x7F) out += static_cast<char>(c);
        else { char buf[8]; std::snprintf(buf, sizeof buf, "\\%03o", c); out += buf; }
    }
    return out + "\"";
}

std::string base64(const unsigned char* data, std::size_t size) {
    std::string out(4 * ((size + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data, static_cast<int>(size));
    out.resize(static_cast<std::size_t>(n));
    return out;
}

std::string hash_source(std::string_view bytes) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    return "'sha256-" + base64(digest, sizeof digest) + "'";
}

int generate_config(const fs::path& app_path, const fs::path& grant_path, const fs::path& icon_path,
                    const fs::path& out_path) {
    json app = json::parse(read_file(app_path));
    json grant = json::parse(read_file(grant_path));
    std::string icon = read_file(icon_path);
    if (icon.size() != 32 * 32 * 4) throw std::runtime_error("the window icon must be 32x32 RGBA (4096 bytes)");

    // Resolve the grant: every permission named by the app's grant, looked up in its set,
    // contributes its allowed commands; a command that any granted permission denies is out.
    const json& chosen = grant.at("grants").at(app.at("grant").get<std::string>());
    std::set<std::string> allowed, denied;
    for (const auto& reference : chosen.at("permissions")) {
        std::string name = reference.get<std::string>();
        auto slash = name.find('/');
        const json& permission = grant.at("permissionSets").at(name.substr(0, slash)).at(name.substr(slash + 1));
        for (const auto& c : permission.value("allow", json::array())) allowed.insert(c.get<std::string>());
        for (const auto& c : permission.value("deny", json::array())) denied.insert(c.get<std::string>());
    }
    for (const auto& c : denied) allowed.erase(c);
    if (chosen.at("context") != "local") throw std::runtime_error("only local grants are supported");

    const json& id = app.at("identity");
    std::string version = id.at("version");
    unsigned major = 0, minor = 0, patch = 0;
    if (std::sscanf(version.c_str(), "%u.%u.%u", &major, &minor, &patch) != 3) throw std::runtime_error("bad version");

    std::ostringstream out;
    out << "// Generated from config/ by tools/embed; do not edit.\n#include \"app/app_config.hpp\"\n\nnamespace app_config {\n\n";
    out << "const Identity IDENTITY{" << literal(id.at("productName").get<std::string>()) << ", "
        << literal(id.at("mainBinaryName").get<std::string>()) << ", " << literal(id.at("packageName").get<std::string>())
        << ", " << literal(version) << ", {" << major << ", " << minor << ", " << patch << "}, "
        << literal(id.at("identifier").get<std::string>()) << ", " << literal(id.at("description").get<std::string>())
        << "};\n\n";
    out << "namespace {\nconstexpr WindowDescription windows[] = {\n";
    for (const auto& w : app.at("windows")) {
        auto flag = [&](const char* key) { return w.at(key).get<bool>() ? "true" : "false"; };
        out << "    {" << literal(w.at("label").get<std::string>()) << ", " << literal(w.at("url").get<std::string>()) << ", "
            << literal(w.at("title").get<std::string>()) << ", " << w.at("width").get<double>() << ", "
            << w.at("height").get<double>() << ", " << flag("create") << ", " << flag("resizable") << ", "
            << flag("decorations") << ", " << flag("visible") << ", " << flag("focus") << ", " << flag("center")
            << ", " << flag("maximized") << ", " << flag("alwaysOnTop") << "},\n";
    }
    out << "};\nconstexpr std::string_view grant_windows[] = {";
    for (const auto& w : chosen.at("windows")) out << literal(w.get<std::string>()) << ", ";
    out << "};\nconstexpr GrantEntry grant[] = {\n";
    for (const auto& command : allowed) {
        out << "    {" << literal(command) << ", Context::Local, grant_windows, {}},\n";
    }
    out << "};\nconstexpr std::uint8_t icon[] = {";
    for (std::size_t i = 0; i < icon.size(); ++i) out << (i % 32 == 0 ? "\n    " : "") << unsigned(static_cast<unsigned char>(icon[i])) << ",";
    out << "\n};\n}  // namespace\n\n";
    out << "const std::span<const WindowDescription> WINDOWS{windows};\n";
    out << "const std::string_view SECURITY_POLICY{" << literal(app.at("security").at("policy").get<std::string>()) << "};\n";
    out << "const std::span<const GrantEntry> GRANT{grant};\n";
    out << "const std::span<const std::uint8_t> WINDOW_ICON{icon};\n\n";
    out << "const WindowDescription* window(std::string_view label) {\n"
           "    for (const auto& w : WINDOWS) if (w.label == label) return &w;\n    return nullptr;\n}\n\n"
           "const GrantEntry* grant_for(std::string_view command) {\n"
           "    for (const auto& g : GRANT) if (g.command == command) return &g;\n    return nullptr;\n}\n\n"
           "}  // namespace app_config\n";
    write_if_changed(out_path, out.str());
    return 0;
}

std::string compress(const std::string& bytes) {
    std::string out(BrotliEncoderMaxCompressedSize(bytes.size()) + 64, '\0');
    std::size_t size = out.size();
    int quality = bytes.size() > (1u << 20) ? 9 : 11;
    if (!BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                               reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                               reinterpret_cast<std::uint8_t*>(out.data())))
        throw std::runtime_error("brotli failed");
    out.resize(size);
    return out;
}

// Hash sources of the inline scripts of an HTML page.
std::vector<std::string> inline_script_hashes(const std::string& html) {
    std::vector<std::string> hashes;
    static const std::regex script(R"(<script\b([^>]*)>([\s\S]*?)</script>)", std::regex::icase);
    for (auto it = std::sregex_iterator(html.begin(), html.end(), script); it != std::sregex_iterator(); ++it) {
        if (std::regex_search((*it)[1].str(), std::regex(R"(\bsrc\s*=)", std::regex::icase))) continue;
        hashes.push_back(hash_source((*it)[2].str()));
    }
    return hashes;
}

int generate_assets(const fs::path& dist, const fs::path& out_path, const fs::path& blob_path) {
    std::vector<std::pair<std::string, fs::path>> files;
    for (const auto& item : fs::recursive_directory_iterator(dist)) {
        if (!item.is_regular_file()) continue;
        files.emplace_back("/" + fs::relative(item.path(), dist).generic_string(), item.path());
    }
    std::sort(files.begin(), files.end());
    if (std::none_of(files.begin(), files.end(), [](auto& f) { return f.first == "/index.html"; }))
        throw std::runtime_error("the front end has no index.html");

    std::string blob;
    std::ostringstream entries, hashes, pages, page_rows;
    std::vector<std::string> keys;
    for (const auto& [key, path] : files) {
        std::string bytes = read_file(path);
        std::string packed = compress(bytes);
        entries << "    {" << literal(key) << ", {blob + " << blob.size() << ", " << packed.size() << "}, " << bytes.size()
                << "},\n";
        blob += packed;
        keys.push_back(key);
        if (key.ends_with(".js")) hashes << "    " << literal(hash_source(bytes)) << ",\n";
        if (key.ends_with(".html")) {
            auto inline_hashes = inline_script_hashes(bytes);
            if (inline_hashes.empty()) {
                page_rows << "    {" << literal(key) << ", {}},\n";
            } else {
                pages << "constexpr std::string_view page_" << keys.size() << "[] = {";
                for (auto& h : inline_hashes) pages << literal(h) << ", ";
                pages << "};\n";
                page_rows << "    {" << literal(key) << ", page_" << keys.size() << "},\n";
            }
        }
    }

    // A perfect hash by hash and displace: keys fall into buckets; the largest buckets
    // first, each gets the smallest seed that puts all its keys into free slots.
    const std::size_t slot_count = keys.size() + keys.size() / 4 + 1;
    const std::size_t bucket_count = keys.size() / 2 + 1;
    std::vector<std::vector<std::size_t>> buckets(bucket_count);
    for (std::size_t i = 0; i < keys.size(); ++i) buckets[assets::slot_hash(0, keys[i]) % bucket_count].push_back(i);
    std::vector<std::size_t> order(bucket_count);
    for (std::size_t b = 0; b < bucket_count; ++b) order[b] = b;
    // Equal sizes keep their bucket order, so the table is the same on every build.
    // (std::stable_sort would do, but libstdc++ 12's one trips newer compilers' deprecation
    // warnings inside the library.)
    std::sort(order.begin(), order.end(), [&](auto a, auto b) {
        return buckets[a].size() != buckets[b].size() ? buckets[a].size() > buckets[b].size() : a < b;
    });
    std::vector<std::uint32_t> seeds(bucket_count, 0);
    std::vector<int> slots(slot_count, -1);
    for (std::size_t b : order) {
        if (buckets[b].empty()) continue;
        for (std::uint32_t seed = 1;; ++seed) {
            if (seed == 0) throw std::runtime_error("no perfect hash found");
            std::vector<std::size_t> taken;
            bool fits = true;
            for (std::size_t i : buckets[b]) {
                std::size_t slot = assets::slot_hash(seed, keys[i]) % slot_count;
                if (slots[slot] >= 0 || std::find(taken.begin(), taken.end(), slot) != taken.end()) {
                    fits = false;
                    break;
                }
                taken.push_back(slot);
            }
            if (!fits) continue;
            for (std::size_t k = 0; k < taken.size(); ++k) slots[taken[k]] = static_cast<int>(buckets[b][k]);
            seeds[b] = seed;
            break;
        }
    }

    write_if_changed(blob_path, blob);
    std::string blob_file = fs::absolute(blob_path).string();
    if (blob_file.find_first_of("\"\\\n") != std::string::npos) throw std::runtime_error("unusable build path");
    std::ostringstream out;
    out << "// Generated from the front end's build by tools/embed; do not edit.\n#include \"shell/assets.hpp\"\n\n"
        << "asm(\".section .rodata\\n.balign 16\\novra_assets_blob:\\n.incbin \\\"" << blob_file
        << "\\\"\\n.byte 0\\n.previous\\n\");\n"
        << "extern \"C\" const std::uint8_t ovra_assets_blob[] asm(\"ovra_assets_blob\");\n\nnamespace assets {\nnamespace {\n"
        << "const std::uint8_t* const blob = ovra_assets_blob;\n"
        << "const Entry entries[] = {\n" << entries.str() << "};\n"
        << "constexpr std::uint32_t bucket_seeds[] = {";
    for (std::size_t i = 0; i < seeds.size(); ++i) out << (i % 16 == 0 ? "\n    " : "") << seeds[i] << "u,";
    out << "\n};\nconstexpr std::int32_t slots[] = {";
    for (std::size_t i = 0; i < slots.size(); ++i) out << (i % 16 == 0 ? "\n    " : "") << slots[i] << ",";
    out << "\n};\nconstexpr std::string_view script_hashes[] = {\n" << hashes.str() << "    \"\"};\n" << pages.str()
        << "const std::pair<std::string_view, std::span<const std::string_view>> page_hashes[] = {\n" << page_rows.str()
        << "};\n}  // namespace\n\nconst Table TABLE{entries, bucket_seeds, slots, std::span<const std::string_view>(script_hashes).first(std::size(script_hashes) - 1), page_hashes};\n\n}  // namespace assets\n";
    write_if_changed(out_path, out.str());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        std::vector<std::string> args(argv + 1, argv + argc);
        if (args.size() == 5 && args[0] == "config") return generate_config(args[1], args[2], args[3], args[4]);
        if (args.size() == 4 && args[0] == "assets") return generate_assets(args[1], args[2], args[3]);
        std::cerr << "usage: embed config <app.json> <grant.json> <icon.rgba> <out.cpp> | embed assets <dist> <out.cpp> <out.bin>\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << "embed: " << e.what() << "\n";
        return 1;
    }
}
