#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvel {

// What a new window looks like; the label is the one key windows are found by.
struct WindowSpec {
  std::string label;
  std::string path;  // page path below the scheme root, starting with "/"
  int width = 0;
  int height = 0;
  bool maximized = false;
};

inline constexpr int kMinWindowWidth = 720;
inline constexpr int kMinWindowHeight = 480;
// The pages' background colour (the style sheet's --bg), shown before they paint.
inline constexpr std::string_view kPageBackground = "#0a0c0f";

// The windowing shell as the host logic sees it. Main thread only.
class WindowShell {
 public:
  virtual ~WindowShell() = default;
  virtual bool has_window(const std::string& label) = 0;
  virtual void show_and_focus(const std::string& label) = 0;
  // Builds a window (title, sizes, scripts, policies) at app_url(spec.path);
  // returns the error text when it cannot.
  virtual std::optional<std::string> build_window(const WindowSpec& spec) = 0;
  // Label of the window that has focus, if any.
  virtual std::optional<std::string> focused_label() = 0;
  // Hands a web or mail link to the desktop's default handler; failures are ignored.
  virtual void open_with_default_handler(const std::string& url) = 0;
  virtual void set_title(const std::string& label, const std::string& title) = 0;
  // Starts evaluating `script` in the window's page; nothing when there is no
  // such window. Evaluations start in call order; their outcome is ignored.
  virtual void evaluate_script(const std::string& label, const std::string& script) = 0;
  // As evaluate_script; `done` runs on the main thread once the evaluation has
  // finished (successfully or not), or at once when there is no such window.
  virtual void evaluate_script_then(const std::string& label, const std::string& script, std::function<void()> done) {
    evaluate_script(label, script);
    done();
  }
  // Lets the window's page read these handed-over files (token, local path)
  // itself, then runs `then` on the main thread; `then` runs also when the
  // page cannot (it reads them through the file route).
  virtual void share_handed_over_files(const std::string& label,
                                       const std::vector<std::pair<std::string, std::string>>& files,
                                       std::function<void()> then) {
    (void)label;
    (void)files;
    then();
  }
  // Whether the window's current page has reported ready (files may be handed
  // to it); a new page load or a closed window clears it.
  virtual bool page_ready(const std::string& label) = 0;
  virtual void mark_page_ready(const std::string& label) = 0;
  virtual void toggle_fullscreen(const std::string& label) = 0;
};

// Numbers "viewer<n>" and "page<n>" windows; never reused.
extern std::atomic<std::uint32_t> WINDOW_COUNTER;

// "viewer" + n, "page" + n with the next number of WINDOW_COUNTER.
std::string next_numbered_label(std::string_view prefix);

// The application address of a page path.
std::string app_url(std::string_view path);

// Shows and focuses the window with the label (not navigating it), or builds
// it. Returns whether the window exists afterwards; a build failure prints
// "window: <error>" on standard error.
bool open_window(WindowShell& shell, const WindowSpec& spec);
bool open_main_window(WindowShell& shell);

// The focused window's label, else "main" when open, else none.
std::optional<std::string> focused_window(WindowShell& shell);

WindowSpec main_window_spec();
WindowSpec viewer_window_spec();
WindowSpec reports_window_spec(std::string path);
WindowSpec page_window_spec(std::string path);

}  // namespace orvel
