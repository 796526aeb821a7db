#pragma once
#include <string>
#include <string_view>

namespace orvel {

// The user's data and cache folders (XDG), each with `name` appended.
std::string user_data_folder(std::string_view name);
std::string user_cache_folder(std::string_view name);

}  // namespace orvel
