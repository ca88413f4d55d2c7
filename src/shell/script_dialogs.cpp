#include "shell/script_dialogs.hpp"

#include <gtk/gtk.h>

#include <string>

namespace shell {

namespace {

// What one open dialog answers: the page's request, held until the person responds.
struct PendingDialog {
    WebKitScriptDialog* request;  // owns one reference
    GtkWidget* entry;             // the prompt's text field, or nullptr
};

void on_response(GtkDialog* dialog, int response, gpointer data) {
    auto* pending = static_cast<PendingDialog*>(data);
    WebKitScriptDialog* request = pending->request;
    bool accepted = response == GTK_RESPONSE_OK;
    switch (webkit_script_dialog_get_dialog_type(request)) {
        case WEBKIT_SCRIPT_DIALOG_CONFIRM:
        case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
            webkit_script_dialog_confirm_set_confirmed(request, accepted);
            break;
        case WEBKIT_SCRIPT_DIALOG_PROMPT:
            // A prompt that was cancelled answers null, which WebKit gives for no text set.
            if (accepted) webkit_script_dialog_prompt_set_text(request, gtk_entry_get_text(GTK_ENTRY(pending->entry)));
            break;
        case WEBKIT_SCRIPT_DIALOG_ALERT:
            break;
    }
    webkit_script_dialog_close(request);
    webkit_script_dialog_unref(request);
    delete pending;
    gtk_widget_destroy(GTK_WIDGET(dialog));
}

gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* request, gpointer) {
    GtkWidget* toplevel = gtk_widget_get_toplevel(GTK_WIDGET(view));
    GtkWindow* parent = GTK_IS_WINDOW(toplevel) ? GTK_WINDOW(toplevel) : nullptr;
    WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(request);
    bool alert = type == WEBKIT_SCRIPT_DIALOG_ALERT;
    // The message is the page's text: "%s" keeps it from being read as a format.
    GtkWidget* dialog = gtk_message_dialog_new(parent, static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
                                               alert ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE, "%s",
                                               webkit_script_dialog_get_message(request));
    if (parent && gtk_window_get_title(parent)) gtk_window_set_title(GTK_WINDOW(dialog), gtk_window_get_title(parent));
    auto* pending = new PendingDialog{webkit_script_dialog_ref(request), nullptr};
    if (alert) {
        gtk_dialog_add_button(GTK_DIALOG(dialog), "_OK", GTK_RESPONSE_OK);
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
    } else if (type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM) {
        gtk_dialog_add_button(GTK_DIALOG(dialog), "_Stay", GTK_RESPONSE_CANCEL);
        gtk_dialog_add_button(GTK_DIALOG(dialog), "_Leave", GTK_RESPONSE_OK);
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
    } else {
        gtk_dialog_add_button(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL);
        gtk_dialog_add_button(GTK_DIALOG(dialog), "_OK", GTK_RESPONSE_OK);
        // A page's confirm() usually guards something that cannot be undone, so Enter
        // declines it; in a prompt, Enter in the field accepts what was typed.
        gtk_dialog_set_default_response(GTK_DIALOG(dialog), type == WEBKIT_SCRIPT_DIALOG_PROMPT ? GTK_RESPONSE_OK : GTK_RESPONSE_CANCEL);
    }
    if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
        GtkWidget* entry = gtk_entry_new();
        gtk_entry_set_text(GTK_ENTRY(entry), webkit_script_dialog_prompt_get_default_text(request));
        gtk_entry_set_activates_default(GTK_ENTRY(entry), TRUE);
        gtk_box_pack_end(GTK_BOX(gtk_dialog_get_content_area(GTK_DIALOG(dialog))), entry, FALSE, FALSE, 6);
        gtk_widget_show(entry);
        gtk_widget_grab_focus(entry);
        pending->entry = entry;
    }
    g_signal_connect(dialog, "response", G_CALLBACK(on_response), pending);
    gtk_widget_show(dialog);
    return TRUE;
}

}  // namespace

void handle_script_dialogs(WebKitWebView* view) {
    g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), nullptr);
}

}  // namespace shell
