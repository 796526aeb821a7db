#pragma once
#include <optional>
#include <string>
#include <vector>

namespace orvel {

// Starts argv[0] (an absolute path) with these arguments as a process of its
// own: in a new session, not a child of this one (it outlives the program),
// with only the standard descriptors open, all three on /dev/null. Returns
// the error text when it could not be started.
std::optional<std::string> spawn_detached(const std::vector<std::string>& argv);

}  // namespace orvel
