#pragma once
// The front end carried inside the executable: every file of the built front end, stored
// Brotli-compressed and looked up by its absolute path through a perfect hash made at
// build time. Entries are inflated only when served.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace assets {

struct Entry {
    std::string_view key;  // absolute path, e.g. "/assets/index-abc.js"
    std::span<const std::uint8_t> compressed;
    std::size_t size;      // inflated size
};

// The generated table (assets_table.cpp).
struct Table {
    std::span<const Entry> entries;
    // A perfect hash in two steps: a key's bucket picks the seed that places it in its own
    // slot (hash and displace), so a lookup is two hashes and one comparison.
    std::span<const std::uint32_t> bucket_seeds;
    std::span<const std::int32_t> slots;  // index into entries, or -1
    std::span<const std::string_view> script_hashes;  // "'sha256-…'" per script file
    // Hash sources for inline scripts of each HTML page (none today).
    std::span<const std::pair<std::string_view, std::span<const std::string_view>>> page_hashes;
};

extern const Table TABLE;

// The seeded FNV-1a hash that the build uses to place keys in slots.
std::uint32_t slot_hash(std::uint32_t seed, std::string_view key);

// The slot of a key: its bucket's seed applied to it.
std::size_t slot_of(std::span<const std::uint32_t> bucket_seeds, std::size_t slot_count, std::string_view key);

// The entry stored under exactly this key, in constant time.
const Entry* find(const Table& table, std::string_view key);

// Percent-decodes, replacing an invalid escape by U+FFFD rather than refusing the path.
std::string percent_decode(std::string_view text);

// The lookup order for a request path: one trailing "/" dropped, percent-decoded, one
// leading "/" dropped, empty -> "index.html"; then "/" + path, path + ".html",
// path + "/index.html", and finally "index.html". Null only if the table lacks even that.
const Entry* resolve(const Table& table, std::string_view request_path);

// The inflated bytes of an entry; nothing when the stored data is damaged.
std::optional<std::string> inflate(const Entry& entry);

// The MIME type served for a key, from its extension.
std::string_view mime_type(std::string_view key);

// The policy served with an HTML page: `policy` with the table's script hashes (and the
// page's own inline hashes and any nonces) appended to its script-src directive.
std::string policy_for_page(const Table& table, std::string_view policy, std::string_view key,
                            std::span<const std::string> nonces = {});

}  // namespace assets
