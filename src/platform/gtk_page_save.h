#pragma once
#include <webkit2/webkit2.h>

#include <functional>

namespace orvel {

// Asks the page in `view` to save its unsaved report (its frames' too) and
// calls `done` on the main thread with whether everything was stored. A page
// that has not answered within kPageSaveWaitMs counts as saved, so that a
// hung page never keeps a window open or a logout waiting.
void save_page_then(WebKitWebView* view, std::function<void(bool saved)> done);

}  // namespace orvel
