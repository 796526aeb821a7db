#include "platform/gtk_print.h"

#include <array>
#include <memory>

#include "main/print_margins.h"
#include "platform/gobject_ptr.h"

namespace orvel {
namespace {

constexpr const char* kMarginsHandler = "orvelPrintMargins";
constexpr const char* kMarginsKey = "orvel-print-margins";  // on the content manager, until the next print

using Margins = std::array<double, 4>;

// A4 with the given margins in points (top, right, bottom, left).
GObjectPtr<GtkPageSetup> a4_page(const Margins& margins) {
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

// The page waits for this handler's (empty) answer before it prints: a plain
// script message may still be queued when the print request overtakes it.
gboolean on_margins(WebKitUserContentManager* content, JSCValue* value, WebKitScriptMessageReply*, gpointer) noexcept {
  std::optional<Margins> margins;
  if (value && jsc_value_is_string(value)) {
    GCharPtr text(jsc_value_to_string(value));
    margins = parse_print_margins(text.get());
  }
  if (margins) {
    g_object_set_data_full(G_OBJECT(content), kMarginsKey, new Margins(*margins),
                           [](gpointer p) { delete static_cast<Margins*>(p); });
  } else {
    g_object_set_data(G_OBJECT(content), kMarginsKey, nullptr);
  }
  return TRUE;  // answered with undefined
}

}  // namespace

void watch_print_margins(WebKitUserContentManager* content) {
  g_signal_connect(content, (std::string("script-message-with-reply-received::") + kMarginsHandler).c_str(),
                   G_CALLBACK(on_margins), nullptr);
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kMarginsHandler, nullptr);
}

void apply_editor_margins(WebKitWebView* view, WebKitPrintOperation* operation) {
  GObject* content = G_OBJECT(webkit_web_view_get_user_content_manager(view));
  if (auto* margins = static_cast<Margins*>(g_object_get_data(content, kMarginsKey))) {
    webkit_print_operation_set_page_setup(operation, a4_page(*margins).get());
    g_object_set_data(content, kMarginsKey, nullptr);  // frees them: they were for this print only
  }
}

}  // namespace orvel
