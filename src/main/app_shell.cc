#include "main/app_shell.h"

#include "main/pending_open.h"

namespace orvel {

void setup_app(WindowShell& shell, const std::vector<std::string>& args) {
  // The window (and its web view's processes) start first: the folders given are
  // listed while they do, and the page asks for the files only once it is ready.
  open_main_window(shell);
  PENDING_OPEN.append(paths_from_args(args, std::nullopt));
}

void on_second_instance(WindowShell& shell, const std::vector<std::string>& args, const std::string& cwd) {
  auto paths = paths_from_args(args, cwd);
  if (paths.empty()) {
    open_main_window(shell);
    return;
  }
  hand_over_paths(shell, paths);
}

}  // namespace orvel
