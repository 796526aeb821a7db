#pragma once
#include <webkit2/webkit2.h>

#include <string>

namespace orvel {

inline constexpr const char* kAppScheme = "orvelapp";

// Answers every request on the application scheme through the router, one
// thread per request; answers are handed to the web view on the main thread.
void register_app_scheme(WebKitWebContext* context);

// The window label a web view was given when its window was built.
void set_view_label(WebKitWebView* view, const std::string& label);
std::string view_label(WebKitWebView* view);

}  // namespace orvel
