#pragma once
#include <webkit2/webkit2.h>

namespace orvel {

// Lets the report editor tell the host its page margins just before it
// prints (window.webkit.messageHandlers.orvelPrintMargins, top-right-
// bottom-left CSS lengths); they hold for the next print request only.
void watch_print_margins(WebKitUserContentManager* content);

// A page asked to print (window.print(), the menu's Print) and named no film
// paper: the print dialog starts on A4 with the margins the editor sent, if it
// sent any (WebKitGTK lays pages out in the paper margins and leaves the
// page's own print margins aside); other pages keep the dialog's own set up.
void apply_editor_margins(WebKitWebView* view, WebKitPrintOperation* operation);

}  // namespace orvel
