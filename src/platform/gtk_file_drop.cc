/*
 * Turns a file manager's drop on a web view into files opened in that view's window. The drop
 * signal claims the drop and requests the address list, which arrives in a second signal; a flag
 * on the widget links the two. The list is parsed on the main thread, the paths are expanded on a
 * detached thread, and the result is posted back to the main thread for hand-over.
 */
#include "platform/gtk_file_drop.h"

#include <gtk/gtk.h>

#include <thread>
#include <vector>

#include "main/case_intake.h"
#include "main/file_drop.h"
#include "main/windows.h"
#include "platform/main_thread.h"
#include "platform/scheme_handler.h"

namespace orvel {
namespace {

constexpr const char* kUriListTarget = "text/uri-list";
constexpr const char* kDropAsked = "orvel-drop-asked";

GdkAtom uri_list_atom() { return gdk_atom_intern_static_string(kUriListTarget); }

// Runs before the web view's own handler, which then never sees the drop.
gboolean on_drag_drop(GtkWidget* widget, GdkDragContext* context, gint, gint, guint time, gpointer) noexcept {
  // A series button dragged inside the page (or between our windows) is the page's.
  if (gtk_drag_get_source_widget(context)) return FALSE;
  if (!g_list_find(gdk_drag_context_list_targets(context), uri_list_atom())) return FALSE;
  // Marks the next data as ours. The web view requests the same target during a drag, so the
  // target alone can't tell the two apart.
  g_object_set_data(G_OBJECT(widget), kDropAsked, GINT_TO_POINTER(1));
  gtk_drag_get_data(widget, context, uri_list_atom(), time);
  return TRUE;
}

void on_drag_data_received(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* data, guint,
                           guint time, gpointer shell) noexcept {
  // Interned atoms are unique per name, so comparing them by value is enough.
  if (!g_object_get_data(G_OBJECT(widget), kDropAsked) || gtk_selection_data_get_target(data) != uri_list_atom())
    return;  // the web view's own request while the drag moves
  g_object_set_data(G_OBJECT(widget), kDropAsked, nullptr);
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  const guchar* bytes = gtk_selection_data_get_data(data);
  gint length = gtk_selection_data_get_length(data);
  // GTK reports a failed transfer as length -1, which would become a huge size here; such data
  // counts as an empty list.
  std::string_view list = bytes && length > 0 ? std::string_view(reinterpret_cast<const char*>(bytes), length)
                                              : std::string_view{};
  bool opened = open_dropped_uri_list(*static_cast<WindowShell*>(shell), view_label(WEBKIT_WEB_VIEW(widget)), list);
  // The FALSE means the source is never told to delete its files, even when the drag was a move.
  gtk_drag_finish(context, opened, FALSE, time);
}

}  // namespace

void accept_file_drops(WindowShell& shell, WebKitWebView* view) {
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drag_drop), &shell);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_drag_data_received), &shell);
}

bool open_dropped_uri_list(WindowShell& shell, const std::string& label, std::string_view uri_list) {
  std::vector<std::string> paths = paths_from_uri_list(uri_list, g_get_host_name());
  if (paths.empty()) return false;
  // The thread and the posted call both use `shell` by reference, so it must outlive them. `label`
  // and the paths are captured by value.
  std::thread([&shell, label, paths = std::move(paths)] {
    auto files = files_from_dropped_paths(paths);
    post_to_main([&shell, label, files = std::move(files)] { hand_over_paths_to(shell, label, files); });
  }).detach();
  // True says only that paths were named; expanding them may still be under way.
  return true;
}

}  // namespace orvel
