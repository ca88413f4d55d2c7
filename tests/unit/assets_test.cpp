// The embedded front end: the lookup order of request paths, the stored entries against
// the files of the build they came from, and the policy served with the entry page.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/app_config.hpp"
#include "shell/assets.hpp"

namespace fs = std::filesystem;

namespace {

std::string read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string first_key_with(std::string_view prefix, std::string_view suffix) {
    for (const auto& entry : assets::TABLE.entries) {
        if (entry.key.starts_with(prefix) && entry.key.ends_with(suffix)) return std::string(entry.key);
    }
    return {};
}

TEST(AssetTable, ResolvesRequestPathsInItsLookupOrder) {
    std::string stylesheet = first_key_with("/assets/", ".css");
    ASSERT_FALSE(stylesheet.empty());
    const std::pair<std::string, std::string> cases[] = {
        {"/", "/index.html"},
        {"", "/index.html"},
        {"/index.html", "/index.html"},
        {"/settings", "/index.html"},          // a route of the front end, not a file
        {"/pcm-worklet.js", "/pcm-worklet.js"},  // the microphone's audio worklet, a file of its own
        {"/settings/", "/index.html"},
        {stylesheet, stylesheet},
        {stylesheet + "/", stylesheet},        // one trailing slash is dropped
        {"/%2F", "/index.html"},               // decodes to "//", which names no file
        {"/%zz", "/index.html"},               // an invalid escape stays as it is
        {"/%FF", "/index.html"},               // a byte that is not UTF-8 is replaced
    };
    for (const auto& [request, expected] : cases) {
        const assets::Entry* entry = assets::resolve(assets::TABLE, request);
        ASSERT_NE(entry, nullptr) << request;
        EXPECT_EQ(entry->key, expected) << request;
    }
}

TEST(AssetTable, PercentDecodingReplacesRatherThanRefuses) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"a%20b", "a b"}, {"%2F", "/"}, {"%zz", "%zz"}, {"%4", "%4"}, {"%", "%"},
        {"%C3%A9", "\xC3\xA9"}, {"%FF", "\xEF\xBF\xBD"}, {"%C3", "\xEF\xBF\xBD"}, {"%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (auto [input, expected] : cases) EXPECT_EQ(assets::percent_decode(input), expected) << input;
}

TEST(AssetTable, HoldsEveryBuiltFileAndInflatesItBackExactly) {
    const fs::path dist = OVRA_UI_DIST;
    std::set<std::string> on_disk;
    for (const auto& item : fs::recursive_directory_iterator(dist)) {
        if (item.is_regular_file()) on_disk.insert("/" + fs::relative(item.path(), dist).generic_string());
    }
    std::set<std::string> stored;
    for (const auto& entry : assets::TABLE.entries) {
        stored.insert(std::string(entry.key));
        EXPECT_EQ(assets::find(assets::TABLE, entry.key), &entry);
        auto bytes = assets::inflate(entry);
        ASSERT_TRUE(bytes) << entry.key;
        EXPECT_EQ(*bytes, read(dist / std::string(entry.key).substr(1))) << entry.key;
    }
    EXPECT_EQ(stored, on_disk);
    EXPECT_EQ(assets::find(assets::TABLE, "/missing.js"), nullptr);
}

TEST(AssetTable, EntryPagePolicyCarriesOneCorrectHashPerScript) {
    const fs::path dist = OVRA_UI_DIST;
    std::set<std::string> expected;
    for (const auto& item : fs::recursive_directory_iterator(dist)) {
        if (item.path().extension() != ".js") continue;
        std::string bytes = read(item.path());
        unsigned char digest[SHA256_DIGEST_LENGTH];
        SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
        unsigned char encoded[64];
        int n = EVP_EncodeBlock(encoded, digest, sizeof digest);
        expected.insert("'sha256-" + std::string(reinterpret_cast<char*>(encoded), static_cast<std::size_t>(n)) + "'");
    }
    ASSERT_FALSE(expected.empty());

    std::string policy = assets::policy_for_page(assets::TABLE, app_config::SECURITY_POLICY, "/index.html");
    // Read with plain string scans: the page has one hash per script chunk, and a regular
    // expression over that many recurses deeper than a sanitizer build's stack allows.
    const std::string directive = "script-src ";
    const std::size_t start = policy.find(directive);
    ASSERT_NE(start, std::string::npos);
    const std::size_t end = policy.find(';', start);
    ASSERT_NE(end, std::string::npos);
    const std::string sources = policy.substr(start + directive.size(), end - start - directive.size());
    std::set<std::string> found;
    std::string without_hashes = policy;
    for (std::size_t at = sources.find("'sha256-"); at != std::string::npos; at = sources.find("'sha256-", at + 1)) {
        const std::size_t close = sources.find('\'', at + 1);
        ASSERT_NE(close, std::string::npos);
        const std::string hash = sources.substr(at, close - at + 1);
        EXPECT_TRUE(found.insert(hash).second) << "duplicate " << hash;
        const std::size_t in_policy = without_hashes.find(" " + hash);
        ASSERT_NE(in_policy, std::string::npos);
        without_hashes.erase(in_policy, hash.size() + 1);
    }
    EXPECT_EQ(found, expected);
    // Only script-src grows; the rest of the policy is served as configured.
    EXPECT_EQ(without_hashes, app_config::SECURITY_POLICY);
}

TEST(AppConfig, MatchesTheBuiltInContext) {
    EXPECT_EQ(app_config::SECURITY_POLICY.size(), 216u);
    EXPECT_EQ(app_config::IDENTITY.identifier, "com.morvane.ovra.desktop");
    EXPECT_EQ(app_config::IDENTITY.parsed_version.minor, 1u);
    const app_config::WindowDescription* main = app_config::window("main");
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->title, "Ovra");
    EXPECT_EQ(main->width, 1200.0);
    EXPECT_EQ(main->height, 800.0);
    EXPECT_FALSE(main->create_at_start);
    EXPECT_EQ(app_config::GRANT.size(), 22u);
    for (std::string_view command : {"folder_add", "folder_pick", "edge_call", "event_listen", "event_unlisten", "updater_restart"})
        EXPECT_NE(app_config::grant_for(command), nullptr) << command;
    EXPECT_EQ(app_config::grant_for("window_close"), nullptr);
    EXPECT_EQ(app_config::WINDOW_ICON.size(), 4096u);
    for (std::size_t alpha = 3; alpha < app_config::WINDOW_ICON.size(); alpha += 4) ASSERT_EQ(app_config::WINDOW_ICON[alpha], 255);
}

}  // namespace
