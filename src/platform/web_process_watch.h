#pragma once
#include <webkit2/webkit2.h>

namespace orvel {

// When the process behind `view`'s page ends unasked (a crash, or the system
// ending it for its memory), the window says so in a sentence and opens its
// page again. What the page held is gone with its process: the sentence
// claims no more than the reports' last automatic save.
void watch_web_process(WebKitWebView* view);

}  // namespace orvel
