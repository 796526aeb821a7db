/*
 * Decides which window to build or bring forward, and leaves the building to the WindowShell it is
 * given. The spec functions supply label, path and size; open_window then looks the label up, so
 * fixed labels give one window each while numbered labels give a new one.
 */
#include "main/windows.h"

#include <cstdio>

namespace orvel {

std::atomic<std::uint32_t> WINDOW_COUNTER{1};

namespace {
constexpr int kViewerWidth = 1400, kViewerHeight = 900;
constexpr int kPageWidth = 1200, kPageHeight = 860;
}  // namespace

std::string next_numbered_label(std::string_view prefix) {
  // fetch_add returns the value before the increment, so the first label gets 1.
  return std::string(prefix) + std::to_string(WINDOW_COUNTER.fetch_add(1));
}

std::string app_url(std::string_view path) { return "orvelapp://localhost" + std::string(path); }

bool open_window(WindowShell& shell, const WindowSpec& spec) {
  if (shell.has_window(spec.label)) {
    // The path and size in `spec` are not used for a window that is already open.
    shell.show_and_focus(spec.label);
    return true;
  }
  if (auto error = shell.build_window(spec)) {
    std::fprintf(stderr, "window: %s\n", error->c_str());
    return false;
  }
  return true;
}

bool open_main_window(WindowShell& shell) { return open_window(shell, main_window_spec()); }

std::optional<std::string> focused_window(WindowShell& shell) {
  if (auto label = shell.focused_label()) return label;
  if (shell.has_window("main")) return std::string("main");
  return std::nullopt;
}

WindowSpec main_window_spec() { return {"main", "/", kViewerWidth, kViewerHeight, true}; }
// Each call uses up a number, even if the window is never built.
WindowSpec viewer_window_spec() { return {next_numbered_label("viewer"), "/", kViewerWidth, kViewerHeight, true}; }
WindowSpec reports_window_spec(std::string path) { return {"reports", std::move(path), kPageWidth, kPageHeight, false}; }
WindowSpec page_window_spec(std::string path) {
  return {next_numbered_label("page"), std::move(path), kPageWidth, kPageHeight, false};
}

}  // namespace orvel
