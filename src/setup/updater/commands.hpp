#pragma once
// The update commands' bodies. Each answers its reply or throws `UpdateFailure` with the
// one sentence the person sees (the command then fails with it). They block on the
// network and the disk: run them on the blocking pool.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.hpp"
#include "setup/updater/state.hpp"
#include "setup/updater/transport.hpp"

namespace updater {

struct UpdateFailure : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Fetches the feed and remembers a newer build (or forgets the pending one). `trusted`:
// a file of the only certificate authorities to trust (tests); empty for the system's.
json updater_check(UpdaterState& state, const std::string& url, const std::string& trusted = {});

// The running AppImage, from APPIMAGE, trusted only when the running executable lies
// inside that image's mount (APPDIR): a program started from some other AppImage
// inherits both variables, and must never replace that other program.
struct Running {
    std::optional<std::string> appimage;  // APPIMAGE
    std::optional<std::string> appdir;    // APPDIR
    std::filesystem::path executable;     // this process's program
};
Running running();
// The path, or the message for the person.
struct AppImagePath {
    std::optional<std::filesystem::path> path;
    std::string failure;
};
AppImagePath appimage_path(const Running& running);
AppImagePath appimage_path();

// The size above which an update is refused, declared or received.
inline constexpr std::uint64_t SIZE_CAP = 512ull * 1024 * 1024;

struct InstallOptions {
    std::function<AppImagePath()> appimage = [] { return appimage_path(); };
    std::string public_key;  // Base64; the built-in key when empty
    std::uint64_t size_cap = SIZE_CAP;
    // How long the download may take; the standard limits for `size_cap` when unset.
    std::optional<Timing> timing;
    std::string trusted;  // as for `updater_check`
};

// Downloads the pending build beside the running AppImage, verifies it and replaces the
// AppImage with it in one rename. Answers {"ok": true, "version": ...}.
json updater_install(UpdaterState& state, const InstallOptions& options = {});

// What the restart needs of the rest of the program.
struct RestartHooks {
    std::function<AppImagePath()> appimage = [] { return appimage_path(); };
    // Stops the bundled agent; nothing on success, else the message.
    std::function<std::optional<std::string>()> stop_service;
    // Gives up this instance's name on the session bus, so that the new process becomes
    // the running instance instead of handing its arguments to this one and exiting.
    std::function<void()> release_instance;
    // Takes the name back when the new process could not be started.
    std::function<void()> reclaim_instance;
    // Ends this process's event loop.
    std::function<void()> exit_application;
};

// Starts the AppImage with `arguments` (without the program name) and ends this process.
// Answers null.
json updater_restart(const std::vector<std::string>& arguments, const RestartHooks& hooks);

// The name of the temporary file for `appimage` in this process.
std::filesystem::path download_path(const std::filesystem::path& appimage);

}  // namespace updater
