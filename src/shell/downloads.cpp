#include "shell/downloads.hpp"

#include <glib/gstdio.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "shell/download_name.hpp"

namespace shell {

namespace {

// The folder the desktop names for downloads; without one, "Downloads" in the home folder.
std::filesystem::path download_folder() {
    const char* named = g_get_user_special_dir(G_USER_DIRECTORY_DOWNLOAD);
    if (named && *named) return named;
    return std::filesystem::path(g_get_home_dir()) / "Downloads";
}

gboolean on_decide_destination(WebKitDownload* download, const char* suggested, gpointer) {
    std::filesystem::path folder = download_folder();
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    std::filesystem::path destination = downloads::free_destination(
        folder, suggested ? suggested : "", [](const std::filesystem::path& path) {
            std::error_code ignored;
            // A dangling link is still a name that is taken.
            return std::filesystem::symlink_status(path, ignored).type() != std::filesystem::file_type::not_found;
        });
    if (destination.empty()) {
        std::fprintf(stderr, "ovra-desktop: no free name for a download in %s\n", folder.c_str());
        webkit_download_cancel(download);
        return TRUE;
    }
    // Should a file of that name appear before WebKit writes, the download fails rather
    // than replacing it.
    webkit_download_set_allow_overwrite(download, FALSE);
    webkit_download_set_destination(download, destination.c_str());
    return TRUE;
}

void on_failed(WebKitDownload*, GError* error, gpointer) {
    std::fprintf(stderr, "ovra-desktop: a download failed: %s\n", error ? error->message : "unknown error");
}

void on_download_started(WebKitWebContext*, WebKitDownload* download, gpointer) {
    g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(on_failed), nullptr);
}

}  // namespace

void save_downloads(WebKitWebContext* context) {
    g_signal_connect(context, "download-started", G_CALLBACK(on_download_started), nullptr);
}

}  // namespace shell
