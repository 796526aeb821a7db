#pragma once
// Reports for the app tests. The shipped program links test_hooks_off.cc,
// where every hook does nothing; the test build links test_hooks_stderr.cc.
#include <webkit2/webkit2.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "main/scheme_answer.h"

namespace orvel::test_hooks {

void page_loaded(WebKitWebView* view, const std::string& label);
void paths_queued(const std::vector<std::string>& paths);
// A moment of the program's start (`name`), with the wall clock, for timing a launch.
void start_mark(const char* name);
// The host shares handed-over files (token, path) with the page in `label`.
void files_shared(const std::string& label, const std::vector<std::pair<std::string, std::string>>& files);
// A command (a POST) from the page in `label` arrived, before the host acts on it.
void request_arrived(const std::string& label, const AppRequest& request);
// The host answered a request (reported once it has acted on it).
void scheme_request(const std::string& label, const AppRequest& request, const Answer& answer);
// Scripts the test adds to every top document at document start.
void add_user_scripts(WebKitUserContentManager* content);
// The program is up; `choose_menu_item` chooses a menu item by id as a click would
// (kCloseWindow: the focused window's close button).
inline constexpr const char* kCloseWindow = "test:close-window";
// "test:drop " and {"label", "uris"}: a text/uri-list dropped on that window.
inline constexpr std::string_view kDropPrefix = "test:drop ";
void app_started(std::function<void(const std::string& id)> choose_menu_item);
// What the test answers the host's open dialogs with, as the user would in
// them (an empty list cancels); none shows the real dialog.
std::optional<std::vector<std::string>> open_dialog_answer(bool folder_mode);
// What the test answers the save dialog with (the chosen path; "" cancels);
// none shows the real dialog.
std::optional<std::string> save_dialog_answer(const std::string& suggested_name);
// A page asked to print: true when the test took the job (printed to a file
// without the dialog), false to show the print dialog as usual.
bool print_requested(WebKitPrintOperation* operation, const std::string& label);
// The window `label` told the user `text` in a dialog of the host's own.
void notice_shown(const std::string& label, const std::string& text);
// A page's alert, confirm or prompt is showing as `dialog` over the window `label`.
void script_dialog_shown(GtkDialog* dialog, const std::string& label);

}  // namespace orvel::test_hooks
