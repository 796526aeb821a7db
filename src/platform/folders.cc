/*
 * Joins GLib's per-user base folders with a name; GLib owns the strings it returns, and no folder
 * is created here.
 */
#include "platform/folders.h"

#include <glib.h>

namespace orvel {

std::string user_data_folder(std::string_view name) {
  return std::string(g_get_user_data_dir()) + "/" + std::string(name);
}

std::string user_cache_folder(std::string_view name) {
  return std::string(g_get_user_cache_dir()) + "/" + std::string(name);
}

}  // namespace orvel
