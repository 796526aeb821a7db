#pragma once
// Files and folders dropped on a viewer window (a text/uri-list from a file
// manager) open in that window, as a later launch's arguments would.
#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

namespace orvel {

class WindowShell;

// Takes the web view's drops of local files before the page would see them
// (where they arrive as addresses, not files). Drags inside the program and
// drops without an address list are left to the page.
void accept_file_drops(WindowShell& shell, WebKitWebView* view);

// Opens what a dropped text/uri-list names in the window `label`; returns
// whether it named any local file or folder. Main thread.
bool open_dropped_uri_list(WindowShell& shell, const std::string& label, std::string_view uri_list);

}  // namespace orvel
