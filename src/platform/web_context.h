#pragma once
#include <webkit2/webkit2.h>

#include <string_view>

#include "platform/gobject_ptr.h"

namespace orvel {

// The web context every window shares: the application scheme, and storage
// (local storage, IndexedDB, caches) in folders of its own named after
// `identifier` under the user's data and cache folders.
GObjectPtr<WebKitWebContext> make_web_context(std::string_view identifier);

// Marks misspelt words in the report editor, in the desktop's languages and
// the report language. Loading the dictionaries holds the main thread for
// tens of milliseconds, so it waits until the first page has loaded.
void enable_spell_checking(WebKitWebContext* context);

// Scripts every window runs at document start.
GObjectPtr<WebKitUserContentManager> make_user_content();

}  // namespace orvel
