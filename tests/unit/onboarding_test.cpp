/*
 * Checks the first setup of the program, from the typed server address to the state directory on
 * disk. The early tests fix which addresses count and compare the page's own rules with the native
 * ones. The next lay out directories by hand and check how they are classified, how a commit
 * installs a new one without losing the old, and what the page is told. The last tests run the
 * whole route on a runtime: check, question, commit, start of the agent. Throughout, a setup not
 * yet taken over is known by config.json and .manual-setup being two names of one file, so helpers
 * that write files must respect inodes and link counts.
 */
#include "setup/onboarding.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <asio/use_future.hpp>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <vector>

#include <nlohmann/json.hpp>
#include <unicode/uchar.h>
#include <unicode/uidna.h>
#include <unicode/ustring.h>

#include "base/dialogs.hpp"
#include "base/runtime.hpp"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Both addresses pass valid_api. Two are needed to tell a setup pending for the caller's address
// from one pending for another.
const std::string ADDRESS = "https://ovra.example.com/api";
const std::string OTHER = "https://other.example.org/api";

class TempDir {
public:
    TempDir() {
        std::string pattern = (fs::temp_directory_path() / "onboarding-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
    }
    // Rights are given back first, since a directory without them could not be emptied. The
    // overloads with an error code are used because a destructor must not throw.
    ~TempDir() {
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, ignored);
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// An existing file is emptied and rewritten in place, so it keeps its inode and its other names;
// tests that need a new inode write beside it and rename. The mode goes through fchmod as well,
// because open applies the umask and ignores the mode for a file that already exists.
void write_file(const fs::path& path, const std::string& text, mode_t mode = 0600) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
    ASSERT_GE(fd, 0) << path;
    ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    ::fchmod(fd, mode);
    ::close(fd);
}

// A file that cannot be opened reads as an empty string, so a comparison with "" does not prove
// that it exists.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The directory must not exist yet, or the assertion fails. In a helper, such an assertion leaves
// the helper alone and the calling test runs on. The chmod makes the mode 0700 whatever the umask
// is.
void make_private_dir(const fs::path& path) {
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0) << path;
    ::chmod(path.c_str(), 0700);
}

// A directory as `commit` leaves it: config.json and its second name .manual-setup.
void lay_out_pending(const fs::path& directory, const std::string& address) {
    make_private_dir(directory);
    write_file(directory / "config.json", R"({"ovra_api":")" + address + R"("})");
    // A hard link, not a copy: both names lead to one inode, whose link count becomes 2.
    ASSERT_EQ(::link((directory / "config.json").c_str(), (directory / ".manual-setup").c_str()), 0);
}

// A bound Unix socket at `path`, as the agent leaves it.
void make_socket(const fs::path& path) {
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The structure starts zeroed and its last byte is left out of the copy, so the path stays
    // terminated; a longer path would be cut off.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    // Binding creates the file, and closing the descriptor does not remove it. What stays is a
    // socket that nobody listens on, which is enough for checks that look at the directory.
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path;
    ::close(fd);
}

// Links are not followed, so a symbolic link is seen as a link. On failure the test is marked
// failed and a zeroed structure comes back.
struct stat lstat_of(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info;
}

std::vector<fs::path> staging_dirs(const fs::path& parent) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(parent)) {
        // Searching backwards from position 0 can match at the very start alone, which makes this
        // a prefix test.
        if (entry.path().filename().string().rfind(".unbound-", 0) == 0) found.push_back(entry.path());
    }
    return found;
}

// Checks what every successful commit must leave: the address, the marker as a second
// name of the same file, private modes.
void expect_installed(const fs::path& directory, const std::string& address) {
    EXPECT_EQ(read_file(directory / "config.json"), R"({"ovra_api":")" + address + R"("})");
    auto dir = lstat_of(directory);
    auto config = lstat_of(directory / "config.json");
    auto marker = lstat_of(directory / ".manual-setup");
    EXPECT_TRUE(S_ISDIR(dir.st_mode));
    EXPECT_EQ(dir.st_mode & 0777, 0700u);
    EXPECT_EQ(config.st_mode & 0777, 0600u);
    // Exactly two: config.json and the marker. A third name anywhere on the file system would
    // raise the count and end the pending state.
    EXPECT_EQ(config.st_nlink, 2u);
    // Inode numbers are unique within one device, so the device is compared too before the two
    // names count as one file.
    EXPECT_EQ(config.st_ino, marker.st_ino);
    EXPECT_EQ(config.st_dev, marker.st_dev);
    EXPECT_EQ(onboarding::pending(directory), address);
}

}  // namespace

// --- the server address -------------------------------------------------------------------

TEST(ValidApi, AcceptsOnlyTheNormalisedHttpsApiAddress) {
    const std::string label63(63, 'a');
    // 4 labels of 63 and dots: 255; trimmed to the boundary around 253.
    const std::string host253 = label63 + "." + label63 + "." + label63 + "." + std::string(61, 'b');
    // Three labels of 63 with their dots make 192, so a last label of 61 gives 253 and one of 62
    // gives 254. No label is over 63, so the total length alone decides between the two.
    const std::string host254 = label63 + "." + label63 + "." + label63 + "." + std::string(62, 'b');
    ASSERT_EQ(host253.size(), 253u);
    ASSERT_EQ(host254.size(), 254u);
    // Nothing is normalised on the caller's behalf. Capitals, a leading space or the default port
    // 443 are refused although a URL parser would turn them into an accepted address, so the
    // caller has to send the final form.
    const std::pair<std::string, bool> cases[]{
        {"https://ovra.example.com/api", true},
        {"https://a.b/api", true},
        {"https://ab--cd.example/api", true},
        {"https://my-org.example.co/api", true},
        {"https://xn--bcher-kva.example/api", true},  // bücher
        {"https://" + host253 + "/api", true},
        {"https://" + host254 + "/api", false},
        {"https://" + label63 + ".example/api", true},
        {"https://" + label63 + "a.example/api", false},
        {"https://example.1a/api", true},      // not a number: a name
        {"https://example.123/api", false},    // a numeric last label means IPv4
        {"https://example.0x1f/api", false},   // hexadecimal counts as a number
        {"https://example.0x/api", false},
        {"https://1.2.3.4/api", false},
        {"https://[::1]/api", false},
        {"https://xn--zz.example/api", false},  // not valid punycode
        {"https://xn--ls8h.example/api", true},
        {"https://XN--bcher-kva.example/api", false},
        {"https://Ovra.example.com/api", false},
        {"https://localhost/api", false},
        {"http://ovra.example.com/api", false},
        {"https://ovra.example.com:443/api", false},
        {"https://ovra.example.com:8443/api", false},
        {"https://ovra.example.com/api/", false},
        {"https://ovra.example.com/", false},
        {"https://ovra.example.com/api?x=1", false},
        {"https://ovra.example.com/api#top", false},
        {"https://ovra.example.com/v2/api", false},
        {"https://user@ovra.example.com/api", false},
        {"https://ovra.example.com./api", false},
        {"https://-ovra.example.com/api", false},
        {"https://ovra-.example.com/api", false},
        {"https://ovra..example.com/api", false},
        {"https://ovra_x.example.com/api", false},
        {"https://ovra.example.com/API", false},
        {" https://ovra.example.com/api", false},
        {"https://bücher.example/api", false},
        {"https:///api", false},
        {"", false},
    };
    for (const auto& [text, accepted] : cases) EXPECT_EQ(onboarding::valid_api(text), accepted) << text;
}

// The setup form in the page reviews addresses by its own rule before the native side
// checks them; both read this one table, so the form never offers an address the setup
// would refuse, nor refuses one it would take. A reviewed address reaches the setup as
// its origin + "/api"; a refused one is checked here exactly as it was typed.
TEST(ValidApi, AgreesWithTheSetupFormOnEveryTypedAddress) {
    std::ifstream file(OVRA_ADDRESS_CASES);
    ASSERT_TRUE(file) << OVRA_ADDRESS_CASES;
    const auto table = nlohmann::json::parse(file);
    // An empty table would let the loop below pass without having checked anything.
    ASSERT_FALSE(table.at("cases").empty());
    for (const auto& row : table.at("cases")) {
        const auto typed = row.at("typed").get<std::string>();
        // A row whose origin is not a string stands for an address the form refuses, and the
        // native check must then refuse the typed text too.
        const bool reviewed = row.at("origin").is_string();
        const std::string sent = reviewed ? row.at("origin").get<std::string>() + "/api" : typed;
        EXPECT_EQ(onboarding::valid_api(sent), reviewed) << typed << " sent as " << sent;
    }
}

// The setup form decodes "xn--" labels itself and judges each code point by a table of
// this computer's IDNA data (hostLabels.json), so that every engine the page runs in gives
// the answers `valid_api` gives. The table is checked here against ICU, code point by code
// point; OVRA_WRITE_HOST_LABELS=1 writes it again (after an ICU update, say).
namespace {

// The kind of one code point as the table writes it: "." when it may not appear in a label
// (mapped, disallowed, or a dot); else its direction class, "m" for a combining mark, "v"
// for a virama and its joining type.
std::string host_label_kind(const UIDNA* idna, UChar32 point) {
    if ((point >= 0xD800 && point <= 0xDFFF) || point == '.') return ".";
    // Judged after a base that composes with nothing, so a combining mark is taken as one.
    UChar in[4];
    // The base takes one unit and the code point one or two, as those above 0xFFFF need a
    // surrogate pair. That makes at most three of the four units.
    int32_t length = 0;
    in[length++] = 0x4E00;
    U16_APPEND_UNSAFE(in, length, point);
    UChar out[64];
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode status = U_ZERO_ERROR;
    // Hyphen errors depend on where the hyphen stands, not on the code point. Here "-" comes last
    // after the base and would be reported as a trailing hyphen, so these errors are masked out
    // and it gets a kind of its own.
    constexpr uint32_t hyphens = UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
    int32_t written = uidna_labelToUnicode(idna, in, length, out, 64, &info, &status);
    // The label must come back unchanged. A capital A returns as a small one and is therefore
    // mapped; an ignored code point vanishes, leaving one unit where two went in. Lengths are
    // compared first, so the memory comparison covers units that were really written.
    if (U_FAILURE(status) || (info.errors & ~hyphens) != 0 || written != length || u_memcmp(in, out, length) != 0)
        return ".";
    std::string kind;
    // The classes are grouped as the bidirectional rule for host labels needs them. Both
    // right-to-left classes count alike, and so do separators and neutrals, but Arabic and
    // European digits stay apart because one right-to-left label may not mix them.
    switch (u_charDirection(point)) {
        case U_LEFT_TO_RIGHT: kind = "L"; break;
        case U_RIGHT_TO_LEFT:
        case U_RIGHT_TO_LEFT_ARABIC: kind = "R"; break;
        case U_ARABIC_NUMBER: kind = "A"; break;
        case U_EUROPEAN_NUMBER: kind = "E"; break;
        case U_DIR_NON_SPACING_MARK: kind = "N"; break;
        case U_EUROPEAN_NUMBER_SEPARATOR:
        case U_COMMON_NUMBER_SEPARATOR:
        case U_EUROPEAN_NUMBER_TERMINATOR:
        case U_OTHER_NEUTRAL:
        case U_BOUNDARY_NEUTRAL: kind = "O"; break;
        // The classes left over have no place in a label under that rule, but they still get a
        // letter, so the kind is never empty.
        default: kind = "X"; break;
    }
    // The mask takes in all three mark categories. Marks need a flag because a label may not begin
    // with one.
    if (U_GET_GC_MASK(point) & U_GC_M_MASK) kind += "m";
    // Combining class 9 is the virama class. A zero-width joiner is permitted after such a
    // character, so whoever reads the table has to recognise it.
    if (u_getCombiningClass(point) == 9) kind += "v";
    // Needed to judge a zero-width non-joiner by its neighbours. Types without a case add no
    // letter. The Arabic letter beh, U+0628, ends up as "Rd", and the Devanagari virama, U+094D,
    // as "Nmvt".
    switch (u_getIntPropertyValue(point, UCHAR_JOINING_TYPE)) {
        case U_JT_DUAL_JOINING: kind += "d"; break;
        case U_JT_LEFT_JOINING: kind += "l"; break;
        case U_JT_RIGHT_JOINING: kind += "r"; break;
        case U_JT_TRANSPARENT: kind += "t"; break;
        default: break;
    }
    return kind;
}

// Every code point's kind, as runs: the kind, then how many code points in a row have it.
std::string host_label_runs() {
    UErrorCode status = U_ZERO_ERROR;
    // Neither the bidirectional check nor the joiner check is switched on, so ICU does not report
    // those errors here; they depend on the whole label, and the kinds carry the data for them.
    // The nontransitional options keep characters such as the German sharp s instead of mapping
    // them.
    UIDNA* idna = uidna_openUTS46(UIDNA_NONTRANSITIONAL_TO_ASCII | UIDNA_NONTRANSITIONAL_TO_UNICODE, &status);
    EXPECT_TRUE(U_SUCCESS(status));
    std::string runs;
    std::string kind;
    long count = 0;
    for (UChar32 point = 0; point <= 0x10FFFF; ++point) {
        std::string next = host_label_kind(idna, point);
        if (next == kind) {
            ++count;
            continue;
        }
        // The count is zero just before the first code point, so no empty run is written. Kinds L,
        // L and "." in a row would give "L2,.1".
        if (count) runs += (runs.empty() ? "" : ",") + kind + std::to_string(count);
        kind = next;
        count = 1;
    }
    // The last run meets no change of kind inside the loop, so it is added here.
    runs += "," + kind + std::to_string(count);
    uidna_close(idna);
    return runs;
}

}  // namespace

TEST(ValidApi, TheSetupFormsHostLabelTableIsThisComputersIdnaData) {
    std::ifstream file(OVRA_HOST_LABELS);
    ASSERT_TRUE(file) << OVRA_HOST_LABELS;
    auto table = nlohmann::json::parse(file);
    const std::string runs = host_label_runs();
    // The variable's presence counts, whatever its value. The table in memory is changed along
    // with the file, so the comparison below passes after a rewrite.
    if (std::getenv("OVRA_WRITE_HOST_LABELS")) {
        table["runs"] = runs;
        std::ofstream(OVRA_HOST_LABELS) << table.dump(1) << "\n";
    }
    // Comparing inside EXPECT_TRUE keeps both long strings out of the failure message, which names
    // the file and the remedy instead.
    EXPECT_TRUE(table.at("runs").get<std::string>() == runs)
        << OVRA_HOST_LABELS << " differs from this computer's IDNA data; OVRA_WRITE_HOST_LABELS=1 writes it again";
}

// --- profile and pending ------------------------------------------------------------------

class StateDirectory : public ::testing::Test {
protected:
    // The order matters: parent is built from temp and dir from parent, and members are
    // initialised as declared. Only parent is created in SetUp; dir stays absent until a test
    // makes it.
    TempDir temp;
    fs::path parent = temp.path() / "config";
    fs::path dir = parent / "ovra-edge";
    void SetUp() override { make_private_dir(parent); }
};

// "fresh" means absent, or private and holding nothing but a config with an empty address.
// "existing" needs a regular config file with an address, whatever else lies there. The remaining
// layouts are "unknown", so a directory the program does not understand is never taken for a new
// one.
TEST_F(StateDirectory, ProfileRecognisesFreshExistingAndUnknown) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> lay_out;
        const char* expected;
    };
    // Modes 0750 and 0705 open the directory to the group and to others separately, so a check of
    // one set of bits alone would be caught.
    const Case cases[]{
        {"absent", [](const fs::path&) {}, "fresh"},
        {"empty private", [](const fs::path& d) { make_private_dir(d); }, "fresh"},
        {"empty 0755",
         [](const fs::path& d) {
             make_private_dir(d);
             ::chmod(d.c_str(), 0755);
         },
         "unknown"},
        {"empty 0750",
         [](const fs::path& d) {
             make_private_dir(d);
             ::chmod(d.c_str(), 0750);
         },
         "unknown"},
        {"empty 0705",
         [](const fs::path& d) {
             make_private_dir(d);
             ::chmod(d.c_str(), 0705);
         },
         "unknown"},
        {"empty address only",
         [](const fs::path& d) {
             make_private_dir(d);
             write_file(d / "config.json", R"({"ovra_api":""})");
         },
         "fresh"},
        {"empty address and more",
         [](const fs::path& d) {
             make_private_dir(d);
             write_file(d / "config.json", R"({"ovra_api":"","x":1})");
         },
         "unknown"},
        {"blank address",
         [](const fs::path& d) {
             make_private_dir(d);
             write_file(d / "config.json", R"({"ovra_api":"   "})");
         },
         "unknown"},
        {"unicode-blank address",
         [](const fs::path& d) {
             make_private_dir(d);
             // Not a raw string, so the file holds the blank characters themselves and not JSON
             // escapes. An address of blanks is neither empty nor usable.
             write_file(d / "config.json", "{\"ovra_api\":\"\u3000\u2028\"}");
         },
         "unknown"},
        {"an address, other keys too",
         [](const fs::path& d) {
             make_private_dir(d);
             write_file(d / "config.json", R"({"ovra_api":"https://x.example/api","token":"t"})");
             write_file(d / "identity.json", "{}");
         },
         "existing"},
        {"address not a string",
         [](const fs::path& d) {
             make_private_dir(d);
             write_file(d / "config.json", R"({"ovra_api":7})");
         },
         "unknown"},
        {"not JSON",
         [](const fs::path& d) {
             make_private_dir(d);
             write_file(d / "config.json", "{");
         },
         "unknown"},
        {"identity beside a fresh config",
         [](const fs::path& d) {
             make_private_dir(d);
             write_file(d / "config.json", R"({"ovra_api":""})");
             write_file(d / "identity.json", "{}");
         },
         "unknown"},
        {"foreign file in an empty directory",
         [](const fs::path& d) {
             make_private_dir(d);
             write_file(d / "notes.txt", "");
         },
         "unknown"},
        {"config.json is a directory",
         [](const fs::path& d) {
             make_private_dir(d);
             make_private_dir(d / "config.json");
         },
         "unknown"},
        {"config.json is a symbolic link to a good file",
         [](const fs::path& d) {
             make_private_dir(d);
             // The target would count as "existing" if it were config.json itself, so the link
             // alone makes the difference.
             write_file(d.parent_path() / "elsewhere.json", R"({"ovra_api":"https://x.example/api"})");
             fs::create_symlink(d.parent_path() / "elsewhere.json", d / "config.json");
         },
         "unknown"},
        {"config.json is a FIFO",
         [](const fs::path& d) {
             // A plain open for reading would block on a FIFO until a writer came, so a profile
             // that opened it that way would hang here.
             make_private_dir(d);
             ::mkfifo((d / "config.json").c_str(), 0600);
         },
         "unknown"},
        {"the directory is a symbolic link",
         [](const fs::path& d) {
             make_private_dir(d.parent_path() / "real");
             fs::create_directory_symlink(d.parent_path() / "real", d);
         },
         "unknown"},
        {"the directory is a file",
         [](const fs::path& d) { write_file(d, ""); }, "unknown"},
    };
    for (const auto& c : cases) {
        // The whole parent goes, not just the directory, because some layouts put a file or a
        // second directory beside it.
        fs::remove_all(parent);
        make_private_dir(parent);
        c.lay_out(dir);
        EXPECT_EQ(onboarding::profile(dir), c.expected) << c.what;
    }
}

TEST_F(StateDirectory, ProfileBelowAFileIsUnknown) {
    write_file(parent / "file", "");
    EXPECT_EQ(onboarding::profile(parent / "file" / "ovra-edge"), "unknown");  // ENOTDIR, not "not found"
    EXPECT_EQ(onboarding::pending(parent / "file" / "ovra-edge"), std::nullopt);
}

TEST_F(StateDirectory, PathsWithANulByteAreNeverTakenForShorterOnes) {
    lay_out_pending(dir, ADDRESS);
    // The length of 2 keeps the NUL in the string. Passed to the system as a C string, this path
    // would end before it and name the pending directory, giving "existing" and an address instead
    // of a refusal.
    const fs::path with_nul(dir.string() + std::string("\0x", 2));
    EXPECT_EQ(onboarding::profile(with_nul), "unknown");
    EXPECT_EQ(onboarding::pending(with_nul), std::nullopt);
    EXPECT_EQ(onboarding::write_initial(with_nul, ADDRESS), std::errc::invalid_argument);
}

TEST_F(StateDirectory, PendingOnlyForThisProgramsUnadoptedSetup) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> change;
        std::optional<std::string> expected;
    };
    // The agent's identity may be there, but its socket means it has taken over. The third name
    // outside the directory cannot be found by listing it, just by the link count of 3. The
    // subdirectory case uses the permitted name identity.json, so the type has to be checked as
    // well.
    const Case cases[]{
        {"as committed", [](const fs::path&) {}, ADDRESS},
        {"with the agent's identity", [](const fs::path& d) { write_file(d / "identity.json", "{}"); }, ADDRESS},
        {"the agent's socket exists", [](const fs::path& d) { make_socket(d / "control.sock"); }, std::nullopt},
        {"the agent replaced the file",
         [](const fs::path& d) {
             // The content is the same, but the rename brings in a new inode. The marker then
             // names the old file alone, and the two no longer match.
             write_file(d / "config.json.new", R"({"ovra_api":")" + ADDRESS + R"("})");
             fs::rename(d / "config.json.new", d / "config.json");
         },
         std::nullopt},
        {"a third name", [](const fs::path& d) { ::link((d / "config.json").c_str(), (d / "x").c_str()); },
         std::nullopt},
        {"a third name outside the directory",
         [](const fs::path& d) { ::link((d / "config.json").c_str(), (d.parent_path() / "elsewhere.json").c_str()); },
         std::nullopt},
        {"a foreign file", [](const fs::path& d) { write_file(d / "notes.txt", ""); }, std::nullopt},
        {"a subdirectory", [](const fs::path& d) { make_private_dir(d / "identity.json"); }, std::nullopt},
        {"readable by others", [](const fs::path& d) { ::chmod((d / "config.json").c_str(), 0644); }, std::nullopt},
        {"marker is a symbolic link",
         [](const fs::path& d) {
             fs::remove(d / ".manual-setup");
             fs::create_symlink("config.json", d / ".manual-setup");
         },
         std::nullopt},
        {"name not UTF-8",
         [](const fs::path& d) { write_file(d / std::string("\xff\xfe"), ""); }, std::nullopt},
    };
    for (const auto& c : cases) {
        // One case leaves elsewhere.json in the parent. It is a name of the old inode and adds
        // nothing to the link count of the file laid out next.
        fs::remove_all(dir);
        lay_out_pending(dir, ADDRESS);
        c.change(dir);
        EXPECT_EQ(onboarding::pending(dir), c.expected) << c.what;
    }
}

TEST_F(StateDirectory, PendingNeedsExactlyTheOneMemberWithAValidAddress) {
    // The first row rewrites the file with the same text and still counts, which shows that the
    // rows after it fail by their content and not by the rewriting.
    const std::pair<std::string, bool> contents[]{
        {R"({"ovra_api":"https://ovra.example.com/api"})", true},
        {R"({"ovra_api":"https://ovra.example.com/api","x":1})", false},
        {R"({"ovra_api":"https://ovra.example.com/api/"})", false},
        {R"({"ovra_api":"http://ovra.example.com/api"})", false},
    };
    for (const auto& [text, counted] : contents) {
        fs::remove_all(dir);
        lay_out_pending(dir, ADDRESS);
        write_file(dir / "config.json", text);  // same inode, new content
        EXPECT_EQ(onboarding::pending(dir).has_value(), counted) << text;
    }
}

// --- commit ----------------------------------------------------------------------------------

TEST_F(StateDirectory, CommitOnAnAbsentDirectoryCreatesItsParents) {
    const fs::path deep = temp.path() / "a" / "b" / "ovra-edge";
    // commit returns an error code, which is false on success. The last argument is what the
    // caller believes about the directory: no value for fresh, an address for a setup pending with
    // it.
    ASSERT_FALSE(onboarding::commit(deep, ADDRESS, std::nullopt));
    expect_installed(deep, ADDRESS);
    EXPECT_EQ(lstat_of(temp.path() / "a").st_mode & 0777, 0700u);
    EXPECT_EQ(lstat_of(temp.path() / "a" / "b").st_mode & 0777, 0700u);
    EXPECT_TRUE(staging_dirs(deep.parent_path()).empty()) << "the emptied staging directory is removed";
    // For profile, a committed setup is "existing" although the agent has not adopted it; pending
    // is what tells the two apart.
    EXPECT_EQ(onboarding::profile(deep), "existing");
}

TEST_F(StateDirectory, CommitTakesATrailingSeparatorForTheDirectoryItself) {
    // With a trailing separator, the file name of a path is empty and its parent is the directory
    // itself. Split that way, the staging directory would end up inside the directory to be
    // replaced.
    ASSERT_FALSE(onboarding::commit(fs::path(dir.string() + "/"), ADDRESS, std::nullopt));
    expect_installed(dir, ADDRESS);
}

TEST_F(StateDirectory, CommitSwapsAnExistingFreshDirectoryAndKeepsTheOldOne) {
    make_private_dir(dir);
    write_file(dir / "config.json", R"({"ovra_api":""})");
    const auto old_inode = lstat_of(dir).st_ino;
    ASSERT_FALSE(onboarding::commit(dir, ADDRESS, std::nullopt));
    expect_installed(dir, ADDRESS);
    auto staging = staging_dirs(parent);
    ASSERT_EQ(staging.size(), 1u);
    EXPECT_EQ(lstat_of(staging[0]).st_mode & 0777, 0700u);
    // The same inode shows that the old directory was moved as a whole and not copied, so whatever
    // it held is still there.
    EXPECT_EQ(lstat_of(staging[0] / "edge").st_ino, old_inode);
    EXPECT_EQ(read_file(staging[0] / "edge" / "config.json"), R"({"ovra_api":""})");
}

TEST_F(StateDirectory, CommitRedoesAPendingSetup) {
    lay_out_pending(dir, ADDRESS);
    ASSERT_FALSE(onboarding::commit(dir, OTHER, ADDRESS));
    expect_installed(dir, OTHER);
    auto staging = staging_dirs(parent);
    ASSERT_EQ(staging.size(), 1u);
    // Both names of the config moved along with their directory, so the link count is still 2 and
    // the old setup still reads as pending in its new place.
    EXPECT_EQ(onboarding::pending(staging[0] / "edge"), ADDRESS);
}

TEST_F(StateDirectory, CommitOfTheSameAddressWritesNothing) {
    lay_out_pending(dir, ADDRESS);
    // Inodes are compared because the content would be equal either way: a setup written anew has
    // other inodes, even for the same address.
    const auto before = lstat_of(dir / "config.json");
    const auto dir_before = lstat_of(dir);
    ASSERT_FALSE(onboarding::commit(dir, ADDRESS, ADDRESS));
    EXPECT_EQ(lstat_of(dir / "config.json").st_ino, before.st_ino);
    EXPECT_EQ(lstat_of(dir).st_ino, dir_before.st_ino);
    EXPECT_TRUE(staging_dirs(parent).empty());
}

TEST_F(StateDirectory, CommitRefusesWhenTheDirectoryIsNotWhatTheCallerSaw) {
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> lay_out;
        std::optional<std::string> previous;
    };
    // In the second case nothing is laid out, and an absent directory counts as fresh. A mismatch
    // in either direction is refused, so a caller with an outdated view cannot overwrite what has
    // changed since.
    const Case cases[]{
        {"caller saw fresh, it is pending", [](const fs::path& d) { lay_out_pending(d, ADDRESS); }, std::nullopt},
        {"caller saw pending, it is fresh", [](const fs::path&) {}, ADDRESS},
        {"caller saw pending, another address", [](const fs::path& d) { lay_out_pending(d, OTHER); }, ADDRESS},
        {"caller saw pending, the agent took over",
         [](const fs::path& d) {
             lay_out_pending(d, ADDRESS);
             make_socket(d / "control.sock");
         },
         ADDRESS},
        {"caller saw fresh, it is foreign",
         [](const fs::path& d) {
             make_private_dir(d);
             write_file(d / "notes.txt", "mine");
         },
         std::nullopt},
    };
    for (const auto& c : cases) {
        fs::remove_all(parent);
        make_private_dir(parent);
        c.lay_out(dir);
        EXPECT_EQ(onboarding::commit(dir, OTHER, c.previous), onboarding::setup_changed()) << c.what;
        // A refused commit must leave no staging directory beside the real one.
        EXPECT_TRUE(staging_dirs(parent).empty()) << c.what;
    }
    EXPECT_EQ(onboarding::setup_changed().message(), "Setup changed");
}

TEST_F(StateDirectory, CommitRefusesWhileAnotherSetupHoldsTheLock) {
    make_private_dir(dir);
    // An flock belongs to the open file description, not to the process. The commit opens the
    // directory anew and so meets this lock even though the same test holds it.
    int held = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    EXPECT_EQ(onboarding::commit(dir, ADDRESS, std::nullopt), onboarding::setup_changed());
    ::close(held);
    EXPECT_TRUE(fs::is_empty(dir));
    // Nothing but the lock has changed, so the refusal above was due to the lock alone.
    EXPECT_FALSE(onboarding::commit(dir, ADDRESS, std::nullopt));
}

TEST_F(StateDirectory, CommitNoticesADirectoryReplacedAfterItWasLocked) {
    lay_out_pending(dir, ADDRESS);
    int checks = 0;
    // Under the lock, someone moves the directory away and puts an equal-looking one in
    // its place: the precondition still holds, but the locked directory is gone.
    auto holds = [&](const fs::path& d, const std::optional<std::string>& previous) {
        // The second check is the one made under the lock. The swap happens before the real check
        // runs, which then looks at the replacement and finds it in order, so commit_with has to
        // notice the exchange in some other way.
        if (++checks == 2) {
            fs::rename(d, parent / "moved");
            lay_out_pending(d, ADDRESS);
        }
        return onboarding::setup_holds(d, previous);
    };
    EXPECT_EQ(onboarding::commit_with(dir, OTHER, ADDRESS, holds), onboarding::setup_changed());
    EXPECT_EQ(onboarding::pending(dir), ADDRESS);
    EXPECT_EQ(onboarding::pending(parent / "moved"), ADDRESS);
}

TEST_F(StateDirectory, CommitChecksAgainRightBeforeTheSwap) {
    lay_out_pending(dir, ADDRESS);
    int checks = 0;
    auto holds = [&](const fs::path& d, const std::optional<std::string>& previous) {
        // The third check comes after the new directory was prepared. The socket is made before
        // the real check looks, so that check fails and the swap must not take place.
        if (++checks == 3) make_socket(d / "control.sock");  // the agent started meanwhile
        return onboarding::setup_holds(d, previous);
    };
    EXPECT_EQ(onboarding::commit_with(dir, OTHER, ADDRESS, holds), onboarding::setup_changed());
    EXPECT_EQ(checks, 3);
    EXPECT_EQ(read_file(dir / "config.json"), R"({"ovra_api":")" + ADDRESS + R"("})");
}

TEST_F(StateDirectory, CommitNeverReplacesADirectoryThatAppearsJustBeforeTheRename) {
    int checks = 0;
    // The directory was absent, so nothing was locked; an empty one, still fresh, turns
    // up after the last check.
    auto holds = [&](const fs::path& d, const std::optional<std::string>& previous) {
        // The order is the reverse of the tests above: the check answers first, and the directory
        // appears after it. The commit then goes on with an answer that is already out of date,
        // and the rename itself has to refuse.
        bool held = onboarding::setup_holds(d, previous);
        if (++checks == 2) make_private_dir(d);
        return held;
    };
    EXPECT_TRUE(onboarding::commit_with(dir, ADDRESS, std::nullopt, holds));
    // Two checks and not three: with no directory to lock, the one made under the lock is left
    // out.
    EXPECT_EQ(checks, 2);
    EXPECT_TRUE(fs::is_empty(dir)) << "the directory that appeared is left as it was";
}

TEST_F(StateDirectory, CommitWhenTheParentIsAFileFails) {
    write_file(temp.path() / "plain", "");
    const fs::path below = temp.path() / "plain" / "ovra-edge";
    // The directory cannot even be looked at, so it is not a fresh one.
    EXPECT_EQ(onboarding::commit(below, ADDRESS, std::nullopt), onboarding::setup_changed());
    EXPECT_EQ(read_file(temp.path() / "plain"), "");
}

// Even an empty private directory is refused, though profile calls it fresh. Replacing an existing
// directory is left to commit, which swaps it.
TEST_F(StateDirectory, WriteInitialFailsOnAnExistingDirectory) {
    make_private_dir(dir);
    auto error = onboarding::write_initial(dir, ADDRESS);
    EXPECT_EQ(error, std::errc::file_exists);
    EXPECT_FALSE(fs::exists(dir / "config.json"));
}

// --- the manual-setup marker ------------------------------------------------------------------

TEST_F(StateDirectory, RetireMarkerRemovesOnlyTheSecondNameOfTheConfig) {
    // Removing the marker ends the pending state while config.json keeps its content: the link
    // count falls from 2 to 1, and the address stays in force.
    lay_out_pending(dir, ADDRESS);
    ASSERT_FALSE(onboarding::retire_marker(dir));
    EXPECT_FALSE(fs::exists(dir / ".manual-setup"));
    EXPECT_EQ(lstat_of(dir / "config.json").st_nlink, 1u);
    EXPECT_EQ(onboarding::pending(dir), std::nullopt);
    EXPECT_FALSE(onboarding::retire_marker(dir)) << "an absent marker is fine";

    fs::remove_all(dir);
    lay_out_pending(dir, ADDRESS);
    write_file(dir / "config.json.new", "{}");
    fs::rename(dir / "config.json.new", dir / "config.json");  // the agent rewrote it
    // Success here does not mean that the marker is gone. It is now the last name of the old file,
    // and it is kept because it no longer belongs to the config.
    ASSERT_FALSE(onboarding::retire_marker(dir));
    EXPECT_TRUE(fs::exists(dir / ".manual-setup"));
}

TEST_F(StateDirectory, RetireMarkerReportsAMissingConfig) {
    make_private_dir(dir);
    write_file(dir / ".manual-setup", "");
    // Without a config there is nothing to compare the marker with, so an error comes back and the
    // marker stays.
    EXPECT_EQ(onboarding::retire_marker(dir), std::errc::no_such_file_or_directory);
    EXPECT_TRUE(fs::exists(dir / ".manual-setup"));
}

// --- the page global --------------------------------------------------------------------------

TEST_F(StateDirectory, InitScriptTellsThePageAboutSetup) {
    const std::string head = "Object.defineProperty(window,'__OVRA_PORTABLE__',{value:Object.freeze(";
    // The keys stand in alphabetical order because the JSON library sorts object members by
    // default. The closing text ends the freeze call, the property descriptor and the outer call.
    EXPECT_EQ(onboarding::init_script_for(dir), head + R"({"context":null,"previous":null,"profile":"fresh"})" + ")});");

    ASSERT_FALSE(onboarding::commit(dir, ADDRESS, std::nullopt));
    // A pending setup is shown to the page as "fresh" with its address under "previous", although
    // profile itself says "existing". Once the socket exists, the address is withdrawn and the
    // true profile is shown.
    EXPECT_EQ(onboarding::init_script_for(dir),
              head + R"({"context":null,"previous":"https://ovra.example.com/api","profile":"fresh"})" + ")});");

    make_socket(dir / "control.sock");
    EXPECT_EQ(onboarding::init_script_for(dir),
              head + R"({"context":null,"previous":null,"profile":"existing"})" + ")});");
}

TEST_F(StateDirectory, InitScriptReadsTheProgramsStateDirectory) {
    ::setenv("OVRA_EDGE_STATE_DIR", dir.c_str(), 1);
    // init_script takes no path; the variable set above leads it to this directory and is removed
    // again at the end, so that other tests do not inherit it.
    lay_out_pending(dir, ADDRESS);
    EXPECT_NE(onboarding::init_script().find(R"("previous":"https://ovra.example.com/api")"), std::string::npos);
    ::unsetenv("OVRA_EDGE_STATE_DIR");
}

// --- the setup route --------------------------------------------------------------------------

namespace {

// Questions wait until the test answers them.
class HeldDialogs : public Dialogs {
public:
    explicit HeldDialogs(asio::any_io_executor executor) : executor_(std::move(executor)) {}

    asio::awaitable<bool> confirm(MessageQuestion question) override {
        // Set to the far end of time, the timer never runs out by itself. It lives in the
        // coroutine's frame, so the pointer handed to gates_ is valid just while this question is
        // open.
        asio::steady_timer gate(executor_, asio::steady_timer::time_point::max());
        {
            // The block ends the lock before the wait. Held across it, the mutex would shut out
            // answer, which is the one thing that can end the wait.
            std::lock_guard lock(mutex_);
            questions_.push_back(question);
            gates_.push_back(&gate);
        }
        // Raised after the registration, so a test that sees the new count finds the question and
        // its gate already in the lists.
        asked_.fetch_add(1);
        // Moving the expiry cancels a wait in progress, which completes with an error. The tuple
        // form returns that error as a value instead of throwing it into the route.
        co_await gate.async_wait(asio::experimental::as_tuple(asio::use_awaitable));
        std::lock_guard lock(mutex_);
        co_return answer_;
    }
    asio::awaitable<void> tell(std::string, std::string, std::string) override { co_return; }
    asio::awaitable<std::optional<std::filesystem::path>> pick_folder(std::string, std::string) override {
        co_return std::nullopt;
    }

    // Answers every open question. The runtime has one task thread, so the posted
    // release never runs between a question's registration and its wait; a release that
    // comes first makes the wait end at once.
    void answer(bool yes) {
        std::lock_guard lock(mutex_);
        answer_ = yes;
        for (auto* gate : gates_) {
            // A timer may not be used by two threads at once, so the test thread posts the change
            // to the executor on which the coroutine waits.
            asio::post(executor_, [gate] { gate->expires_at(asio::steady_timer::time_point::min()); });
        }
        // Released gates are dropped at once, because their coroutines end and take the timers
        // with them; a later answer must not touch them.
        gates_.clear();
    }
    // Gives up after five seconds without an error, so a missing question shows in the
    // expectations that follow.
    void wait_for_questions(int count) {
        for (int i = 0; i < 500 && asked_.load() < count; ++i) std::this_thread::sleep_for(10ms);
    }
    int asked() const { return asked_.load(); }
    // At least one question must have been asked, as the list is not checked for being empty.
    MessageQuestion last() {
        std::lock_guard lock(mutex_);
        return questions_.back();
    }

private:
    asio::any_io_executor executor_;
    std::mutex mutex_;
    std::vector<MessageQuestion> questions_;
    std::vector<asio::steady_timer*> gates_;
    std::atomic<int> asked_{0};
    bool answer_ = false;
};

class SetupRoute : public StateDirectory {
protected:
    // Declared before the dialogs and the context, which take its executor and its pool when they
    // are built; it is therefore also destroyed after them.
    Runtime runtime{1, 2};
    HeldDialogs dialogs{runtime.executor()};
    bool window = true;
    // Counts calls of the start callback, which the runtime makes while the test thread reads the
    // number, hence atomic.
    std::atomic<int> starts{0};
    // No value stands for an agent that started; a text is the reason why it did not.
    std::optional<std::string> start_result;
    onboarding::SetupContext context{dialogs, runtime.blocking_pool(), [this] { return window; },
                                     [this] {
                                         starts.fetch_add(1);
                                         return start_result;
                                     },
                                     [this] { return dir; }};

    // Runs the route on the runtime and returns a future, which leaves the test thread free to
    // answer the question. Calling get before answering would block for as long as the question is
    // open.
    std::future<json> route(json changes, std::optional<std::string> language = "en",
                            std::optional<std::string> previous = std::nullopt) {
        return asio::co_spawn(runtime.executor(),
                              onboarding::configure(context, std::move(changes), std::move(language), std::move(previous)),
                              asio::use_future);
    }
    json answered(std::future<json> reply, bool yes) {
        dialogs.wait_for_questions(dialogs.asked() + 1);
        dialogs.answer(yes);
        return reply.get();
    }
};

}  // namespace

TEST_F(SetupRoute, RefusesAnythingButTheOneValidAddressWithoutAsking) {
    const json cases[]{
        {{"ovra_api", ADDRESS}, {"other", 1}},
        {{"ovra_api", "https://ovra.example.com/api/"}},
        {{"ovra_api", "https://ovra.example.com:8443/api"}},
        {{"ovra_api", 7}},
        json::array({ADDRESS}),
        json(nullptr),
    };
    // get returns although nobody answers, so the route ended by itself; a question would have
    // kept it waiting.
    for (const auto& changes : cases) EXPECT_EQ(route(changes).get(), json({{"ok", false}})) << changes;
    EXPECT_EQ(dialogs.asked(), 0);
    // The flag has to be down again after refusals too, not just after a completed setup.
    EXPECT_FALSE(onboarding::PENDING.load());
}

TEST_F(SetupRoute, AsksInSpanishOnlyForEs) {
    // The match is exact: a region suffix or capitals lead to English, and so does a missing
    // language.
    const std::pair<std::optional<std::string>, bool> cases[]{
        {"es", true}, {"es-MX", false}, {"ES", false}, {"en", false}, {std::nullopt, false}};
    for (const auto& [language, spanish] : cases) {
        auto reply = route({{"ovra_api", ADDRESS}}, language);
        dialogs.wait_for_questions(dialogs.asked() + 1);
        MessageQuestion q = dialogs.last();
        // Declining keeps the directory absent, so the next language starts from the same fresh
        // state and may ask again.
        dialogs.answer(false);
        reply.get();
        const std::string label = language.value_or("(none)");
        if (spanish) {
            EXPECT_EQ(q.title, "¿Usar esta dirección de Ovra?") << label;
            // The person sees the origin without "/api", although the full address is what gets
            // stored.
            EXPECT_EQ(q.message, "Confirma que tu organización te dio esta dirección.\n\nhttps://ovra.example.com");
            EXPECT_EQ(q.yes_label, "Usar dirección");
            EXPECT_EQ(q.no_label, "Cancelar");
        } else {
            EXPECT_EQ(q.title, "Use this Ovra address?") << label;
            EXPECT_EQ(q.message, "Confirm that your organization gave you this address.\n\nhttps://ovra.example.com");
            EXPECT_EQ(q.yes_label, "Use address");
            EXPECT_EQ(q.no_label, "Cancel");
        }
        EXPECT_EQ(q.parent, "main");
    }
}

TEST_F(SetupRoute, ADeclinedQuestionLeavesTheDirectoryUntouched) {
    auto reply = answered(route({{"ovra_api", ADDRESS}}), false);
    // "cancelled" sets a refusal by the person apart from one by the program, which answers with
    // "ok" false alone.
    EXPECT_EQ(reply, json({{"cancelled", true}, {"ok", false}}));
    EXPECT_FALSE(fs::exists(dir));
    EXPECT_EQ(starts.load(), 0);
}

TEST_F(SetupRoute, AConfirmedSetupIsCommittedAndStartsTheAgent) {
    auto reply = answered(route({{"ovra_api", ADDRESS}}), true);
    EXPECT_EQ(reply, json({{"committed", true}, {"ok", true}}));
    expect_installed(dir, ADDRESS);
    EXPECT_EQ(starts.load(), 1);
    EXPECT_FALSE(onboarding::PENDING.load());

    // Resumed with the same address: nothing is written, the agent is started again,
    // and here it fails to start.
    start_result = "The bundled Ovra agent could not start: No such file or directory";
    const auto inode = lstat_of(dir / "config.json").st_ino;
    // The commit above left the directory pending, so the caller now has to name the address as
    // the previous one; without it the route would be refused.
    reply = answered(route({{"ovra_api", ADDRESS}}, "en", ADDRESS), true);
    // "committed" stays true when the agent fails to start: the address is saved, and what went
    // wrong came after it.
    EXPECT_EQ(reply, json({{"committed", true}, {"ok", false}}));
    EXPECT_EQ(lstat_of(dir / "config.json").st_ino, inode);
    EXPECT_EQ(starts.load(), 2);
}

TEST_F(SetupRoute, ASecondRouteIsRefusedWhileTheFirstQuestionIsOpen) {
    auto first = route({{"ovra_api", ADDRESS}});
    // Makes sure the first route has reached its question before the second begins; otherwise the
    // test would not show which state the second one met.
    dialogs.wait_for_questions(1);
    EXPECT_EQ(route({{"ovra_api", OTHER}}).get(), json({{"ok", false}}));
    EXPECT_EQ(dialogs.asked(), 1);
    dialogs.answer(false);
    // The refused second route had no effect on the first, which still gets its own answer.
    EXPECT_EQ(first.get(), json({{"cancelled", true}, {"ok", false}}));
    // Once the first has answered, a new route may ask again.
    auto third = route({{"ovra_api", OTHER}});
    dialogs.wait_for_questions(2);
    EXPECT_EQ(dialogs.asked(), 2);
    dialogs.answer(false);
    third.get();
}

TEST_F(SetupRoute, RefusesWhenThePreconditionOrTheWindowIsMissing) {
    EXPECT_EQ(route({{"ovra_api", ADDRESS}}, "en", ADDRESS).get(), json({{"ok", false}}));  // fresh, not pending
    lay_out_pending(dir, OTHER);
    EXPECT_EQ(route({{"ovra_api", ADDRESS}}, "en", ADDRESS).get(), json({{"ok", false}}));  // pending another
    EXPECT_EQ(route({{"ovra_api", ADDRESS}}).get(), json({{"ok", false}}));                 // not fresh
    fs::remove_all(dir);
    // The directory is absent again and the request matches that, so the missing window is the one
    // reason left for a refusal.
    window = false;
    EXPECT_EQ(route({{"ovra_api", ADDRESS}}).get(), json({{"ok", false}}));
    EXPECT_EQ(dialogs.asked(), 0);
    EXPECT_FALSE(onboarding::PENDING.load());
}

TEST_F(SetupRoute, ACommitThatLosesARaceAnswersNotOk) {
    auto reply = route({{"ovra_api", ADDRESS}});
    dialogs.wait_for_questions(1);
    // While the question is open, the person sets the directory up some other way.
    make_private_dir(dir);
    // The file is what makes the directory foreign; empty and private, it would still count as
    // fresh and the setup would go through.
    write_file(dir / "notes.txt", "theirs");
    dialogs.answer(true);
    // The route's check before the question had passed, so this refusal comes from the commit,
    // which checks again after the yes. The reply has neither "cancelled" nor "committed", and the
    // agent is not started.
    EXPECT_EQ(reply.get(), json({{"ok", false}}));
    EXPECT_EQ(read_file(dir / "notes.txt"), "theirs");
    EXPECT_FALSE(fs::exists(dir / "config.json"));
    EXPECT_EQ(starts.load(), 0);
}
