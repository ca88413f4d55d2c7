#pragma once
// Native questions as the feature modules see them. The shell implements this over GTK
// (every dialog is created and run on the GTK main thread); callers await the answer
// from a runtime task and never block a thread while the person thinks.
#include <asio/awaitable.hpp>
#include <filesystem>
#include <optional>
#include <string>

struct MessageQuestion {
    std::string title;      // shown as plain text, never as a format string
    std::string message;    // shown as plain text
    std::string yes_label;  // the consenting button; never the default response
    std::string no_label;   // the declining button
    std::string parent = "main";  // label of the parent window (none when it does not exist)
};

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // True only when the person pressed the yes button. Every other ending (the no button,
    // Escape, the close button, the window going away, a failure to show) answers false.
    virtual asio::awaitable<bool> confirm(MessageQuestion question) = 0;
    // A notice with one OK button; resumes when it is dismissed in any way.
    virtual asio::awaitable<void> tell(std::string title, std::string message, std::string parent = "main") = 0;
    // A folder chooser; nothing when the person cancels or it cannot be shown.
    virtual asio::awaitable<std::optional<std::filesystem::path>> pick_folder(std::string title, std::string parent = "main") = 0;
};
