#pragma once
// Where a download the page starts is saved: the person's download folder, under the
// name the page or server suggested, made safe to use as one file name and never the
// name of a file that is already there.
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace downloads {

// The suggested name as one plain file name: only its last path component, without
// control characters or leading dots, at most 200 bytes (cut at a character boundary),
// and "download" when nothing usable is left.
std::string safe_file_name(std::string_view suggested);

// The first of "name.ext", "name (1).ext", "name (2).ext", … in `folder` that `exists`
// says is free; empty when the first 10,000 are all taken.
std::filesystem::path free_destination(const std::filesystem::path& folder, std::string_view suggested,
                                       const std::function<bool(const std::filesystem::path&)>& exists);

}  // namespace downloads
