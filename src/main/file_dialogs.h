#pragma once
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvel {

// One entry of a file dialog's type list.
struct FileFilter {
  std::string label;
  std::vector<std::string> patterns;  // glob patterns, "*" for every file
};

// What an open dialog (Open Case, Open Folder) is asked to show.
struct OpenDialogSpec {
  bool folder_mode = false;
  std::optional<std::string> owner_label;  // window the dialog belongs to, none for no owner
  std::string title;
  bool multiple = false;
  std::vector<FileFilter> filters;
};

// The desktop's open dialogs. Main thread; returns at once and later calls
// `done` on the main thread with the chosen paths (empty on cancel or failure).
class OpenDialogs {
 public:
  virtual ~OpenDialogs() = default;
  virtual void choose(const OpenDialogSpec& spec, std::function<void(std::vector<std::string>)> done) = 0;
};

}  // namespace orvel
