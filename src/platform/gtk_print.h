#pragma once
#include <webkit2/webkit2.h>

namespace orvel {

// A page asked to print (window.print(), the menu's Print): WebKitGTK's own
// print dialog opens on A4 paper with the report editor's page margins as
// the paper margins; other pages keep the dialog's own page set up.
gboolean on_print_requested(WebKitWebView* view, WebKitPrintOperation* operation, gpointer) noexcept;

}  // namespace orvel
