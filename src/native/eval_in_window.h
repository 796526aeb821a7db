#pragma once
#include <functional>
#include <string>

#include "main/windows.h"

namespace orvel {

// Evaluates `script` in the window labelled `label` on the main thread; calls
// from one thread are evaluated in their order. A missing window and a failing
// script are ignored. Any thread; `shell` must outlive the event loop.
void eval_in_window(WindowShell& shell, std::string label, std::string script);

// As eval_in_window; `done` runs on the main thread once the page has
// evaluated the script, or at once when the window is missing.
void eval_in_window_then(WindowShell& shell, std::string label, std::string script, std::function<void()> done);

}  // namespace orvel
