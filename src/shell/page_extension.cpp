// Runs inside WebKit's web process: large deliveries that carry bytes (a bridged body's
// chunks) arrive here as a message with a memory file, and their bytes reach the page's
// bridge as one ArrayBuffer, read straight from the file into the engine's own memory.
// Nothing is decoded on the way: no Base64, and no text the size of the bytes.
#include <gio/gunixfdlist.h>
#include <sys/stat.h>
#include <unistd.h>
#include <webkit2/webkit-web-extension.h>

#include <cerrno>
#include <string>

#include "shell/page_extension.hpp"

namespace {

void answer(WebKitUserMessage* message, std::string_view name) {
    std::string text(name);
    webkit_user_message_send_reply(message, webkit_user_message_new(text.c_str(), nullptr));
}

// Only the shell's own documents have the bridge; a document that went somewhere else
// meanwhile gets nothing, whatever it defined under the bridge's name.
bool shows_app_page(WebKitWebPage* page) {
    const char* uri = webkit_web_page_get_uri(page);
    constexpr std::string_view origin = "ovra://localhost/";
    return uri && std::string_view(uri).starts_with(origin);
}

// The whole file, read into a new ArrayBuffer of the page's engine.
JSCValue* read_buffer(JSCContext* context, int fd) {
    struct stat info;
    if (::fstat(fd, &info) != 0 || info.st_size < 0 || info.st_size > G_MAXUINT32) return nullptr;
    const auto size = static_cast<std::size_t>(info.st_size);
    JSCValue* constructor = jsc_context_get_value(context, "ArrayBuffer");
    JSCValue* buffer = jsc_value_constructor_call(constructor, G_TYPE_UINT, static_cast<guint>(size), G_TYPE_NONE);
    g_object_unref(constructor);
    gsize length = 0;
    auto* data = static_cast<char*>(buffer && jsc_value_is_array_buffer(buffer)
                                        ? jsc_value_array_buffer_get_data(buffer, &length)
                                        : nullptr);
    if (!data || length != size) {
        if (buffer) g_object_unref(buffer);
        jsc_context_clear_exception(context);
        return nullptr;
    }
    std::size_t done = 0;
    while (done < size) {
        ssize_t got = ::pread(fd, data + done, size - done, static_cast<off_t>(done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    if (done != size) {
        g_object_unref(buffer);
        return nullptr;
    }
    return buffer;
}

bool hand_to_bridge(WebKitWebPage* page, const char* text, int fd) {
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    WebKitFrame* frame = webkit_web_page_get_main_frame(page);
    G_GNUC_END_IGNORE_DEPRECATIONS
    if (!frame) return false;
    JSCContext* context = webkit_frame_get_js_context(frame);
    bool handed = false;
    JSCValue* bridge = jsc_context_get_value(context, "__OVRA_IPC__");
    JSCValue* deliver = jsc_value_is_object(bridge) ? jsc_value_object_get_property(bridge, "deliver") : nullptr;
    if (deliver && jsc_value_is_function(deliver)) {
        if (JSCValue* buffer = read_buffer(context, fd)) {
            JSCValue* result = jsc_value_function_call(deliver, G_TYPE_STRING, text, JSC_TYPE_VALUE, buffer, G_TYPE_NONE);
            handed = jsc_context_get_exception(context) == nullptr;
            jsc_context_clear_exception(context);
            if (result) g_object_unref(result);
            g_object_unref(buffer);
        }
    }
    if (deliver) g_object_unref(deliver);
    g_object_unref(bridge);
    g_object_unref(context);
    return handed;
}

gboolean on_message(WebKitWebPage* page, WebKitUserMessage* message, gpointer) {
    if (std::string_view(webkit_user_message_get_name(message)) != shell::DELIVERY_MESSAGE) return FALSE;
    GVariant* parameters = webkit_user_message_get_parameters(message);
    GUnixFDList* files = webkit_user_message_get_fd_list(message);
    if (!parameters || !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(s)")) || !files ||
        g_unix_fd_list_get_length(files) != 1 || !shows_app_page(page)) {
        answer(message, shell::UNDELIVERED_REPLY);
        return TRUE;
    }
    const char* text = nullptr;
    g_variant_get(parameters, "(&s)", &text);
    int fd = g_unix_fd_list_get(files, 0, nullptr);
    const bool handed = fd >= 0 && hand_to_bridge(page, text, fd);
    if (fd >= 0) ::close(fd);
    answer(message, handed ? shell::DELIVERED_REPLY : shell::UNDELIVERED_REPLY);
    return TRUE;
}

void on_page_created(WebKitWebExtension*, WebKitWebPage* page, gpointer) {
    g_signal_connect(page, "user-message-received", G_CALLBACK(on_message), nullptr);
    std::string ready(shell::PAGE_EXTENSION_READY);
    webkit_web_page_send_message_to_view(page, webkit_user_message_new(ready.c_str(), nullptr), nullptr, nullptr, nullptr);
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               const GVariant* data) {
    // Another build's shell: its messages are left unanswered, and it delivers its own way.
    auto* token = const_cast<GVariant*>(data);
    if (!token || !g_variant_is_of_type(token, G_VARIANT_TYPE_STRING) ||
        std::string_view(g_variant_get_string(token, nullptr)) != shell::PAGE_EXTENSION_TOKEN)
        return;
    g_signal_connect(extension, "page-created", G_CALLBACK(on_page_created), nullptr);
}
