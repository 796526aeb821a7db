#pragma once
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "main/scheme_answer.h"

namespace orvel {

// Token -> local path of every file handed to a page; served under /__file/<token>/<name>.
class FileTokenRegistry {
 public:
  void insert(std::string token, std::string path);
  std::optional<std::string> path_of(std::string_view token) const;

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::string, std::string> paths_;
};

extern FileTokenRegistry FILE_TOKENS;

// Opens a regular file for streaming; none for anything else (missing,
// unreadable, folder, FIFO, device). Never blocks on a FIFO.
std::optional<FileBody> open_regular_file(const std::string& path);

}  // namespace orvel
