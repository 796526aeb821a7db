#pragma once
#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace orvel {

// Asks the page in `view` to save its unsaved report (its frames' too) and
// calls `done` on the main thread with whether everything was stored. With
// `keep_copies` (the program is ending) a refused save is kept as a copy of
// its report. A page that has not answered within kPageSaveWaitMs counts as
// saved, so that a hung page never keeps a window open or a logout waiting.
void save_page_then(WebKitWebView* view, bool keep_copies, std::function<void(bool saved)> done);

// After a failed save before closing: lets the page ask the user whether to
// keep the unsaved text as a copy or discard it, and calls `done` on the main
// thread with its answer (kCloseChoiceClose, kCloseChoiceStay or
// kCloseChoiceUnasked; the last also when the page could not be asked).
void ask_page_before_close(WebKitWebView* view, std::function<void(const std::string& answer)> done);

}  // namespace orvel
