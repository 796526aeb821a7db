/*
 * Calls getrandom until the buffer is full, resuming after short reads and interrupting signals; a
 * count of zero gives an empty string.
 */
#include "platform/random.h"

#include <sys/random.h>

#include <cerrno>

namespace orvel {

std::optional<std::string> random_bytes(std::size_t count) {
  std::string out(count, '\0');
  std::size_t filled = 0;
  while (filled < count) {
    ssize_t got = getrandom(out.data() + filled, count - filled, 0);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    filled += static_cast<std::size_t>(got);
  }
  return out;
}

}  // namespace orvel
