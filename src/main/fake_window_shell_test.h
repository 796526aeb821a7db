#pragma once
// A windowing shell for tests: records what the host logic asked of it.
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "main/windows.h"

namespace orvel {

// Records what the host asked of the windowing shell.
class FakeShell final : public WindowShell {
 public:
  std::map<std::string, WindowSpec> windows;
  std::vector<std::string> log;
  std::optional<std::string> focused;
  bool fail_builds = false;
  std::function<void()> on_build;  // runs as a window is built

  bool has_window(const std::string& label) override { return windows.contains(label); }
  void show_and_focus(const std::string& label) override { log.push_back("focus " + label); }
  std::optional<std::string> build_window(const WindowSpec& spec) override {
    if (fail_builds) return "no display";
    if (on_build) on_build();
    windows[spec.label] = spec;
    log.push_back("build " + spec.label + " " + spec.path);
    return std::nullopt;
  }
  std::optional<std::string> focused_label() override { return focused; }
  void open_with_default_handler(const std::string& url) override { log.push_back("external " + url); }
  void set_title(const std::string& label, const std::string& title) override { log.push_back("title " + label + " " + title); }
  void evaluate_script(const std::string& label, const std::string& script) override {
    log.push_back("eval " + label + " " + script);
  }
  // Files shared with a page, and (with hold_shares) the steps waiting for
  // the page's web process to take them.
  std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> shared;
  bool hold_shares = false;
  std::vector<std::function<void()>> held;
  void share_handed_over_files(const std::string& label, const std::vector<std::pair<std::string, std::string>>& files,
                               std::function<void()> then) override {
    shared.emplace_back(label, files);
    if (hold_shares) held.push_back(std::move(then));
    else then();
  }
  bool page_ready(const std::string& label) override { return ready.contains(label); }
  void mark_page_ready(const std::string& label) override { ready.insert(label); }
  void toggle_fullscreen(const std::string& label) override { log.push_back("fullscreen " + label); }
  std::set<std::string> ready;
};

}  // namespace orvel
