// Events to the pages: what is emitted is batched per main-loop turn and handed to each
// page that listens, as numbered deliveries the bridge puts back in order.
#include <fcntl.h>
#include <gio/gunixfdlist.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "base/base64.hpp"
#include "shell/page_extension.hpp"
#include "shell/shell_internal.hpp"

namespace shell {

using namespace detail;

namespace {

// Event deliveries at least this long go to the page as a call of its bridge rather than
// as the answer to its poll.
constexpr std::size_t call_delivery_size = 16 * 1024;

void open_entry(std::string& out, const std::string& event) {
    if (!out.empty() && out.back() != '[') out += ',';
    out += '[';
    out += dump_compact(event);
    out += ',';
}

// [event, payload] as text; bytes go into the payload as their Base64 under "data_base64".
void append_entry(std::string& out, const std::string& event, const std::string& payload, const std::string* bytes) {
    open_entry(out, event);
    if (bytes) {
        out += R"({"data_base64":")";
        base64::append(out, *bytes);
        out += '"';
        // The payload is an object: its members follow, if it has any.
        std::string_view rest = std::string_view(payload).substr(payload.find('{') + 1);
        std::size_t next = rest.find_first_not_of(" \t\r\n");
        if (next != std::string_view::npos && rest[next] != '}') out += ',';
        out += rest;
    } else {
        out += payload;
    }
    out += ']';
}

// A sealed memory file holding `pieces` end to end, or -1 when the system has none to give.
int memory_file(const std::vector<const std::string*>& pieces) {
    int fd = ::memfd_create("ovra-delivery", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return -1;
    for (const std::string* piece : pieces) {
        std::size_t done = 0;
        while (done < piece->size()) {
            ssize_t wrote = ::write(fd, piece->data() + done, piece->size() - done);
            if (wrote < 0 && errno == EINTR) continue;
            if (wrote <= 0) {
                ::close(fd);
                return -1;
            }
            done += static_cast<std::size_t>(wrote);
        }
    }
    // The reader relies on the size it sees: nothing may change it or the contents after.
    ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    return fd;
}

// A delivery's text handed to the page as it is: the string the GVariant wraps is the
// text itself (NUL included), owned until WebKit lets go of it, so it is never copied or
// scanned on this side. Every delivery is valid UTF-8 (the agent's lines are checked when
// read, the rest is written by the shell).
GVariant* delivery_argument(std::string text) {
    auto* owned = new std::string(std::move(text));
    GVariant* value = g_variant_new_from_data(G_VARIANT_TYPE_STRING, owned->c_str(), owned->size() + 1, TRUE,
                                              [](gpointer data) { delete static_cast<std::string*>(data); }, owned);
    GVariantBuilder arguments;
    g_variant_builder_init(&arguments, G_VARIANT_TYPE_VARDICT);
    g_variant_builder_add(&arguments, "{sv}", "delivery", value);
    return g_variant_builder_end(&arguments);
}

// The page's bridge reads the text with JSON.parse, so a delivery means what the poll's
// answer would mean (a member named "__proto__" is an ordinary member), and the engine
// never has to read the data as a script: an argument skips the script's lexing, hashing
// and the interning of its literals, which cost more than half a streamed body's time.
// Only the shell's own documents have the bridge: one that went elsewhere meanwhile is
// given nothing, whatever it defines under the bridge's name.
constexpr const char* deliver_call =
    "location.origin === 'ovra://localhost' && window.__OVRA_IPC__ && window.__OVRA_IPC__.deliver(delivery);";

void hand_over(WebKitWebView* view, std::string text, GAsyncReadyCallback done, gpointer data) {
    webkit_web_view_call_async_javascript_function(view, deliver_call, -1, delivery_argument(std::move(text)), nullptr,
                                                   nullptr, nullptr, done, data);
}

// A delivery the page could not take (an engine limit, a page that went away) would
// leave its number missing, and the page hands deliveries on strictly in order: an empty
// delivery with the same number takes its place, so the rest still come.
void replace_failed_delivery(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<std::string> empty(static_cast<std::string*>(data));
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(source), result, &error);
    if (value) g_object_unref(value);
    if (!error) return;
    g_error_free(error);
    hand_over(WEBKIT_WEB_VIEW(source), std::move(*empty), nullptr, nullptr);
}

// The page extension did not hand a delivery with bytes to the page. Its text goes the
// usual way instead, so its number is not missing; its entries then reach the page
// without their bytes, which fails what they belonged to rather than leaving it short.
struct SentDelivery {
    std::string text;
    std::string head;  // [page, number, [
};

void replace_undelivered(GObject* source, GAsyncResult* result, gpointer data) {
    std::unique_ptr<SentDelivery> sent(static_cast<SentDelivery*>(data));
    GError* error = nullptr;
    WebKitUserMessage* reply = webkit_web_view_send_message_to_page_finish(WEBKIT_WEB_VIEW(source), result, &error);
    const bool delivered = reply && std::string_view(webkit_user_message_get_name(reply)) == DELIVERED_REPLY;
    if (reply) g_object_unref(reply);
    if (error) g_error_free(error);
    if (delivered) return;
    hand_over(WEBKIT_WEB_VIEW(source), std::move(sent->text), replace_failed_delivery, new std::string(sent->head + "]]"));
}

}  // namespace

// Small deliveries answer the page's open poll, the quickest way into the page; large
// ones go in as a call of the page's bridge, as WebKit hands a scheme's answer over in
// small pieces. The two ways can overtake each other, so every delivery carries its
// number and the bridge hands them to the page in order; a call carries the page's id
// too, so that one that reaches the next document is ignored there.
void Window::deliver_events(const std::vector<Emitted>& batch, bool by_poll) {
    if (listening_page_.empty()) return;
    std::vector<const Emitted*> mine;
    std::size_t length = undelivered_.size();
    std::size_t bytes = 0;
    for (const auto& entry : batch) {
        if (!entry.label.empty() && entry.label != label_) continue;
        if (!subscriptions_.contains(entry.event)) continue;
        mine.push_back(&entry);
        length += entry.event.size() + entry.payload.size() + 8;
        if (entry.bytes) bytes += entry.bytes->size();
    }
    if (length == 0) return;
    if (length + bytes / 3 * 4 < call_delivery_size) {
        for (const auto* entry : mine) append_entry(undelivered_, entry->event, entry->payload, entry->bytes.get());
        if (!by_poll || !poll_) return;  // a reply takes them, or the bridge reopens its poll in a moment
        auto poll = std::move(poll_);
        poll_.reset();
        poll->respond(200, ipc_headers("application/json"), take_undelivered());
        return;
    }
    if (!view_) return;
    // One text, [page, number, [entries]], written once, in place.
    std::string head = "[";
    head += dump_compact(listening_page_);
    head += ',';
    head += std::to_string(next_delivery_++);
    head += ",[";
    std::string text;
    text.reserve(head.size() + length + 8);
    text += head;
    text += undelivered_;
    undelivered_.clear();
    const std::size_t before_mine = text.size();

    // Bytes go to the page extension as bytes: each such entry names where its own lie in
    // one memory file, [event, payload, [offset, length]].
    if (bytes > 0 && page_extension_ready_) {
        std::vector<const std::string*> pieces;
        std::size_t offset = 0;
        for (const auto* entry : mine) {
            if (!entry->bytes) {
                append_entry(text, entry->event, entry->payload, nullptr);
                continue;
            }
            open_entry(text, entry->event);
            text += entry->payload;
            text += ",[" + std::to_string(offset) + ',' + std::to_string(entry->bytes->size()) + "]]";
            offset += entry->bytes->size();
            pieces.push_back(entry->bytes.get());
        }
        text += "]]";
        if (int fd = memory_file(pieces); fd >= 0) {
            GUnixFDList* files = g_unix_fd_list_new_from_array(&fd, 1);
            std::string name(DELIVERY_MESSAGE);
            WebKitUserMessage* message =
                webkit_user_message_new_with_fd_list(name.c_str(), g_variant_new("(s)", text.c_str()), files);
            g_object_unref(files);
            webkit_web_view_send_message_to_page(view_, message, nullptr, replace_undelivered,
                                                 new SentDelivery{std::move(text), std::move(head)});
            return;
        }
        // No memory file: the same entries with their bytes as text, the way every
        // delivery goes without the extension.
        text.resize(before_mine);
    }
    for (const auto* entry : mine) append_entry(text, entry->event, entry->payload, entry->bytes.get());
    text += "]]";
    hand_over(view_, std::move(text), replace_failed_delivery, new std::string(head + "]]"));
}

// What has not been delivered, as one numbered delivery: [number, [entries]], or
// [number, [entries], reply] when it travels with a command's reply.
std::string Window::take_undelivered(std::string_view reply_json) {
    std::string body;
    body.reserve(undelivered_.size() + reply_json.size() + 32);
    body += '[';
    body += std::to_string(next_delivery_++);
    body += ",[";
    body += undelivered_;
    body += ']';
    if (!reply_json.empty()) {
        body += ',';
        body += reply_json;
    }
    body += ']';
    undelivered_.clear();
    return body;
}

// A new document (or none): the old page's listeners, its open poll and whatever it did
// not collect end with it; the new page starts listening afresh.
void Window::end_page() {
    subscriptions_.clear();
    listening_page_.clear();
    undelivered_.clear();
    next_delivery_ = 0;
    if (auto poll = std::move(poll_)) {
        poll_.reset();
        poll->respond(409, ipc_headers("text/plain; charset=utf-8"), "the page that listened is gone");
    }
}

void Application::emit(std::string_view event, json payload) { queue_emit("", event, dump_compact(payload)); }

void Application::emit_to(std::string_view label, std::string_view event, json payload) {
    queue_emit(std::string(label), event, dump_compact(payload));
}

void Application::emit_text(std::string_view event, std::string payload_json) {
    queue_emit("", event, std::move(payload_json));
}

void Application::emit_bytes(std::string_view event, std::string payload_json, std::string bytes) {
    queue_emit("", event, std::move(payload_json), std::make_shared<const std::string>(std::move(bytes)));
}

void Application::queue_emit(std::string label, std::string_view event, std::string payload_json,
                             std::shared_ptr<const std::string> bytes) {
    std::lock_guard lock(emit_mutex_);
    pending_emits_.push_back({std::move(label), std::string(event), std::move(payload_json), std::move(bytes)});
    if (!flush_scheduled_) {
        flush_scheduled_ = true;
        on_main_thread([this] { flush_emits(); });
    }
}

// Everything emitted since the last flush, in order, to each window that listens for it.
void Application::flush_emits(const Window* carrier) {
    std::vector<Window::Emitted> batch;
    {
        std::lock_guard lock(emit_mutex_);
        batch.swap(pending_emits_);
        flush_scheduled_ = false;
    }
    for (auto& window : windows_) window->deliver_events(batch, window.get() != carrier);
}

// The events an agent sends right after its reply (a bridged response's body and end)
// are usually here by the time the reply is answered: carried in the same answer, the
// page has them without a second trip. They are numbered like any delivery, so the
// bridge keeps their place in the order; it hands them on before the reply itself.
void Application::finish_reply(const std::shared_ptr<SchemeRequest>& request, const std::string& label,
                               std::string reply_json) {
    Window* carrier = window(label);
    if (carrier) flush_emits(carrier);
    if (!carrier || carrier->undelivered_.empty()) {
        request->respond(200, ipc_headers("application/json"), std::move(reply_json));
        return;
    }
    request->respond(200, ipc_headers(REPLY_WITH_EVENTS), carrier->take_undelivered(reply_json));
}

}  // namespace shell
