/*
 * Answers a page's alert, confirm, prompt and leave-page requests with GTK message dialogs. The
 * signal handler builds and shows the dialog, then returns at once while holding a reference to
 * the script dialog; the page stays waiting until the response handler stores the answer and
 * closes it. The title travels as object data on the view.
 */
#include "platform/gtk_script_dialogs.h"

#include <gtk/gtk.h>

#include "platform/scheme_handler.h"
#include "platform/test_hooks.h"

namespace orvel {
namespace {

constexpr const char* kTitleKey = "orvel-dialog-title";

// Carries state from showing a dialog to its response. It owns one reference to `script`, and
// on_response releases both.
struct OpenDialog {
  WebKitScriptDialog* script;
  GtkWidget* entry;  // prompt only
};

// A dialog blocks its own window only: each application window gets a group
// of its own, so the other windows stay usable while it is open.
GtkWindowGroup* own_group(GtkWindow* parent) {
  // Windows without a group share GTK's default one, where a modal dialog would block them all. A
  // group made for an earlier dialog is reused.
  if (!gtk_window_has_group(parent)) {
    GtkWindowGroup* group = gtk_window_group_new();
    gtk_window_group_add_window(group, parent);
    g_object_unref(group);  // the window holds it
  }
  return gtk_window_get_group(parent);
}

void on_response(GtkDialog* dialog, gint response, gpointer data) noexcept {
  auto* open = static_cast<OpenDialog*>(data);
  WebKitScriptDialog* script = open->script;
  // Every other response, such as Cancel, Stay or closing the dialog with Escape, counts as a
  // refusal.
  bool ok = response == GTK_RESPONSE_OK;
  switch (webkit_script_dialog_get_dialog_type(script)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM:
      webkit_script_dialog_confirm_set_confirmed(script, ok);
      break;
    case WEBKIT_SCRIPT_DIALOG_PROMPT:
      // Cancel answers null; the page's default text stands until then.
      if (ok) webkit_script_dialog_prompt_set_text(script, gtk_entry_get_text(GTK_ENTRY(open->entry)));
      else webkit_script_dialog_prompt_set_text(script, nullptr);
      break;
    default:
      break;
  }
  // Closing lets the page go on, so the answer must be set before this. The GTK dialog is
  // destroyed last because the prompt's text is read from its entry.
  webkit_script_dialog_close(script);
  webkit_script_dialog_unref(script);
  delete open;
  gtk_widget_destroy(GTK_WIDGET(dialog));
}

gboolean on_script_dialog(WebKitWebView* view, WebKitScriptDialog* script, gpointer) noexcept {
  auto* title = static_cast<const char*>(g_object_get_data(G_OBJECT(view), kTitleKey));
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  // A view outside any window has a toplevel that is not a GtkWindow; its dialog then gets no
  // parent and is not modal.
  GtkWindow* parent = GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
  WebKitScriptDialogType type = webkit_script_dialog_get_dialog_type(script);
  const char* message = webkit_script_dialog_get_message(script);
  bool leave = type == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM;
  GtkButtonsType buttons = type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_BUTTONS_OK
                           : leave                            ? GTK_BUTTONS_NONE
                                                              : GTK_BUTTONS_OK_CANCEL;
  GtkMessageType kind = type == WEBKIT_SCRIPT_DIALOG_ALERT ? GTK_MESSAGE_INFO : GTK_MESSAGE_QUESTION;
  // The page's text passes through "%s", so a message such as "100%s" is shown as it is and not
  // read as a format.
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, kind, buttons, "%s",
                                             leave ? "Leave this page?" : (message ? message : ""));
  if (leave) {
    if (message && *message) gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", message);
    // Stay and Leave reuse the Cancel and OK responses, so on_response treats this dialog like a
    // confirm.
    gtk_dialog_add_buttons(GTK_DIALOG(dialog), "Stay", GTK_RESPONSE_CANCEL, "Leave", GTK_RESPONSE_OK, nullptr);
  }
  gtk_window_set_title(GTK_WINDOW(dialog), title ? title : "");
  // The reference keeps the request open after this handler returns; without it the web view would
  // finish the dialog before the user answers.
  auto* open = new OpenDialog{webkit_script_dialog_ref(script), nullptr};
  if (type == WEBKIT_SCRIPT_DIALOG_PROMPT) {
    open->entry = gtk_entry_new();
    gtk_entry_set_text(GTK_ENTRY(open->entry), webkit_script_dialog_prompt_get_default_text(script));
    // Enter in the entry triggers the default response, which is set to OK below.
    gtk_entry_set_activates_default(GTK_ENTRY(open->entry), TRUE);
    gtk_box_pack_end(GTK_BOX(gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog))), open->entry, FALSE,
                     FALSE, 0);
    // Showing the dialog doesn't show children added to it, so the entry needs its own call.
    gtk_widget_show(open->entry);
  }
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  if (parent) {
    // A modal grab reaches only the dialog's window group, so the dialog joins its parent's group
    // before it becomes modal.
    gtk_window_group_add_window(own_group(parent), GTK_WINDOW(dialog));
    gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  }
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), open);
  gtk_widget_show(dialog);
  test_hooks::script_dialog_shown(GTK_DIALOG(dialog), view_label(view));
  // TRUE tells the web view that the request is handled, so it shows no dialog of its own.
  return TRUE;
}

}  // namespace

void show_script_dialogs(WebKitWebView* view, const std::string& title) {
  // The view owns this copy of the title and frees it when it goes or when a new title is set.
  g_object_set_data_full(G_OBJECT(view), kTitleKey, g_strdup(title.c_str()), g_free);
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), nullptr);
}

}  // namespace orvel
