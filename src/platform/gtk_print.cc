#include "platform/gtk_print.h"

#include "main/print_margins.h"
#include "platform/gobject_ptr.h"
#include "platform/test_hooks.h"

namespace orvel {
namespace {

// A4 with the given margins in points (top, right, bottom, left).
GObjectPtr<GtkPageSetup> a4_page(const std::array<double, 4>& margins) {
  GObjectPtr<GtkPageSetup> setup(gtk_page_setup_new());
  GtkPaperSize* a4 = gtk_paper_size_new(GTK_PAPER_NAME_A4);
  gtk_page_setup_set_paper_size(setup.get(), a4);
  gtk_paper_size_free(a4);
  gtk_page_setup_set_top_margin(setup.get(), margins[0], GTK_UNIT_POINTS);
  gtk_page_setup_set_right_margin(setup.get(), margins[1], GTK_UNIT_POINTS);
  gtk_page_setup_set_bottom_margin(setup.get(), margins[2], GTK_UNIT_POINTS);
  gtk_page_setup_set_left_margin(setup.get(), margins[3], GTK_UNIT_POINTS);
  return setup;
}

void on_margins(GObject* view, GAsyncResult* result, gpointer data) noexcept {
  GObjectPtr<WebKitPrintOperation> operation(static_cast<WebKitPrintOperation*>(data));
  GError* raw = nullptr;
  GObjectPtr<JSCValue> value(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &raw));
  GErrorPtr error(raw);
  // Other pages (the viewer's films) keep the print dialog's own page set up.
  if (value && jsc_value_is_string(value.get())) {
    GCharPtr text(jsc_value_to_string(value.get()));
    if (auto margins = parse_print_margins(text.get()))
      webkit_print_operation_set_page_setup(operation.get(), a4_page(*margins).get());
  }
  if (test_hooks::print_requested(operation.get())) return;
  GtkWidget* top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  webkit_print_operation_run_dialog(operation.get(), GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr);
}

}  // namespace

gboolean on_print_requested(WebKitWebView* view, WebKitPrintOperation* operation, gpointer) noexcept {
  // WebKitGTK lays printed pages out in the paper margins of the page setup
  // and leaves the page's own print margins aside, so the report's margins
  // are read from the page first; the print dialog then opens on them.
  webkit_web_view_evaluate_javascript(view, kPrintMarginsScript, -1, nullptr, nullptr, nullptr, on_margins,
                                      g_object_ref(operation));
  return TRUE;
}

}  // namespace orvel
