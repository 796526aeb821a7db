#pragma once
#include <mutex>
#include <utility>
#include <optional>
#include <string>
#include <vector>

namespace orvel {

// Paths waiting to be handed to the viewer page of "main".
class PendingOpen {
 public:
  void append(const std::vector<std::string>& paths);
  std::vector<std::string> take_all();
  std::vector<std::string> snapshot() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> paths_;
};

extern PendingOpen PENDING_OPEN;

// File paths named by a launch's arguments (the program's own path first):
// options ("-..."), empty arguments and names of nothing are skipped;
// relative names are joined to `cwd` when one is given; folders are scanned.
std::vector<std::string> paths_from_args(const std::vector<std::string>& args, const std::optional<std::string>& cwd);

// Appends every regular file below `folder` to `list`: down to depth 8, no
// folder entered once the list holds more than 50,000 paths, each folder
// once, names beginning with "." and desktop.ini, autorun.inf, thumbs.db
// (any case) skipped.
void collect_folder_files(const std::string& folder, std::vector<std::string>& list, int depth);

}  // namespace orvel
