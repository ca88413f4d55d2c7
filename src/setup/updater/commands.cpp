/*
 * Checks the feed for an update, installs it over the running AppImage and restarts into it.
 * `updater_check` leaves an offer in the shared `UpdaterState`, and `updater_install` needs that
 * offer: it downloads to a temporary file beside the AppImage, hashes the bytes on the way,
 * verifies the signature and renames the file into place. `updater_restart` stops the agent
 * service and starts the AppImage found at that path. Failures in the three commands are thrown as
 * `UpdateFailure` with the text to show.
 */
#include "setup/updater/commands.hpp"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "base/spawn.hpp"
#include "setup/updater/feed.hpp"
#include "setup/updater/signature.hpp"
#include "setup/updater/transport.hpp"
#include "setup/updater/version.hpp"

namespace updater {
namespace {

std::unique_ptr<Client> client(const std::string& trusted) {
    std::string error;
    auto made = Client::make(error, trusted);
    if (!made) throw UpdateFailure("Could not prepare the update request: " + error);
    return made;
}

std::string error_text(int code) { return std::strerror(code); }

bool blank(std::string_view text) { return text.find_first_not_of(" \t\n\r\f\v") == std::string_view::npos; }

// Keeps an unset variable apart from an empty one; `appimage_path` refuses both.
std::optional<std::string> environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

// Whether `inner` lies inside the directory `outer` (both made absolute and resolved).
bool lies_inside(const std::filesystem::path& inner, const std::filesystem::path& outer) {
    std::error_code error;
    auto directory = std::filesystem::canonical(outer, error);
    if (error) return false;
    auto file = std::filesystem::weakly_canonical(inner, error);
    if (error) return false;
    // Compares whole path components, not text. For the directory /tmp/m, the file /tmp/m/bin/x
    // gives "bin/x" and is inside, while /tmp/mx/y gives "../mx/y" and is not, although its text
    // begins the same.
    auto relative = file.lexically_relative(directory);
    return !relative.empty() && *relative.begin() != "..";
}

// Syncs a directory so that a rename in it survives a crash.
bool sync_directory(const std::filesystem::path& directory) {
    int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

// The temporary file of one install: removed on every way out unless it was renamed.
class Download {
public:
    explicit Download(std::filesystem::path path) : path_(std::move(path)) {}
    Download(const Download&) = delete;
    Download& operator=(const Download&) = delete;
    ~Download() {
        if (fd_ >= 0) ::close(fd_);
        // Only a file this object created is removed. When `create` fails because the name is
        // taken, the existing file stays.
        if (created_ && !kept_) ::unlink(path_.c_str());
    }

    // Creates the file; it must not exist yet.
    std::optional<std::string> create() {
        fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ < 0) return error_text(errno);
        created_ = true;
        return std::nullopt;
    }
    bool created() const { return created_; }
    int fd() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        // Forgetting the number keeps the destructor from closing it a second time, when it may
        // already belong to another file.
        fd_ = -1;
    }
    void keep() { kept_ = true; }

private:
    std::filesystem::path path_;
    int fd_ = -1;
    bool created_ = false;
    bool kept_ = false;
};

// A single write may take only part of the data: if 4 of 10 bytes went out, the loop goes on with
// the other 6. A write interrupted by a signal is repeated.
std::optional<std::string> write_all(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return error_text(errno);
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return std::nullopt;
}

}  // namespace

json updater_check(UpdaterState& state, const std::string& url, const std::string& trusted) {
    auto http = client(trusted);
    std::string body;
    bool too_large = false;
    Transfer transfer = http->get(
        url, feed_timing(), [](const ResponseHead&) { return true; },
        [&](std::string_view piece) {
            // Tested before the piece is added, so `body` never grows past the cap; a feed of
            // exactly `FEED_CAP` bytes still passes.
            if (body.size() + piece.size() > FEED_CAP) {
                too_large = true;
                return false;
            }
            body.append(piece);
            return true;
        });
    // The order of these checks picks the message: the size limit first, then no answer at all,
    // then a bad status, and last a body that broke off.
    if (too_large) throw UpdateFailure("The update feed is unexpectedly large.");
    if (!transfer.head) throw UpdateFailure("Could not check for updates: " + transfer.error);
    const ResponseHead& head = *transfer.head;
    if (head.status < 200 || head.status > 299)
        throw UpdateFailure("The update feed answered " + head.status_text() + ".");
    if (!transfer.error.empty()) throw UpdateFailure("The update feed was not valid JSON.");
    FeedReading reading = read_feed(body, CURRENT_VERSION);
    if (reading.failure) throw UpdateFailure(*reading.failure);
    // The newest reading replaces what was stored: without an offer an earlier one is dropped, so
    // it can no longer be installed. A check that throws before this point leaves the stored offer
    // as it was.
    if (reading.offer) {
        state.store(*reading.offer);
    } else {
        state.clear();
    }
    return check_reply(reading.offer, CURRENT_VERSION);
}

Running running() {
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    // A failed read gives an empty path, which `appimage_path` refuses.
    return Running{environment("APPIMAGE"), environment("APPDIR"), error ? std::filesystem::path() : executable};
}

AppImagePath appimage_path(const Running& running) {
    auto failed = [](std::string message) { return AppImagePath{std::nullopt, std::move(message)}; };
    if (!running.appimage || blank(*running.appimage))
        return failed("Updates can only be installed from the Linux AppImage.");
    // Child processes inherit environment variables, so APPIMAGE alone could name another
    // program's image. The running executable must also lie inside APPDIR.
    if (!running.appdir || blank(*running.appdir) || running.executable.empty() ||
        !lies_inside(running.executable, *running.appdir))
        return failed("This copy of Ovra was not started from its AppImage, so it cannot update it.");
    struct stat info;
    // `lstat` looks at the name itself, so a symbolic link is refused below. Renaming over a link
    // would replace the link and leave the file it points to unchanged.
    if (::lstat(running.appimage->c_str(), &info) != 0) return failed("The running AppImage could not be found.");
    if (!S_ISREG(info.st_mode)) return failed("The running AppImage is not a regular file.");
    return AppImagePath{std::filesystem::path(*running.appimage), {}};
}

AppImagePath appimage_path() { return appimage_path(running()); }

std::filesystem::path download_path(const std::filesystem::path& appimage) {
    // Process 42 updating /apps/Ovra.AppImage writes /apps/.Ovra.AppImage.download-42. Staying in
    // the same folder keeps the later rename within one file system, where it can replace the
    // target in one step.
    return appimage.parent_path() / ("." + appimage.filename().string() + ".download-" + std::to_string(::getpid()));
}

// The installed AppImage stays untouched until the rename. A throw before that removes the
// temporary file through `Download` and keeps the pending offer, so the install can be tried
// again.
json updater_install(UpdaterState& state, const InstallOptions& options) {
    auto pending = state.pending();
    if (!pending) throw UpdateFailure("No update is ready to install.");
    AppImagePath found = options.appimage();
    if (!found.path) throw UpdateFailure(found.failure);
    const std::filesystem::path& path = *found.path;
    const std::filesystem::path directory = path.parent_path();
    if (directory.empty()) throw UpdateFailure("The AppImage has no folder to update in.");
    if (path.filename().empty() || !valid_utf8(path.filename().native()))
        throw UpdateFailure("The AppImage has an unusual name.");

    auto http = client(options.trusted);
    Download download(download_path(path));
    // Fed while the pieces arrive, so the finished file need not be read back to get its digest.
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> hash(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!hash || EVP_DigestInit_ex(hash.get(), EVP_sha512(), nullptr) != 1)
        throw UpdateFailure("Could not prepare the update request: the digest is unavailable");
    std::uint64_t total = 0;
    std::optional<std::string> failure;  // why a callback stopped the transfer
    Transfer transfer = http->get(
        pending->url, options.timing.value_or(download_timing(options.size_cap)),
        [&](const ResponseHead& head) {
            if (head.status < 200 || head.status > 299) return true;  // judged below, nothing written
            // Refuses an announced size over the cap before a file exists. The length may be
            // absent, so the body is counted as well.
            if (head.length && *head.length > options.size_cap) {
                failure = "The update is unexpectedly large.";
                return false;
            }
            // The file is created only after a 2xx status, which lets the body callback use
            // `created` to tell the update from an error page.
            if (auto error = download.create()) {
                failure = "Could not start writing the update: " + *error;
                return false;
            }
            return true;
        },
        [&](std::string_view piece) {
            if (!download.created()) return true;  // an error page's body
            if (piece.empty()) return true;
            // Stays at the largest value instead of wrapping round to a small total that would
            // pass the cap.
            total = piece.size() > UINT64_MAX - total ? UINT64_MAX : total + piece.size();
            if (total > options.size_cap) {
                failure = "The update is unexpectedly large.";
                return false;
            }
            EVP_DigestUpdate(hash.get(), piece.data(), piece.size());
            if (auto error = write_all(download.fd(), piece)) {
                failure = "Could not write the update: " + *error;
                return false;
            }
            return true;
        });
    // A callback's own reason comes first, since it says why the transfer was cut short. The later
    // checks run from no answer, through a bad status and a broken transfer, to an empty file.
    if (failure) throw UpdateFailure(*failure);
    if (!transfer.head) throw UpdateFailure("Could not download the update: " + transfer.error);
    if (transfer.head->status < 200 || transfer.head->status > 299)
        throw UpdateFailure("The update download answered " + transfer.head->status_text() + ".");
    if (!transfer.error.empty()) throw UpdateFailure("The update download stopped: " + transfer.error);
    if (total == 0) throw UpdateFailure("The update download was empty.");
    if (::fsync(download.fd()) != 0) throw UpdateFailure("Could not finish writing the update: " + error_text(errno));

    Digest digest{};
    unsigned int digest_length = 0;
    EVP_DigestFinal_ex(hash.get(), digest.data(), &digest_length);
    const std::string key = options.public_key.empty() ? std::string(built_in_public_key()) : options.public_key;
    // Must come before the mode change and the rename: a file whose signature is refused never
    // becomes executable or takes the AppImage's name.
    if (auto refusal = verify_digest(digest, pending->signature, key)) throw UpdateFailure(*refusal);

    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        throw UpdateFailure("Could not read the AppImage permissions: " + error_text(errno));
    // Through the descriptor, so the mode lands on the file we wrote and nothing else.
    if (::fchmod(download.fd(), 0755) != 0)
        throw UpdateFailure("Could not set update permissions: " + error_text(errno));
    // The earlier sync came before the mode change, so the file is synced again. The directory
    // sync puts the temporary name on disk before the rename relies on it.
    if (::fsync(download.fd()) != 0 || !sync_directory(directory))
        throw UpdateFailure("Could not finish writing the update: " + error_text(errno));
    download.close();
    // Replaces the old file in one step, so someone starting the AppImage at this moment gets
    // either the old one or the new one, whole.
    if (::rename(download.path().c_str(), path.c_str()) != 0)
        throw UpdateFailure("Could not replace the AppImage: " + error_text(errno));
    // From here the temporary name is gone, and the destructor must not try to remove it.
    download.keep();
    // The rename is done; a failed sync here cannot be undone and is not a failure.
    sync_directory(directory);
    // The offer is used up only now; another install without a new check is refused with "No
    // update is ready to install."
    state.clear();
    return json{{"ok", true}, {"version", pending->version}};
}

json updater_restart(const std::vector<std::string>& arguments, const RestartHooks& hooks) {
    // Looked up before the service is stopped, so a copy that cannot restart this way is refused
    // with its agent still running.
    AppImagePath found = hooks.appimage();
    if (!found.path) throw UpdateFailure(found.failure);
    if (auto refusal = hooks.stop_service()) throw UpdateFailure(*refusal);
    spawn::Command command;
    command.argv.push_back(found.path->string());
    command.argv.insert(command.argv.end(), arguments.begin(), arguments.end());
    command.input = command.output = command.error = spawn::Stream::Null;
    // Given up before the start because the new process begins while this one still runs. If the
    // start fails, the claim is taken back and this program carries on.
    hooks.release_instance();
    std::error_code error;
    auto child = spawn::start(command, error);
    if (!child) {
        hooks.reclaim_instance();
        throw UpdateFailure("Could not start the updated Ovra: " + error.message());
    }
    child->detach();
    hooks.exit_application();
    return nullptr;
}

}  // namespace updater
