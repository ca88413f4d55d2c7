#include "shell/dialogs_gtk.hpp"

#include <asio/associated_executor.hpp>
#include <asio/async_result.hpp>
#include <asio/post.hpp>
#include <asio/use_awaitable.hpp>
#include <cstdio>
#include <memory>
#include <mutex>
#include <utility>
#include <variant>

#include "shell/main_thread.hpp"

namespace shell {
namespace {

// The yes-button's response; every other response (Cancel, Escape, the close button,
// destruction) declines.
constexpr int RESPONSE_YES = GTK_RESPONSE_ACCEPT;
constexpr int RESPONSE_NO = GTK_RESPONSE_CANCEL;

// A one-shot answer to one waiting task. The first `give` wins; later ones are ignored,
// and an answer dropped without being given gives its fallback, so the task is resumed
// exactly once however the dialog ends (or fails to start).
template <typename T>
class Answer {
public:
    virtual ~Answer() = default;
    virtual void give(T value) = 0;
};

template <typename T, typename Handler>
class HandlerAnswer final : public Answer<T> {
public:
    HandlerAnswer(Handler handler, T fallback) : handler_(std::move(handler)), fallback_(std::move(fallback)) {}
    ~HandlerAnswer() override { give(std::move(fallback_)); }

    void give(T value) override {
        std::optional<Handler> handler;
        {
            std::lock_guard lock(mutex_);
            if (!handler_) return;
            handler.emplace(std::move(*handler_));
            handler_.reset();
        }
        // Resume the task on its own executor, never inside a GTK signal handler.
        auto executor = asio::get_associated_executor(*handler);
        asio::post(executor, [handler = std::move(*handler), value = std::move(value)]() mutable {
            std::move(handler)(std::move(value));
        });
    }

private:
    std::mutex mutex_;
    std::optional<Handler> handler_;
    T fallback_;
};

// Runs `show` on the main thread with the answer it must give, and suspends the caller
// until that answer (or the fallback) arrives.
// Runs `show` on the main thread with the answer it must give, and suspends the caller
// until that answer (or the fallback) arrives. (GCC 12 can destroy a non-trivial temporary
// inside a co_await expression twice, so the coroutines here await only named values.)
template <typename T, typename Show>
asio::awaitable<T> ask_on_main_thread(T fallback, Show show) {
    auto initiate = [fallback = std::move(fallback), show = std::move(show)](auto handler) mutable {
        using Handler = decltype(handler);
        std::shared_ptr<Answer<T>> answer =
            std::make_shared<HandlerAnswer<T, Handler>>(std::move(handler), std::move(fallback));
        on_main_thread([show = std::move(show), answer = std::move(answer)]() mutable {
            try {
                show(std::move(answer));
            } catch (const std::exception& e) {
                std::fprintf(stderr, "ovra-desktop: a dialog could not be shown: %s\n", e.what());
            }
        });
    };
    T value =
        co_await asio::async_initiate<decltype(asio::use_awaitable), void(T)>(std::move(initiate), asio::use_awaitable);
    co_return value;
}

// GTK takes NUL-terminated strings; a NUL inside agent text would silently cut the rest.
std::string without_nul(std::string text) {
    std::erase(text, '\0');
    return text;
}

// What an open dialog holds: the answer, and how to read it from a response id. Owned by
// the dialog (freed with it), so destroying the dialog by any road answers it.
template <typename T>
struct Open {
    std::shared_ptr<Answer<T>> answer;
    std::function<T(GtkDialog*, int response)> read;
};

template <typename T>
void on_response(GtkDialog* dialog, int response, gpointer data) {
    auto* open = static_cast<Open<T>*>(data);
    try {
        open->answer->give(open->read(dialog, response));
    } catch (...) {
        // The fallback is given when the dialog is freed below.
    }
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

template <typename T>
void free_open(gpointer data) {
    delete static_cast<Open<T>*>(data);
}

// Wires a built dialog to its answer and shows it without blocking the loop.
template <typename T>
void run(GtkWidget* dialog, std::shared_ptr<Answer<T>> answer, std::function<T(GtkDialog*, int)> read) {
    auto* open = new Open<T>{std::move(answer), std::move(read)};
    // The handler's data is freed when the dialog is finalised, which gives the fallback
    // if no response came first (destroyed with its parent, or by anyone else).
    g_signal_connect_data(
        dialog, "response", G_CALLBACK(on_response<T>), open, [](gpointer data, GClosure*) { free_open<T>(data); },
        GConnectFlags{});
    gtk_widget_show(dialog);
    gtk_window_present(GTK_WINDOW(dialog));
}

GtkWidget* add_button(GtkDialog* dialog, const std::string& label, int response) {
    // A button made by label alone, so an underscore in it is shown, not read as a mnemonic.
    GtkWidget* button = gtk_button_new_with_label(label.c_str());
    gtk_button_set_use_underline(GTK_BUTTON(button), FALSE);
    gtk_widget_set_can_default(button, TRUE);
    gtk_dialog_add_action_widget(dialog, button, response);
    gtk_widget_show(button);
    return button;
}

GtkWidget* message_dialog(GtkWindow* parent, GtkMessageType kind, const std::string& title,
                          const std::string& message) {
    GtkWidget* dialog =
        gtk_message_dialog_new(parent, GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), kind,
                               GTK_BUTTONS_NONE, "%s", title.c_str());
    if (!dialog) return nullptr;
    gtk_window_set_title(GTK_WINDOW(dialog), title.c_str());
    // The property is plain text as long as "secondary-use-markup" stays false.
    g_object_set(dialog, "secondary-text", message.empty() ? nullptr : message.c_str(), nullptr);
    return dialog;
}

}  // namespace

GtkDialogs::GtkDialogs(FindWindow find_window) : find_window_(std::move(find_window)) {}

asio::awaitable<bool> GtkDialogs::confirm(MessageQuestion question) {
    FindWindow find = find_window_;
    auto show = [question = std::move(question), find = std::move(find)](std::shared_ptr<Answer<bool>> answer) {
        GtkWindow* parent = question.parent.empty() || !find ? nullptr : find(question.parent);
        GtkWidget* dialog =
            message_dialog(parent, GTK_MESSAGE_WARNING, without_nul(question.title), without_nul(question.message));
        if (!dialog) return;  // dropping the answer declines
        GtkWidget* no = add_button(GTK_DIALOG(dialog), without_nul(question.no_label), RESPONSE_NO);
        add_button(GTK_DIALOG(dialog), without_nul(question.yes_label), RESPONSE_YES);
        // Enter activates the default, so the default (and the first focus) is the button
        // that declines: consent takes a deliberate press of the yes-button.
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), RESPONSE_NO);
        gtk_widget_grab_focus(no);
        run<bool>(dialog, std::move(answer), [](GtkDialog*, int response) { return response == RESPONSE_YES; });
    };
    const bool yes = co_await ask_on_main_thread<bool>(false, std::move(show));
    co_return yes;
}

asio::awaitable<void> GtkDialogs::tell(std::string title, std::string message, std::string parent) {
    FindWindow find = find_window_;
    // The notice's outcome is never read; the empty value only says it was dismissed.
    auto show = [title = std::move(title), message = std::move(message), parent = std::move(parent),
                 find = std::move(find)](std::shared_ptr<Answer<std::monostate>> answer) {
        GtkWindow* owner = parent.empty() || !find ? nullptr : find(parent);
        GtkWidget* dialog = message_dialog(owner, GTK_MESSAGE_INFO, without_nul(title), without_nul(message));
        if (!dialog) return;
        GtkWidget* ok = add_button(GTK_DIALOG(dialog), "OK", GTK_RESPONSE_OK);
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
        gtk_widget_grab_focus(ok);
        run<std::monostate>(dialog, std::move(answer), [](GtkDialog*, int) { return std::monostate{}; });
    };
    co_await ask_on_main_thread<std::monostate>(std::monostate{}, std::move(show));
}

asio::awaitable<std::optional<std::filesystem::path>> GtkDialogs::pick_folder(std::string title, std::string parent) {
    using Chosen = std::optional<std::filesystem::path>;
    FindWindow find = find_window_;
    auto show = [title = without_nul(std::move(title)), parent = std::move(parent),
                 find = std::move(find)](std::shared_ptr<Answer<Chosen>> answer) {
        GtkWindow* owner = parent.empty() || !find ? nullptr : find(parent);
        GtkWidget* dialog =
            gtk_file_chooser_dialog_new(title.c_str(), owner, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, nullptr, nullptr);
        if (!dialog) return;
        gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
        gtk_window_set_destroy_with_parent(GTK_WINDOW(dialog), TRUE);
        gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
        gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), FALSE);
        gtk_dialog_add_button(GTK_DIALOG(dialog), "_Cancel", RESPONSE_NO);
        gtk_dialog_add_button(GTK_DIALOG(dialog), "_Select", RESPONSE_YES);
        // Choosing a folder lends it, so it takes a press of Select, not a stray Enter.
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), RESPONSE_NO);
        run<Chosen>(dialog, std::move(answer), [](GtkDialog* dialog, int response) -> Chosen {
            if (response != RESPONSE_YES) return std::nullopt;
            g_autofree char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog));
            if (!name) return std::nullopt;
            return std::filesystem::path(name);
        });
    };
    Chosen none;
    Chosen chosen = co_await ask_on_main_thread<Chosen>(std::move(none), std::move(show));
    co_return chosen;
}

}  // namespace shell
