#pragma once
#include <string>
#include <vector>

#include "main/case_intake.h"
#include "main/windows.h"

namespace orvel {

// First launch, once the event loop runs: opens "main" (its web view starts),
// then queues the command line's paths (relative to this process's folder),
// listing the folders among them meanwhile. The page asks for the queue when
// it is ready.
void setup_app(WindowShell& shell, const std::vector<std::string>& args);

// A later launch handed over its arguments (program path first) and folder.
void on_second_instance(WindowShell& shell, const std::vector<std::string>& args, const std::string& cwd);

}  // namespace orvel
