/*
 * Gives the hooks bodies that do nothing, so callers need no conditions of their own. The returned
 * values still matter: nullopt from the dialog hooks and false from the print hook both mean that
 * the test has not stepped in and the real dialog is shown.
 */
#include "platform/test_hooks.h"

namespace orvel::test_hooks {

void page_loaded(WebKitWebView*, const std::string&) {}
void paths_queued(const std::vector<std::string>&) {}
void start_mark(const char*) {}
void files_shared(const std::string&, const std::vector<std::pair<std::string, std::string>>&) {}
void request_arrived(const std::string&, const AppRequest&) {}
void scheme_request(const std::string&, const AppRequest&, const Answer&) {}
void add_user_scripts(WebKitUserContentManager*) {}
void app_started(std::function<void(const std::string&)>) {}
std::optional<std::vector<std::string>> open_dialog_answer(bool) { return std::nullopt; }
std::optional<std::string> save_dialog_answer(const std::string&) { return std::nullopt; }
bool print_requested(WebKitPrintOperation*, const std::string&) { return false; }
void notice_shown(const std::string&, const std::string&) {}
void script_dialog_shown(GtkDialog*, const std::string&) {}

}  // namespace orvel::test_hooks
