#include "main/file_tokens.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace orvel {

FileTokenRegistry FILE_TOKENS;

void FileTokenRegistry::insert(std::string token, std::string path) {
  std::lock_guard lock(mutex_);
  paths_.insert_or_assign(std::move(token), std::move(path));
}

std::optional<std::string> FileTokenRegistry::path_of(std::string_view token) const {
  std::lock_guard lock(mutex_);
  auto it = paths_.find(std::string(token));
  if (it == paths_.end()) return std::nullopt;
  return it->second;
}

std::optional<FileBody> open_regular_file(const std::string& path) {
  // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer
  // and hold the request thread forever. The type is checked on the opened
  // descriptor so that a swap between check and open cannot fool it.
  UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (!fd) return std::nullopt;
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return std::nullopt;
  return FileBody{std::move(fd), static_cast<std::uint64_t>(info.st_size)};
}

}  // namespace orvel
