#include "platform/web_context.h"

#include "main/bridge_script.h"
#include "main/document_start_script.h"
#include "platform/folders.h"
#include "platform/scheme_handler.h"
#include "platform/test_hooks.h"

namespace orvel {

GObjectPtr<WebKitWebContext> make_web_context(std::string_view identifier) {
  std::string data = user_data_folder(identifier);
  std::string cache = user_cache_folder(identifier);
  GObjectPtr<WebKitWebsiteDataManager> storage(webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
  GObjectPtr<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(storage.get()));
  register_app_scheme(context.get());
  return context;
}

GObjectPtr<WebKitUserContentManager> make_user_content() {
  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  // All frames: a frame can post to the scheme as well as its page can.
  WebKitUserScript* guard = webkit_user_script_new(kDocumentStartScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content.get(), guard);
  webkit_user_script_unref(guard);
  // Top documents only: a frame (the report panel's pages) has no bridge of its own.
  WebKitUserScript* bridge = webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content.get(), bridge);
  webkit_user_script_unref(bridge);
  test_hooks::add_user_scripts(content.get());
  return content;
}

}  // namespace orvel
