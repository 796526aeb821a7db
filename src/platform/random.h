#pragma once
#include <cstddef>
#include <optional>
#include <string>

namespace orvel {

// Fills a string with `count` bytes from the kernel's random source; none when it fails.
std::optional<std::string> random_bytes(std::size_t count);

}  // namespace orvel
