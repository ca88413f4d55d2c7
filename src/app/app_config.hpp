#pragma once
// The application's built-in context: identity, the main window's description, the
// page's security policy and the command grant. The values come from config/ and are
// turned into constants at build time; nothing here is read from disk at run time.
#include <array>
#include <cstdint>
#include <span>
#include <string_view>

namespace app_config {

struct Version {
    unsigned major, minor, patch;
};

struct Identity {
    std::string_view product_name;
    std::string_view main_binary_name;
    std::string_view package_name;
    std::string_view version;
    Version parsed_version;
    std::string_view identifier;
    std::string_view description;
};

struct WindowDescription {
    std::string_view label;
    std::string_view url;  // a path of the app origin
    std::string_view title;
    double width, height;
    bool create_at_start, resizable, decorated, visible, focused, centred, maximised, always_on_top;
};

// Where a granted command may be invoked from: only pages of the app origin qualify.
enum class Context { Local };

struct GrantEntry {
    std::string_view command;
    Context context;
    std::span<const std::string_view> windows;
    std::span<const std::string_view> webviews;
};

extern const Identity IDENTITY;
extern const std::span<const WindowDescription> WINDOWS;
extern const std::string_view SECURITY_POLICY;
extern const std::span<const GrantEntry> GRANT;
// 32 x 32 RGBA pixels, row by row.
extern const std::span<const std::uint8_t> WINDOW_ICON;
inline constexpr int WINDOW_ICON_SIZE = 32;

// The window description with that label, or null.
const WindowDescription* window(std::string_view label);
// The grant entry of that command, or null.
const GrantEntry* grant_for(std::string_view command);

}  // namespace app_config
