#include "platform/web_context.h"

#include <optional>
#include <string>

#include "main/bridge_script.h"
#include "main/device_memory.h"
#include "main/document_start_script.h"
#include "main/spell_languages.h"
#include "platform/folders.h"
#include "platform/gtk_print.h"
#include "platform/private_folder.h"
#include "platform/scheme_handler.h"
#include "platform/test_hooks.h"
#include "webext/file_tokens_message.h"

namespace orvel {
namespace {

// Debian's Hunspell dictionaries (hunspell-en-us and friends), which the web
// view reaches through Enchant.
constexpr const char* kHunspellFolder = "/usr/share/hunspell/";

// The folder of the web extension that reads handed-over files: beside the
// program in the build tree, lib/orvel-dicom-viewer of an installed one. None
// when it is missing: pages then read those files through the file route.
std::optional<std::string> file_reader_folder() {
  g_autofree char* exe = g_file_read_link("/proc/self/exe", nullptr);
  if (!exe) return std::nullopt;
  g_autofree char* bin = g_path_get_dirname(exe);
  for (const char* relative : {"webext", "../lib/orvel-dicom-viewer"}) {
    g_autofree char* folder = g_build_filename(bin, relative, nullptr);
    g_autofree char* library = g_build_filename(folder, kFileReaderLibrary, nullptr);
    if (g_file_test(library, G_FILE_TEST_IS_REGULAR)) return std::string(folder);
  }
  return std::nullopt;
}

}  // namespace

GObjectPtr<WebKitWebContext> make_web_context(std::string_view identifier) {
  std::string data = user_data_folder(identifier);
  std::string cache = user_cache_folder(identifier);
  // Reports, patient names and retrieved images are the user's alone: the
  // folders are, and so is every file the web view's storage process creates
  // in them (it starts with the first page, under the private mask).
  for (const std::string& folder : {data, cache}) {
    if (auto error = make_private_folder(folder)) g_printerr("%s\n", error->c_str());
  }
  hold_private_umask();
  GObjectPtr<WebKitWebsiteDataManager> storage(webkit_website_data_manager_new(
      "base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(), nullptr));
  GObjectPtr<WebKitWebContext> context(webkit_web_context_new_with_website_data_manager(storage.get()));
  register_app_scheme(context.get());
  // The web process sandbox stays off (the default of this API): the reader
  // opens handed-over files by path from the web process.
  if (auto folder = file_reader_folder()) webkit_web_context_set_web_extensions_directory(context.get(), folder->c_str());
  return context;
}

void enable_spell_checking(WebKitWebContext* context) {
  std::vector<std::string> locales;
  for (const char* const* name = g_get_language_names(); *name; ++name) locales.emplace_back(*name);
  auto has_dictionary = [](const std::string& lang) {
    return g_file_test((kHunspellFolder + lang + ".dic").c_str(), G_FILE_TEST_EXISTS);
  };
  std::vector<std::string> languages = spell_languages(locales, has_dictionary);
  if (languages.empty()) return;
  std::vector<const char*> names;
  for (const std::string& lang : languages) names.push_back(lang.c_str());
  names.push_back(nullptr);
  webkit_web_context_set_spell_checking_languages(context, names.data());
  webkit_web_context_set_spell_checking_enabled(context, TRUE);
}

GObjectPtr<WebKitUserContentManager> make_user_content() {
  GObjectPtr<WebKitUserContentManager> content(webkit_user_content_manager_new());
  // All frames: a frame can post to the scheme as well as its page can.
  WebKitUserScript* guard = webkit_user_script_new(kDocumentStartScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content.get(), guard);
  webkit_user_script_unref(guard);
  // The web view has no device-memory hint of its own; the memory budgets of
  // volumes and retrieves are set from it.
  const std::string memory = device_memory_script(device_memory_gb(physical_memory_bytes()));
  if (!memory.empty()) {
    WebKitUserScript* hint = webkit_user_script_new(memory.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content.get(), hint);
    webkit_user_script_unref(hint);
  }
  // Top documents only: a frame (the report panel's pages) has no bridge of its own.
  WebKitUserScript* bridge = webkit_user_script_new(kBridgeScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content.get(), bridge);
  webkit_user_script_unref(bridge);
  watch_print_margins(content.get());
  test_hooks::add_user_scripts(content.get());
  return content;
}

}  // namespace orvel
