#pragma once
// The application's own alert, confirm and prompt dialogs: shown by the host
// as the program's dialogs (its name as title, modal to their window only),
// not as a web page's.
#include <webkit2/webkit2.h>

#include <string>

namespace orvel {

// Shows the script dialogs of the pages in `view` under `title`.
void show_script_dialogs(WebKitWebView* view, const std::string& title);

}  // namespace orvel
