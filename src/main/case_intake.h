#pragma once
#include <string>
#include <vector>

#include "main/file_dialogs.h"
#include "main/windows.h"

namespace orvel {

// Queues paths for the viewer. With "main" open it is brought forward and the
// queue goes out at once (when its page is ready); else "main" is opened and
// the queue waits for its page's ready command. Nothing for an empty list.
// Main thread.
void hand_over_paths(WindowShell& shell, const std::vector<std::string>& paths);

// Hands chosen files to the page in `label`, which asked for them (its own
// "Choose folder"): it is loaded, so they go at once and it comes forward.
// "main", or a window closed meanwhile, takes the hand-over above. Main thread.
void hand_over_paths_to(WindowShell& shell, const std::string& label, const std::vector<std::string>& paths);

// Hands the whole queue to the page in "main" as /__file/ addresses. The queue
// stays when "main" is closed or its page has not reported ready. Main thread.
void flush_pending_files(WindowShell& shell);

// The ready command of "main"'s page: it can take files now. Main thread.
void flush_on_ready(WindowShell& shell);

// 16 bytes of the system's random source as 32 lower-case hex digits.
std::string random_token();

// The hand-over script for a list of OpenedFile records (JSON array text).
std::string opened_files_script(const std::string& opened_files_json);

// The dialog behind File > Open Case (files) or File > Open Folder.
OpenDialogSpec open_dialog_spec(bool folder_mode, bool main_open);

// What a dialog's choice hands over: a chosen folder's files, or the chosen
// files as they are. May scan a whole CD: keep it off the main thread.
std::vector<std::string> paths_from_dialog_choice(bool folder_mode, const std::vector<std::string>& chosen);

}  // namespace orvel
