#include "platform/web_process_watch.h"

#include <gtk/gtk.h>

#include <string>

#include "platform/private_folder.h"
#include "platform/scheme_handler.h"
#include "platform/test_hooks.h"

namespace orvel {
namespace {

constexpr const char* kEndedText = "This window's page stopped unexpectedly and has been opened again.";
constexpr const char* kMemoryText = "This window's page ran out of memory and has been opened again.";
constexpr const char* kStudyText = " Open the study again to go on reading it.";
constexpr const char* kReportText =
    " A report that was being written is kept as it was last saved automatically; what was typed after that is lost.";

// Viewer windows ("main", "viewer<n>") held a study; every window may have held a report.
std::string sentence(WebKitWebProcessTerminationReason reason, const std::string& label) {
  std::string text = reason == WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT ? kMemoryText : kEndedText;
  if (label == "main" || label.starts_with("viewer")) text += kStudyText;
  return text + kReportText;
}

// A page that ends again this soon after being opened again is not opened a
// third time in a row by itself: the sentence stays and the user decides.
constexpr gint64 kReopenGapUs = 5 * G_USEC_PER_SEC;
constexpr const char* kLastReopenKey = "orvel-last-reopen";

void tell(WebKitWebView* view, const char* text) {
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  GtkWindow* parent = GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
  GtkWidget* dialog = gtk_message_dialog_new(parent, GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_WARNING,
                                             GTK_BUTTONS_OK, "%s", text);
  gtk_window_set_title(GTK_WINDOW(dialog), parent ? gtk_window_get_title(parent) : "");
  g_signal_connect(dialog, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_widget_show(dialog);
}

void on_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer) noexcept {
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) return;  // the program's own doing
  std::string label = view_label(view);
  std::string text = sentence(reason, label);
  tell(view, text.c_str());
  test_hooks::notice_shown(label, text);
  gint64 now = g_get_monotonic_time();
  auto* last = static_cast<gint64*>(g_object_get_data(G_OBJECT(view), kLastReopenKey));
  if (last && now - *last < kReopenGapUs) return;
  auto* stamp = g_new(gint64, 1);
  *stamp = now;
  g_object_set_data_full(G_OBJECT(view), kLastReopenKey, stamp, g_free);
  webkit_web_view_reload(view);
}

// Once a page has loaded, the processes behind it (the storage process among
// them) have started under the private mask: the user's own mask comes back.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) noexcept {
  if (event == WEBKIT_LOAD_FINISHED) release_private_umask();
}

}  // namespace

void watch_web_process(WebKitWebView* view) {
  g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_terminated), nullptr);
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
}

}  // namespace orvel
