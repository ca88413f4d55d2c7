/*
 * Classifies an agent state directory by inspecting it on disk, and creates or replaces one
 * through a staging directory and a single rename. The route in configure validates an address,
 * checks the precondition on the blocking pool, asks the person, then runs commit, which tests
 * that precondition again because the directory may change while the question is open. pending
 * builds on profile and recognises an unadopted setup by two hard-linked names for one file, the
 * trace that commit_with leaves and retire_marker removes. PENDING is the shared flag that keeps
 * two routes from overlapping.
 */
#include "setup/onboarding.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unicode/uidna.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "base/dialogs.hpp"
#include "app/edge.hpp"
#include "base/runtime.hpp"

namespace onboarding {

// Claimed with an exchange in configure and cleared by PendingRelease, so the test and the claim
// are one atomic step and two routes cannot both read false.
std::atomic<bool> PENDING{false};

namespace {

namespace fs = std::filesystem;

constexpr const char* CONFIG = "config.json";
// A second hard link to config.json, made by commit_with. Its presence, sharing the same inode, is
// what pending looks for.
constexpr const char* MARKER = ".manual-setup";
// Nothing here creates this file; pending merely tolerates it beside the other two names.
constexpr const char* IDENTITY = "identity.json";
constexpr const char* API_KEY = "ovra_api";
// A configuration larger than this is not one this program wrote or could recognise.
constexpr size_t MAX_CONFIG_BYTES = 16 * 1024 * 1024;

// The category has a single condition, so the message ignores the value it is given.
class SetupCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "onboarding"; }
    std::string message(int) const override { return "Setup changed"; }
};

// The default argument reads errno at the moment of the call, so call this directly after the
// failing system call, before anything else can overwrite it. Callers that already hold an errno
// value pass it in.
std::error_code os_error(int code = errno) { return {code, std::system_category()}; }

// A path as the kernel sees it. A path holding a NUL byte cannot be named to the kernel
// at all; passing it through c_str() would silently name a different, shorter path.
bool usable(const fs::path& path) { return path.native().find('\0') == std::string::npos; }

// Returns 0 or an errno value. A final symbolic link is described itself rather than its target,
// which is how callers tell a link from a real directory or file.
int lstat_path(const fs::path& path, struct stat& info) {
    if (!usable(path)) return EINVAL;
    return ::lstat(path.c_str(), &info) == 0 ? 0 : errno;
}

// Owns one descriptor, with -1 meaning none. Ownership moves by assignment only, which is how
// open_directory fills a handle its caller declared empty.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            close();
            fd_ = other.fd_;
            // The source must forget the descriptor, or its destructor would close the number this
            // object now owns.
            other.fd_ = -1;
        }
        return *this;
    }
    ~Fd() { close(); }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    // Reports the close error because write_initial must not call a file written when closing it
    // failed. The number is forgotten even then: Linux may already have reused it, so a second
    // close could hit another file. Calling this on an empty handle returns 0.
    int close() {
        int result = 0;
        if (fd_ >= 0 && ::close(fd_) != 0) result = errno;
        fd_ = -1;
        return result;
    }

private:
    int fd_;
};

// Opens a directory read-only (not following a final symbolic link); errno on failure.
int open_directory(const fs::path& path, Fd& out) {
    if (!usable(path)) return EINVAL;
    int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return errno;
    out = Fd(fd);
    return 0;
}

// Syncing a directory makes its entries durable, so created or renamed names survive a crash;
// syncing the files inside does not promise that.
std::error_code sync_directory(const fs::path& path) {
    Fd handle;
    if (int rc = open_directory(path, handle)) return os_error(rc);
    if (::fsync(handle.get()) != 0) return os_error();
    return {};
}

// Reads a regular file whole, refusing anything else (a FIFO would block the reader
// forever, a device could be endless). Not following a final symbolic link.
int read_regular(const fs::path& path, std::string& out) {
    if (!usable(path)) return EINVAL;
    // O_NONBLOCK lets the open of a FIFO return at once, so the type check below gets the chance
    // to refuse it.
    Fd file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file) return errno;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return errno;
    if (!S_ISREG(info.st_mode)) return EINVAL;
    if (static_cast<size_t>(info.st_size) > MAX_CONFIG_BYTES) return EFBIG;
    out.clear();
    char buffer[8192];
    while (true) {
        ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) break;
        out.append(buffer, static_cast<size_t>(n));
        // The file can grow after its size was checked, so the limit also applies to the bytes
        // really read. The overshoot is at most one buffer of 8192 bytes.
        if (out.size() > MAX_CONFIG_BYTES) return EFBIG;
    }
    return 0;
}

// The Unicode White_Space characters, as a trim of configuration text understands them.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

// Whether the (valid UTF-8) text holds anything but white space.
bool not_blank(const std::string& text) {
    // Decodes without validating, relying on the caller for well-formed text; profile passes
    // strings the JSON parser has accepted. Empty text yields false.
    size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        char32_t c;
        size_t length;
        if (byte < 0x80) {
            c = byte;
            length = 1;
        } else if ((byte >> 5) == 0x6) {
            c = byte & 0x1F;
            length = 2;
        } else if ((byte >> 4) == 0xE) {
            c = byte & 0x0F;
            length = 3;
        } else {
            c = byte & 0x07;
            length = 4;
        }
        for (size_t k = 1; k < length && i + k < text.size(); ++k) {
            // Each continuation byte adds six bits. For C2 A0 the lead byte leaves 0x02, and (0x02
            // << 6) | 0x20 gives 0xA0, the no-break space, which counts as white space.
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        if (!is_white_space(c)) return true;
        i += length;
    }
    return false;
}

bool valid_utf8(std::string_view text) {
    size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        size_t length;
        char32_t c;
        if (byte < 0x80) {
            ++i;
            continue;
        } else if (byte >= 0xC2 && byte <= 0xDF) {
            length = 2;
            c = byte & 0x1F;
        } else if (byte >= 0xE0 && byte <= 0xEF) {
            length = 3;
            c = byte & 0x0F;
        } else if (byte >= 0xF0 && byte <= 0xF4) {
            length = 4;
            c = byte & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text is refused here, which also keeps the loop
        // below within bounds.
        if (i + length > text.size()) return false;
        for (size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            c = (c << 6) | (next & 0x3F);
        }
        // The lead byte alone cannot rule these out. E0 80 80 decodes to 0, below 0x800, so it is
        // overlong; F4 90 80 80 decodes to 0x110000, just past the last code point.
        if ((length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) || (length == 4 && (c < 0x10000 || c > 0x10FFFF))) {
            return false;
        }
        i += length;
    }
    return true;
}

// The entries of a directory by name, with their types taken from the entry itself
// (not following links). False on any listing error.
struct Entry {
    std::string name;
    bool regular;
};

bool list_directory(const fs::path& path, std::vector<Entry>& entries) {
    Fd handle;
    if (open_directory(path, handle) != 0) return false;
    // closedir closes the descriptor given to fdopendir, so the listing gets a duplicate and the
    // original stays open under its own owner for fstatat.
    int fd = ::dup(handle.get());
    if (fd < 0) return false;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    std::unique_ptr<DIR, int (*)(DIR*)> listing(::fdopendir(fd), ::closedir);
    // Without a stream nobody has taken over the duplicate, so it has to be closed by hand.
    if (!listing) {
        ::close(fd);
        return false;
    }
    entries.clear();
    while (true) {
        // readdir returns null both at the end and on an error. Clearing errno before each call is
        // what tells them apart: still 0 means the listing is complete.
        errno = 0;
        dirent* entry = ::readdir(listing.get());
        if (!entry) return errno == 0;
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        bool regular;
        if (entry->d_type != DT_UNKNOWN) {
            regular = entry->d_type == DT_REG;
        } else {
            struct stat info {};
            // Some file systems do not report a type with the entry. Asking relative to the open
            // directory keeps the answer tied to the directory being listed, even if its path is
            // renamed meanwhile.
            if (::fstatat(handle.get(), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0) return false;
            regular = S_ISREG(info.st_mode);
        }
        entries.push_back({std::move(name), regular});
    }
}

// The mask covers every group and other permission bit: 0700 passes, while 0750 leaves 050 and
// fails. A symbolic link seen through lstat_path fails too, since it is not a directory.
bool private_directory(const struct stat& info) { return S_ISDIR(info.st_mode) && (info.st_mode & 077) == 0; }

// mkdir -p with mode 0700 for the directories it creates.
std::error_code create_parents(const fs::path& path) {
    if (path.empty()) return {};
    if (!usable(path)) return os_error(EINVAL);
    fs::path built;
    for (const auto& part : path) {
        built /= part;
        // The root needs no creating, and a trailing slash yields an empty last component.
        if (part == built.root_path() || part.empty()) continue;
        if (::mkdir(built.c_str(), 0700) == 0) continue;
        int failure = errno;
        struct stat info {};
        // An existing component is fine if it is a directory, including one that another process
        // has just made. stat follows links here, so a parent may be a link to a directory.
        if (failure == EEXIST && ::stat(built.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) continue;
        return os_error(failure);
    }
    return {};
}

// Calls the kernel directly for renameat2, whose flags plain rename does not offer. Both paths
// must lie on one file system.
std::error_code rename_with(const fs::path& from, const fs::path& to, unsigned flags) {
    if (!usable(from) || !usable(to)) return os_error(EINVAL);
    if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), flags) != 0) return os_error();
    return {};
}

// With this flag the rename fails with EEXIST if the target exists, instead of replacing it.
constexpr unsigned RENAME_NO_REPLACE = 1u << 0;
// With this flag the two paths trade places in one step, and both must exist.
constexpr unsigned RENAME_SWAP = 1u << 1;

// The state directory as a path whose last component is a real name, so that its parent
// is where the staging directory and the rename belong ("a/edge/" names "a/edge").
std::optional<fs::path> without_trailing_separators(const fs::path& directory) {
    std::string text = directory.native();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    fs::path result(text);
    auto name = result.filename();
    // The root, "." and ".." name no entry that a rename could replace, so they are refused.
    if (name.empty() || name == "." || name == "..") return std::nullopt;
    return result;
}

// The WHATWG URL parser treats a host whose last label is a number as an IPv4 address
// (and fails when the rest is not one); either way it is not a domain name.
bool ends_in_number(std::string_view host) {
    std::vector<std::string_view> labels;
    size_t start = 0;
    while (true) {
        size_t dot = host.find('.', start);
        labels.push_back(host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    // One trailing dot is ignored, so "a.1." is judged by "1".
    if (labels.back().empty()) {
        if (labels.size() == 1) return false;
        labels.pop_back();
    }
    std::string_view last = labels.back();
    if (last.empty()) return false;
    // An all-digit label counts even if it is not a valid octal number, such as "09".
    if (last.find_first_not_of("0123456789") == std::string_view::npos) return true;
    // The IPv4 number parser: "0x" hexadecimal (possibly with no digits at all), a
    // leading "0" octal, else decimal.
    std::string_view digits = last;
    std::string_view allowed = "0123456789";
    if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        allowed = "0123456789abcdefABCDEF";
    } else if (digits.size() >= 2 && digits[0] == '0') {
        digits.remove_prefix(1);
        allowed = "01234567";
    }
    // An empty remainder also passes, so "0x" counts as a number, as does "0x1f"; "0x1g" does not,
    // because g is not a hexadecimal digit.
    return digits.find_first_not_of(allowed) == std::string_view::npos;
}

// The URL standard's domain-to-ASCII (UTS #46, non-transitional, with the bidi and
// joiner checks, without the hyphen and length checks). Nothing when it fails.
std::optional<std::string> domain_to_ascii(std::string_view domain) {
    // Built once, on first use, and then shared by later calls for the life of the process. If
    // that fails, each call returns nothing and valid_api refuses every address.
    static const UIDNA* idna = [] {
        UErrorCode status = U_ZERO_ERROR;
        const UIDNA* made = uidna_openUTS46(UIDNA_CHECK_BIDI | UIDNA_CHECK_CONTEXTJ | UIDNA_NONTRANSITIONAL_TO_ASCII |
                                                UIDNA_NONTRANSITIONAL_TO_UNICODE,
                                            &status);
        return U_SUCCESS(status) ? made : nullptr;
    }();
    if (!idna) return std::nullopt;
    // ICU reports these problems in info.errors, apart from the status, so they can be masked out
    // while the remaining errors still refuse the name.
    constexpr uint32_t ignored = UIDNA_ERROR_EMPTY_LABEL | UIDNA_ERROR_LABEL_TOO_LONG | UIDNA_ERROR_DOMAIN_NAME_TOO_LONG |
                                 UIDNA_ERROR_LEADING_HYPHEN | UIDNA_ERROR_TRAILING_HYPHEN | UIDNA_ERROR_HYPHEN_3_4;
    // If the result does not fit, ICU sets a failure status and the name is refused rather than
    // cut short.
    std::string out(domain.size() * 4 + 64, '\0');
    UIDNAInfo info = UIDNA_INFO_INITIALIZER;
    UErrorCode status = U_ZERO_ERROR;
    int32_t length = uidna_nameToASCII_UTF8(idna, domain.data(), static_cast<int32_t>(domain.size()), out.data(),
                                            static_cast<int32_t>(out.size()), &info, &status);
    if (U_FAILURE(status) || (info.errors & ~ignored) != 0) return std::nullopt;
    out.resize(static_cast<size_t>(length));
    return out;
}

// Accepts 1 to 63 ASCII letters, digits and inner hyphens. Upper case passes here and is refused
// later by valid_api.
bool label_ok(std::string_view label) {
    if (label.empty() || label.size() > 63) return false;
    if (label.front() == '-' || label.back() == '-') return false;
    for (char c : label) {
        bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && c != '-') return false;
    }
    return true;
}

// The one configuration this program writes: {"ovra_api": address} and nothing else.
std::optional<std::string> sole_address(const json& value) {
    // Requiring exactly one member means that a configuration with an extra key is not taken for
    // this program's own.
    if (!value.is_object() || value.size() != 1) return std::nullopt;
    auto it = value.find(API_KEY);
    if (it == value.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

const std::error_category& setup_category() {
    // Error categories compare by address, so every caller must get this one instance.
    static const SetupCategory category;
    return category;
}

// The value must not be 0, since a zero code would read as success.
std::error_code setup_changed() { return {1, setup_category()}; }

bool valid_api(std::string_view text) {
    constexpr std::string_view scheme = "https://";
    constexpr std::string_view path = "/api";
    // The fixed parts take 8 and 4 characters, so 12 or fewer leaves no host. This also keeps the
    // prefix and suffix from overlapping.
    if (text.size() <= scheme.size() + path.size()) return false;
    if (text.substr(0, scheme.size()) != scheme || text.substr(text.size() - path.size()) != path) return false;
    // The address must equal "https://" + host + "/api" where host is what a URL parser
    // makes of it; with the characters allowed below, any port, user, path, query or
    // fragment would leave something else between the two fixed parts.
    std::string_view host = text.substr(scheme.size(), text.size() - scheme.size() - path.size());
    if (host.size() > 253) return false;
    size_t labels = 0;
    size_t start = 0;
    while (true) {
        size_t dot = host.find('.', start);
        std::string_view label = host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (!label_ok(label)) return false;
        ++labels;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    // A single-label name such as "localhost" is refused.
    if (labels < 2) return false;
    // The parser lower-cases the host, so an upper-case letter never survives unchanged.
    for (char c : host) {
        if (c >= 'A' && c <= 'Z') return false;
    }
    if (ends_in_number(host)) return false;
    // Conversion must give the host back unchanged. This catches names that pass the character
    // checks but are not in normal form, such as an "xn--" label with invalid encoding.
    auto ascii = domain_to_ascii(host);
    return ascii && *ascii == host;
}

// Only a missing directory is "fresh" at once; a link, a non-directory or one open to group or
// others is "unknown". A non-blank address makes the result "existing" whatever other keys or
// files are present, so pending has to apply stricter checks of its own.
std::string profile(const fs::path& directory) {
    struct stat info {};
    int rc = lstat_path(directory, info);
    if (rc == ENOENT) return "fresh";
    if (rc != 0) return "unknown";
    if (!private_directory(info)) return "unknown";

    const fs::path config = directory / CONFIG;
    struct stat config_info {};
    if (lstat_path(config, config_info) == 0 && S_ISLNK(config_info.st_mode)) return "unknown";

    std::string text;
    rc = read_regular(config, text);
    if (rc == 0) {
        json value = json::parse(text, nullptr, false);
        if (value.is_discarded()) return "unknown";
        if (value.is_object()) {
            auto it = value.find(API_KEY);
            if (it != value.end() && it->is_string() && not_blank(it->get_ref<const std::string&>())) return "existing";
        }
        if (value != json{{API_KEY, ""}}) return "unknown";
    } else if (rc != ENOENT) {
        return "unknown";
    }

    std::vector<Entry> entries;
    // Reached with no configuration or with one that names no server yet. An empty directory is
    // therefore fresh, but a single other entry makes it unknown.
    if (!list_directory(directory, entries)) return "unknown";
    for (const auto& entry : entries) {
        if (entry.name != CONFIG || !entry.regular) return "unknown";
    }
    return "fresh";
}

std::optional<std::string> pending(const fs::path& directory) {
    if (profile(directory) != "existing") return std::nullopt;

    struct stat info {};
    // Only a definite "no such file" will do; success or another error both count as doubt.
    if (lstat_path(edge::control_path(directory), info) != ENOENT) return std::nullopt;

    std::vector<Entry> entries;
    if (!list_directory(directory, entries)) return std::nullopt;
    for (const auto& entry : entries) {
        if (!valid_utf8(entry.name)) return std::nullopt;
        if (entry.name != IDENTITY && entry.name != MARKER && entry.name != CONFIG) return std::nullopt;
        if (!entry.regular) return std::nullopt;
    }

    struct stat config {}, marker {};
    if (lstat_path(directory / CONFIG, config) != 0 || lstat_path(directory / MARKER, marker) != 0) return std::nullopt;
    // The link count must be exactly 2, for the configuration and its marker. A third link
    // elsewhere, or a configuration rewritten as a new file, ends the pending state.
    if ((config.st_mode & 077) != 0 || config.st_nlink != 2) return std::nullopt;
    if (config.st_dev != marker.st_dev || config.st_ino != marker.st_ino) return std::nullopt;

    std::string text;
    if (read_regular(directory / CONFIG, text) != 0) return std::nullopt;
    json value = json::parse(text, nullptr, false);
    if (value.is_discarded()) return std::nullopt;
    auto address = sole_address(value);
    if (!address || !valid_api(*address)) return std::nullopt;
    return address;
}

std::error_code write_initial(const fs::path& directory, const std::string& address) {
    if (!usable(directory)) return os_error(EINVAL);
    // Fails if the directory already exists, so an earlier configuration is never written into.
    if (::mkdir(directory.c_str(), 0700) != 0) return os_error();
    const fs::path config = directory / CONFIG;
    Fd file(::open(config.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!file) return os_error();
    const std::string text = dump_compact(json{{API_KEY, address}});
    size_t written = 0;
    // write may take only part of the data, so the loop continues from what was accepted, and an
    // interrupted call is repeated.
    while (written < text.size()) {
        ssize_t n = ::write(file.get(), text.data() + written, text.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return os_error();
        }
        written += static_cast<size_t>(n);
    }
    if (::fsync(file.get()) != 0) return os_error();
    if (int rc = file.close()) return os_error(rc);
    return {};
}

bool setup_holds(const fs::path& directory, const std::optional<std::string>& previous) {
    // An empty result from pending never equals a present address, so a setup adopted or altered
    // meanwhile fails the test.
    if (previous) return pending(directory) == previous;
    return profile(directory) == "fresh";
}

std::error_code commit_with(const fs::path& given, const std::string& address, const std::optional<std::string>& previous,
                            const Precondition& holds) {
    if (!holds(given, previous)) return setup_changed();

    auto directory = without_trailing_separators(given);
    if (!directory) return setup_changed();
    fs::path parent = directory->parent_path();
    // A bare relative name such as "edge" has an empty parent, which stands for the current
    // directory.
    if (parent.empty()) parent = ".";
    if (auto error = create_parents(parent)) return error;

    // An absent directory is taken only by a rename that refuses to replace, so it
    // needs no lock; a present one is locked for the rest of the commit.
    Fd locked;
    if (int rc = open_directory(*directory, locked)) {
        // A missing directory is acceptable only when the caller saw none. With a previous
        // address, the code below therefore always holds a lock.
        if (previous || rc != ENOENT) return os_error(rc);
    }

    if (locked) {
        // Another setup (in this process or another) holds it: it is changing under us.
        if (::flock(locked.get(), LOCK_EX | LOCK_NB) != 0) return setup_changed();
        // The directory may have changed between the first check and the lock, so the earlier
        // answer cannot be relied on.
        if (!holds(given, previous)) return setup_changed();
    }

    // The same address is already installed, so nothing needs replacing. This waits until the lock
    // and second check have confirmed it.
    if (previous && *previous == address) return {};

    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    if (since_epoch.count() < 0) return setup_changed();
    const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    // The staging directory sits beside the target so that the rename stays on one file system. If
    // the name is taken, mkdir fails and the existing directory is left alone.
    const fs::path staging = parent / (".unbound-" + std::to_string(::getpid()) + "-" + std::to_string(nanoseconds));
    if (!usable(staging)) return os_error(EINVAL);
    if (::mkdir(staging.c_str(), 0700) != 0) return os_error();
    const fs::path fresh = staging / "edge";

    if (auto error = write_initial(fresh, address)) return error;
    // This link raises the configuration's link count to 2, which pending requires. It is made
    // while still in staging, so the setup never appears at its final path without the marker.
    if (::link((fresh / CONFIG).c_str(), (fresh / MARKER).c_str()) != 0) return os_error();

    // Everything the rename will expose must be on disk before it happens.
    {
        Fd fresh_handle, staging_handle, parent_handle;
        if (int rc = open_directory(fresh, fresh_handle)) return os_error(rc);
        if (int rc = open_directory(staging, staging_handle)) return os_error(rc);
        if (int rc = open_directory(parent, parent_handle)) return os_error(rc);
        // write_initial has already flushed the file's contents; these syncs add the directory
        // entries leading to it, from the innermost outwards.
        for (int fd : {fresh_handle.get(), staging_handle.get(), parent_handle.get()}) {
            if (::fsync(fd) != 0) return os_error();
        }
    }

    if (!locked) {
        if (!holds(given, previous)) return setup_changed();
        // If someone creates the directory after the check above, this rename fails instead of
        // replacing it.
        if (auto error = rename_with(fresh, *directory, RENAME_NO_REPLACE)) return error;
        ::rmdir(staging.c_str());
        (void)sync_directory(staging);
        return sync_directory(parent);
    }

    struct stat held {}, now {};
    if (::fstat(locked.get(), &held) != 0) return os_error();
    if (int rc = lstat_path(*directory, now)) return os_error(rc);
    // The lock belongs to the open directory, not to its path. If another directory now stands at
    // that path, the lock does not cover it and the swap must not go ahead.
    if (held.st_dev != now.st_dev || held.st_ino != now.st_ino) return setup_changed();
    if (!holds(given, previous)) return setup_changed();
    // Afterwards the new setup is at the target and the former directory is at "edge" inside
    // staging. At no moment is the target path missing.
    if (auto error = rename_with(*directory, fresh, RENAME_SWAP)) return error;
    // Closing the descriptor releases the lock, which has to last until the swap is done. It now
    // refers to the former directory, in its staging place.
    locked.close();
    (void)sync_directory(staging);
    // Syncing the parent makes the exchanged entry durable, and its error code becomes the result.
    return sync_directory(parent);
}

std::error_code commit(const fs::path& directory, const std::string& address, const std::optional<std::string>& previous) {
    return commit_with(directory, address, previous, setup_holds);
}

std::error_code retire_marker(const fs::path& directory) {
    const fs::path config = directory / CONFIG;
    const fs::path marker = directory / MARKER;
    if (!usable(marker)) return os_error(EINVAL);
    struct stat info {};
    if (::stat(marker.c_str(), &info) != 0) {
        // No marker means nothing to retire, so repeated calls succeed.
        if (errno == ENOENT) return {};
        return os_error();
    }
    struct stat config_info {}, marker_info {};
    if (int rc = lstat_path(config, config_info)) return os_error(rc);
    if (int rc = lstat_path(marker, marker_info)) return os_error(rc);
    // A marker that is a different file, or not a regular one, is left in place and still counts
    // as success. Removing the shared one leaves the configuration under its own name, and pending
    // no longer recognises the setup.
    if (config_info.st_dev != marker_info.st_dev || config_info.st_ino != marker_info.st_ino ||
        !S_ISREG(marker_info.st_mode)) {
        return {};
    }
    // Another process may have removed the marker first, which is the same outcome.
    if (::unlink(marker.c_str()) != 0 && errno != ENOENT) return os_error();
    return {};
}

std::string init_script_for(const fs::path& directory) {
    auto previous = pending(directory);
    // A pending setup is presented as "fresh" together with its address, although profile alone
    // calls it "existing", so the page can offer the setup again. Otherwise the previous address
    // is null and the profile is passed on as found.
    json global = {
        {"context", nullptr},
        {"previous", previous ? json(*previous) : json(nullptr)},
        {"profile", previous ? std::string("fresh") : profile(directory)},
    };
    return "Object.defineProperty(window,'__OVRA_PORTABLE__',{value:Object.freeze(" + dump_compact(global) + ")});";
}

std::string init_script() { return init_script_for(edge::state_dir()); }

namespace {

struct SetupTexts {
    const char* title;
    const char* head;
    const char* ok;
    const char* cancel;
};

constexpr SetupTexts ENGLISH{"Use this Ovra address?", "Confirm that your organization gave you this address.",
                             "Use address", "Cancel"};
constexpr SetupTexts SPANISH{"¿Usar esta dirección de Ovra?", "Confirma que tu organización te dio esta dirección.",
                             "Usar dirección", "Cancelar"};

// Clears PENDING on every way out of a setup route that took it.
struct PendingRelease {
    // Must exist only in a route that has claimed the flag, because it clears it unconditionally.
    ~PendingRelease() { PENDING.store(false); }
};

json refused_setup() { return json{{"ok", false}}; }

}  // namespace

// The context is held by reference across several waits, so it must outlive the coroutine; the
// other arguments live in its frame.
asio::awaitable<json> configure(SetupContext& context, json changes, std::optional<std::string> language,
                                std::optional<std::string> previous) {
    std::string address;
    {
        auto sole = sole_address(changes);
        if (!sole || !valid_api(*sole)) co_return refused_setup();
        address = std::move(*sole);
    }

    if (PENDING.exchange(true)) co_return refused_setup();
    // Declared after the claim succeeds: a refused second route returns before this line and so
    // cannot clear the flag of the one still running.
    PendingRelease release;

    try {
        const fs::path directory = context.directory ? context.directory() : edge::state_dir();
        // The blocking steps capture by reference only (what they name lives in this
        // frame across the wait): GCC 12 destroys the closure handed to run_blocking
        // twice, which is harmless only for a closure that owns nothing.
        auto check = [&directory, &previous] { return setup_holds(directory, previous); };
        // Checked before asking, so that nobody is shown a question about a setup that can no
        // longer be installed.
        const bool holds = co_await run_blocking(context.blocking, std::move(check));
        if (!holds) co_return refused_setup();
        if (!context.main_window_exists || !context.main_window_exists()) co_return refused_setup();

        const SetupTexts& texts = language && *language == "es" ? SPANISH : ENGLISH;
        MessageQuestion question;
        question.title = texts.title;
        // Drops the 4 characters of "/api", which valid_api has guaranteed, so the person sees
        // just the scheme and host.
        question.message = std::string(texts.head) + "\n\n" + address.substr(0, address.size() - 4);
        question.yes_label = texts.ok;
        question.no_label = texts.cancel;
        question.parent = "main";
        const bool yes = co_await context.dialogs.confirm(std::move(question));
        if (!yes) co_return json{{"cancelled", true}, {"ok", false}};

        auto install = [&directory, &address, &previous] { return commit(directory, address, previous); };
        const std::error_code error = co_await run_blocking(context.blocking, std::move(install));
        if (error) co_return refused_setup();

        // Starts out as a failure so that a context without a start function reports the service
        // as not started. A real start replaces it, with an empty value meaning success.
        std::optional<std::string> failure = std::string("The agent service could not be started.");
        if (context.start_service) {
            auto start = [&context] { return context.start_service(); };
            failure = co_await run_blocking(context.blocking, std::move(start));
        }
        // The setup stays committed even if the service did not start, so the two outcomes are
        // reported separately.
        co_return json{{"committed", true}, {"ok", !failure.has_value()}};
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ovra-desktop: the setup failed: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "ovra-desktop: the setup failed\n");
    }
    co_return refused_setup();
}

}  // namespace onboarding
