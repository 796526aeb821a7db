#pragma once
#include <webkit2/webkit2.h>

#include <string_view>

#include "platform/gobject_ptr.h"

namespace orvel {

// The web context every window shares: the application scheme, and storage
// (local storage, IndexedDB, caches) in folders of its own named after
// `identifier` under the user's data and cache folders.
GObjectPtr<WebKitWebContext> make_web_context(std::string_view identifier);

// Scripts every window runs at document start.
GObjectPtr<WebKitUserContentManager> make_user_content();

}  // namespace orvel
