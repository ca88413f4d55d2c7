#pragma once
// What the shell and its page extension (the part that runs in WebKit's web process) agree
// on. Both are built from this tree; the token tells an extension left over from another
// build that it does not speak this one's messages.
#include <string_view>

namespace shell {

// The folder beside the executable that holds the extension, and its file there.
inline constexpr std::string_view PAGE_EXTENSION_FOLDER = "web-extensions";
inline constexpr std::string_view PAGE_EXTENSION_FILE = "libovra-page-extension.so";
inline constexpr std::string_view PAGE_EXTENSION_TOKEN = "ovra-page-extension 1";

// Sent to the view when the web process makes its page, by an extension of this build.
inline constexpr std::string_view PAGE_EXTENSION_READY = "ovra-page-extension-ready";

// One delivery with bytes: parameters "(s)", the delivery's text, whose entries with bytes
// name their [offset, length] in the one file descriptor that comes along (a sealed
// memory file holding every entry's bytes, end to end). Answered with DELIVERED once
// handed to the page's bridge, or with UNDELIVERED when it could not be.
inline constexpr std::string_view DELIVERY_MESSAGE = "ovra-delivery";
inline constexpr std::string_view DELIVERED_REPLY = "ovra-delivered";
inline constexpr std::string_view UNDELIVERED_REPLY = "ovra-undelivered";

}  // namespace shell
