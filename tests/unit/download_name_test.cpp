/*
 * Checks how a suggested download name becomes a plain file name, and then a path that is not
 * taken yet. The first two tests look at the name alone; the third passes its own existence check
 * over a fixed set of paths, so none of them touches the disk.
 */
#include "shell/download_name.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace {

TEST(DownloadName, KeepsOnlyAPlainFileNameOfWhatWasSuggested) {
    const std::pair<std::string, std::string> cases[] = {
        {"report.pdf", "report.pdf"},
        {"../../.bashrc", "bashrc"},
        {"/etc/passwd", "passwd"},
        {"C:\\Users\\x\\notes.txt", "notes.txt"},
        {"..", "download"},
        {"", "download"},
        {"a\nb\x7f.txt", "ab.txt"},
        {"trailing. ", "trailing"},
        {"informe de año.md", "informe de año.md"},
    };
    for (const auto& [suggested, name] : cases) EXPECT_EQ(downloads::safe_file_name(suggested), name) << suggested;
}

TEST(DownloadName, CutsALongNameAtACharacterBoundary) {
    std::string long_name;
    for (int i = 0; i < 150; ++i) long_name += "é";  // two bytes each
    std::string name = downloads::safe_file_name(long_name);
    // The 150 letters make 300 bytes. Cut at 200, exactly 100 whole letters remain and none is
    // split.
    EXPECT_EQ(name.size(), 200u);
    EXPECT_EQ(name, long_name.substr(0, 200));
}

TEST(DownloadName, NeverPicksAFileThatIsAlreadyThere) {
    std::set<std::string> taken = {"/d/report.pdf", "/d/report (1).pdf", "/d/archive.tar.gz", "/d/README"};
    auto exists = [&](const std::filesystem::path& path) { return taken.contains(path.string()); };
    EXPECT_EQ(downloads::free_destination("/d", "report.pdf", exists), "/d/report (2).pdf");
    EXPECT_EQ(downloads::free_destination("/d", "archive.tar.gz", exists), "/d/archive.tar (1).gz");
    EXPECT_EQ(downloads::free_destination("/d", "README", exists), "/d/README (1)");
    EXPECT_EQ(downloads::free_destination("/d", "new.txt", exists), "/d/new.txt");
    // When the check says that each candidate is taken, the search gives up with an empty path.
    EXPECT_EQ(downloads::free_destination("/d", "x", [](const auto&) { return true; }), "");
}

}  // namespace
