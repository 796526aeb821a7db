/*
 * Reports what the application does as JSON lines and plays the user's part in file choosers,
 * printing, page dialogs and menus. Environment variables switch most of the behaviour on, and
 * without them the hooks mainly report. Answers to dialogs are not given inside the hook: a timer
 * or an idle callback sends them from the main loop, once the hook has returned. A watch on
 * standard input feeds menu ids to the callback given at start. The script flag and the count of
 * used dialog answers are static, so they last for the whole process and are shared by its
 * windows.
 */
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

#include <gtk/gtkunixprint.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "main/percent_coding.h"
#include "platform/gobject_ptr.h"
#include "platform/test_hooks.h"

// Every report is one line on standard error: "test-hook <kind> <json>".
namespace orvel::test_hooks {
namespace {

// dump() without an indent escapes line breaks inside strings, which keeps a report on one line.
// It throws on text that is not valid UTF-8, so request bodies go through utf8_lossy before they
// come here. The flush lets a reading test see the line at once.
void report(const char* kind, const nlohmann::json& value) {
  std::string line = std::string("test-hook ") + kind + " " + value.dump() + "\n";
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

void on_script_done(GObject* view, GAsyncResult* result, gpointer) noexcept {
  GError* raw = nullptr;
  JSCValue* value = webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &raw);
  GErrorPtr error(raw);
  if (!value) {
    report("script-error", error ? error->message : "unknown");
    return;
  }
  // Takes over the reference returned by the finish call, so it is dropped on leaving.
  GObjectPtr<JSCValue> owned(value);
  GCharPtr json(jsc_value_to_json(value, 0));
  // The text is parsed again so that the result is nested as JSON: an object appears as {"a":1},
  // not as a quoted string. When there is no text, null is reported.
  report("script-result", json ? nlohmann::json::parse(json.get(), nullptr, false) : nlohmann::json());
}

// ORVEL_TEST_FILE_CHOICE (a JSON array of paths) answers every file chooser,
// the web view's and the host's, as the user would in the dialog; an empty
// array cancels it.
std::vector<std::string> file_choice() {
  // The variable must be set: page_loaded and open_dialog_answer check it before this can run.
  // Malformed text does not throw, since exceptions are turned off; it yields a value that is not
  // an array and so an empty list, the same as a cancel.
  nlohmann::json choice = nlohmann::json::parse(std::getenv("ORVEL_TEST_FILE_CHOICE"), nullptr, false);
  std::vector<std::string> paths;
  if (choice.is_array())
    for (const auto& path : choice)
      if (path.is_string()) paths.push_back(path.get<std::string>());
  return paths;
}

gboolean on_file_chooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer) noexcept {
  nlohmann::json mime_types = nlohmann::json::array();
  if (const char* const* types = webkit_file_chooser_request_get_mime_types(request))
    for (; *types; ++types) mime_types.push_back(*types);
  report("file-chooser", {{"multiple", webkit_file_chooser_request_get_select_multiple(request) != FALSE},
                          {"mimeTypes", mime_types}});
  std::vector<std::string> paths = file_choice();
  if (paths.empty()) {
    webkit_file_chooser_request_cancel(request);
    // TRUE tells the web view that the request is handled, so it does not open its own chooser.
    return TRUE;
  }
  // The pointers borrow from `paths`, which must stay unchanged until the call below; the list has
  // to end in a null pointer.
  std::vector<const char*> argv;
  for (const auto& path : paths) argv.push_back(path.c_str());
  argv.push_back(nullptr);
  webkit_file_chooser_request_select_files(request, argv.data());
  return TRUE;
}

}  // namespace

// The test gives a function body (which may await) in ORVEL_TEST_SCRIPT; it
// runs once, in "main", after its first page has loaded.
void page_loaded(WebKitWebView* view, const std::string& label) {
  report("loaded", {{"label", label}, {"uri", webkit_web_view_get_uri(view)}});
  // A view can load many pages, so a marker on the view itself keeps the handler from being
  // connected again on each load.
  if (std::getenv("ORVEL_TEST_FILE_CHOICE") && !g_object_get_data(G_OBJECT(view), "orvel-test-chooser")) {
    g_object_set_data(G_OBJECT(view), "orvel-test-chooser", GINT_TO_POINTER(1));
    g_signal_connect(view, "run-file-chooser", G_CALLBACK(on_file_chooser), nullptr);
  }
  static bool script_ran = false;
  const char* script = std::getenv("ORVEL_TEST_SCRIPT");
  if (label != "main" || !script || script_ran) return;
  // Set before the call, so a page load that the script itself causes does not start it again.
  script_ran = true;
  webkit_web_view_call_async_javascript_function(view, script, -1, nullptr, nullptr, nullptr, nullptr, on_script_done,
                                                 nullptr);
}

// ORVEL_TEST_EARLY_SCRIPT runs at document start in every top document,
// before the page's own scripts (to watch what the page defines).
void add_user_scripts(WebKitUserContentManager* content) {
  const char* script = std::getenv("ORVEL_TEST_EARLY_SCRIPT");
  if (!script) return;
  WebKitUserScript* early = webkit_user_script_new(script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                   WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(content, early);
  // The content manager holds its own reference to the script, so this one can go.
  webkit_user_script_unref(early);
}

namespace {
void on_print_finished(WebKitPrintOperation*, gpointer) noexcept { report("printed", nlohmann::json::object()); }
void on_print_failed(WebKitPrintOperation*, GError* error, gpointer) noexcept {
  report("print-failed", error ? error->message : "unknown");
}

// With the 100 ms timer set in print_requested, 100 polls give the dialog about ten seconds to
// appear.
constexpr int kDialogPolls = 100;

// Answers the print dialog as a user choosing Print would, after reporting the paper
// it offers. Runs inside the dialog's own loop.
gboolean answer_print_dialog(gpointer data) noexcept {
  // The counter was allocated by print_requested and belongs to this timer: each path that removes
  // the timer deletes it, and the path that continues must not.
  auto* polls = static_cast<int*>(data);
  GList* windows = gtk_window_list_toplevels();
  GtkWidget* dialog = nullptr;
  for (GList* w = windows; w; w = w->next)
    if (GTK_IS_PRINT_UNIX_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data))) dialog = GTK_WIDGET(w->data);
  // Only the list is the caller's to free; the windows in it are borrowed.
  g_list_free(windows);
  if (!dialog) {
    // Polls 1 to 99 without a dialog wait for the next tick; the hundredth reports the failure and
    // gives up.
    if (++*polls < kDialogPolls) return G_SOURCE_CONTINUE;
    report("print-failed", "no print dialog");
    delete polls;
    return G_SOURCE_REMOVE;
  }
  GtkPageSetup* setup = gtk_print_unix_dialog_get_page_setup(GTK_PRINT_UNIX_DIALOG(dialog));
  GtkPaperSize* paper = setup ? gtk_page_setup_get_paper_size(setup) : nullptr;
  // Sizes fall back to 0, but the margin falls back to -1, because 0 can be a real margin.
  report("print-dialog", {{"width", paper ? gtk_paper_size_get_width(paper, GTK_UNIT_INCH) : 0},
                          {"height", paper ? gtk_paper_size_get_height(paper, GTK_UNIT_INCH) : 0},
                          {"top", setup ? gtk_page_setup_get_top_margin(setup, GTK_UNIT_INCH) : -1}});
  gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_OK);
  delete polls;
  return G_SOURCE_REMOVE;
}
}  // namespace

namespace {
// With ORVEL_TEST_PRINT_TO set, a print request goes through WebKitGTK's
// print path to that PDF file (GTK's file printer) instead of the dialog.
bool print_straight_to_file(WebKitPrintOperation* operation) {
  const char* file = std::getenv("ORVEL_TEST_PRINT_TO");
  if (!file) return false;
  // The settings choose GTK's file printer, the format and the target as a URI, which is the form
  // this setting takes, hence the conversion from a file name.
  GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_new());
  gtk_print_settings_set_printer(settings.get(), "Print to File");
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  GCharPtr uri(g_filename_to_uri(file, nullptr, nullptr));
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
  webkit_print_operation_set_print_settings(operation, settings.get());
  g_signal_connect(operation, "finished", G_CALLBACK(+[](WebKitPrintOperation*, gpointer) noexcept {
    // Reports null, while on_print_finished reports an empty object, so the log shows which of the
    // two ways the job went.
    report("printed", nullptr);
  }), nullptr);
  // Starts the job without a dialog; the handler is connected first so that the end of the job
  // cannot be missed.
  webkit_print_operation_print(operation);
  return true;
}
}  // namespace

// With ORVEL_TEST_PRINT_PDF set, the print dialog starts on GTK's print-to-file
// printer writing that PDF, and is answered "Print" as soon as it shows: the
// web view itself prints the frame that asked, on the paper the page set up.
bool print_requested(WebKitPrintOperation* operation, const std::string& label) {
  // Direct printing wins when both variables are set; true then tells the caller that the job is
  // taken.
  if (print_straight_to_file(operation)) return true;
  const char* file = std::getenv("ORVEL_TEST_PRINT_PDF");
  if (!file) return false;
  GtkPageSetup* setup = webkit_print_operation_get_page_setup(operation);
  GtkPaperSize* paper = setup ? gtk_page_setup_get_paper_size(setup) : nullptr;
  report("print", {{"label", label},
                   {"width", paper ? gtk_paper_size_get_width(paper, GTK_UNIT_INCH) : 0},
                   {"height", paper ? gtk_paper_size_get_height(paper, GTK_UNIT_INCH) : 0}});
  GObjectPtr<GtkPrintSettings> settings(gtk_print_settings_new());
  gtk_print_settings_set_printer(settings.get(), "Print to File");
  GCharPtr uri(g_filename_to_uri(file, nullptr, nullptr));
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_URI, uri.get());
  gtk_print_settings_set(settings.get(), GTK_PRINT_SETTINGS_OUTPUT_FILE_FORMAT, "pdf");
  webkit_print_operation_set_print_settings(operation, settings.get());
  g_signal_connect(operation, "finished", G_CALLBACK(on_print_finished), nullptr);
  g_signal_connect(operation, "failed", G_CALLBACK(on_print_failed), nullptr);
  // Started before the dialog exists, because the caller opens it only after this returns false,
  // and the dialog's own loop then runs the timer.
  g_timeout_add(100, answer_print_dialog, new int(0));
  return false;
}

namespace {
struct MenuInput {
  std::function<void(const std::string&)> choose;
  // Bytes of a line whose end has not been read yet, kept between calls.
  std::string pending;
};

// Each line on standard input names a menu item to choose.
gboolean on_stdin(GIOChannel* channel, GIOCondition condition, gpointer data) noexcept {
  auto* input = static_cast<MenuInput*>(data);
  char buffer[256];
  // One read may bring part of a line or several lines. After "a\nb" the loop below chooses "a"
  // and leaves "b" pending until its line break arrives; a last line without one is not chosen.
  ssize_t got = ::read(g_io_channel_unix_get_fd(channel), buffer, sizeof buffer);
  if (got > 0) input->pending.append(buffer, static_cast<std::size_t>(got));
  std::size_t nl;
  while ((nl = input->pending.find('\n')) != std::string::npos) {
    std::string id = input->pending.substr(0, nl);
    input->pending.erase(0, nl + 1);
    report("menu", id);
    input->choose(id);
  }
  // Returning false removes the watch. End of input has to do so, because a closed pipe stays
  // ready and would call this function without pause. A hang-up alone does not stop it, so lines
  // still in the pipe are read first.
  return got > 0 && !(condition & G_IO_ERR);
}
}  // namespace

void app_started(std::function<void(const std::string& id)> choose_menu_item) {
  GIOChannel* channel = g_io_channel_unix_new(0);
  // No encoding means raw bytes, with no conversion or UTF-8 check by the channel.
  g_io_channel_set_encoding(channel, nullptr, nullptr);
  g_io_add_watch(channel, GIOCondition(G_IO_IN | G_IO_HUP | G_IO_ERR), on_stdin,
                 new MenuInput{std::move(choose_menu_item), {}});
  // The watch holds its own reference, so the channel outlives this one.
  g_io_channel_unref(channel);
}

namespace {
// Gives the text a user sees on the button, without the underscore that marks its shortcut key:
// "_OK" becomes "OK". It is empty when the dialog has no button for the response, and the report
// then leaves that button out.
std::string button_label(GtkDialog* dialog, int response) {
  GtkWidget* button = gtk_dialog_get_widget_for_response(dialog, response);
  if (!GTK_IS_BUTTON(button)) return {};
  std::string label = gtk_button_get_label(GTK_BUTTON(button)) ? gtk_button_get_label(GTK_BUTTON(button)) : "";
  std::erase(label, '_');
  return label;
}

// The next answer of ORVEL_TEST_DIALOG_ANSWERS ("ok,cancel,hold,..."; hold leaves the
// dialog open, to be looked at); "ok" once they run out.
int next_dialog_answer() {
  // `used` counts the answers already taken, and each call skips that many commas. With
  // "ok,cancel" the second call finds the comma at 2, moves to 3 and reads "cancel"; the third
  // finds no further comma and falls back to OK.
  static std::size_t used = 0;
  std::string answers = std::getenv("ORVEL_TEST_DIALOG_ANSWERS") ? std::getenv("ORVEL_TEST_DIALOG_ANSWERS") : "";
  std::size_t at = 0;
  for (std::size_t i = 0; i < used && at != std::string::npos; ++i) {
    at = answers.find(',', at);
    if (at != std::string::npos) ++at;
  }
  ++used;
  if (at == std::string::npos || at >= answers.size()) return GTK_RESPONSE_OK;
  // GTK_RESPONSE_NONE serves as the sign for hold. Words are matched by their first letters, and
  // one that is neither hold nor cancel counts as ok.
  if (answers.compare(at, 4, "hold") == 0) return GTK_RESPONSE_NONE;
  return answers.compare(at, 6, "cancel") == 0 ? GTK_RESPONSE_CANCEL : GTK_RESPONSE_OK;
}
}  // namespace

// Reports what the user sees, then answers as the test asks.
void script_dialog_shown(GtkDialog* dialog, const std::string& label) {
  gchar* raw_text = nullptr;
  gchar* raw_secondary = nullptr;
  g_object_get(dialog, "text", &raw_text, "secondary-text", &raw_secondary, nullptr);
  // g_object_get hands out copies of strings, so both are owned here and freed on return.
  GCharPtr text(raw_text);
  GCharPtr secondary(raw_secondary);
  GtkWindow* parent = gtk_window_get_transient_for(GTK_WINDOW(dialog));
  // The key has the same text as the one set_view_label uses, but it is read from the parent
  // window, not from a web view. A window without it is reported with an empty label.
  auto* parent_label = parent ? static_cast<const char*>(g_object_get_data(G_OBJECT(parent), "orvel-window-label")) : nullptr;
  nlohmann::json buttons = nlohmann::json::array();
  for (int response : {GTK_RESPONSE_OK, GTK_RESPONSE_CANCEL})
    if (auto name = button_label(dialog, response); !name.empty()) buttons.push_back(name);
  // The report's "ownGroup" is true only when the dialog has a parent, shares its window group,
  // and that group is not the default one, which is what GTK returns for a null window.
  GtkWindowGroup* group = gtk_window_get_group(GTK_WINDOW(dialog));
  report("script-dialog", {{"label", label},
                           {"title", gtk_window_get_title(GTK_WINDOW(dialog)) ? gtk_window_get_title(GTK_WINDOW(dialog)) : ""},
                           {"text", text ? text.get() : ""},
                           {"secondary", secondary ? secondary.get() : ""},
                           {"buttons", buttons},
                           {"modal", gtk_window_get_modal(GTK_WINDOW(dialog)) != FALSE},
                           {"parent", parent_label ? parent_label : ""},
                           {"ownGroup", parent && group == gtk_window_get_group(parent) &&
                                            group != gtk_window_get_group(nullptr)}});
  int answer = next_dialog_answer();
  // On hold, the dialog stays open and no answer is scheduled, but the entry in the list is still
  // used up.
  if (answer == GTK_RESPONSE_NONE) return;
  // The extra reference keeps the dialog object valid until the callback runs, even if it is
  // closed before then; the callback drops it after responding.
  auto* kept = GTK_DIALOG(g_object_ref(dialog));
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, [](gpointer data) noexcept -> gboolean {
    auto* pair = static_cast<std::pair<GtkDialog*, int>*>(data);
    gtk_dialog_response(pair->first, pair->second);
    g_object_unref(pair->first);
    delete pair;
    return G_SOURCE_REMOVE;
  }, new std::pair<GtkDialog*, int>(kept, answer), nullptr);
}

void paths_queued(const std::vector<std::string>& paths) { report("pending-open", paths); }

void start_mark(const char* name) {
  // The clock counts microseconds, so "at" is in milliseconds since the Unix epoch with the
  // fraction kept: 1500 becomes 1.5.
  report("start-mark", {{"name", name}, {"at", static_cast<double>(g_get_real_time()) / 1000.0}});
}

void files_shared(const std::string& label, const std::vector<std::pair<std::string, std::string>>& files) {
  nlohmann::json paths = nlohmann::json::array();
  // Tokens are left out of the report; only the paths are listed.
  for (const auto& [token, path] : files) paths.push_back(path);
  report("files-shared", {{"label", label}, {"paths", paths}});
}

std::optional<std::vector<std::string>> open_dialog_answer(bool folder_mode) {
  if (!std::getenv("ORVEL_TEST_FILE_CHOICE")) return std::nullopt;
  report("open-dialog", {{"folder", folder_mode}});
  return file_choice();
}

std::optional<std::string> save_dialog_answer(const std::string& suggested_name) {
  const char* path = std::getenv("ORVEL_TEST_SAVE_PATH");
  // A variable that is set but empty still counts as an answer and returns "", not nullopt.
  if (!path) return std::nullopt;
  report("save-dialog", {{"name", suggested_name}});
  return std::string(path);
}

void request_arrived(const std::string& label, const AppRequest& request) {
  if (request.method != "POST") return;  // file reads would double the log for nothing
  // The cut at 65536 bytes can fall inside a multi-byte character, so the conversion to valid text
  // comes after it.
  report("request-arrived", {{"label", label},
                             {"target", request.target},
                             {"body", utf8_lossy(std::string_view(request.body).substr(0, 65536))}});
}

void scheme_request(const std::string& label, const AppRequest& request, const Answer& answer) {
  // A missing header is reported as null, which keeps it apart from one that is present but empty.
  auto header = [&](const char* name) {
    auto value = find_header(request.headers, name);
    return value ? nlohmann::json(std::string(*value)) : nlohmann::json();
  };
  // "bodySize" is the full length, so a cut body can be recognised: one of 70000 bytes shows its
  // first 65536 and the size 70000.
  report("request", {{"label", label},
                     {"method", request.method},
                     {"target", request.target},
                     {"origin", header("Origin")},
                     {"referer", header("Referer")},
                     {"contentType", header("Content-Type")},
                     {"body", utf8_lossy(std::string_view(request.body).substr(0, 65536))},
                     {"bodySize", request.body.size()},
                     {"status", answer.status}});
}

void notice_shown(const std::string& label, const std::string& text) {
  report("notice", {{"label", label}, {"text", text}});
}

}  // namespace orvel::test_hooks
