/*
 * Connects the updater to this desktop: where the program lies, how a window gets a report, how
 * another process is started and how the program ends. make_desktop_updater keeps one host for the
 * whole process and passes it by reference, with the settings and the build number taken from the
 * version. Closing the windows is posted to the main thread, so the request to exit may come from
 * a worker thread.
 */
#include "platform/desktop_update.h"

#include <gio/gio.h>

#include <cctype>
#include <filesystem>
#include <system_error>
#include <thread>

#include "native/eval_in_window.h"
#include "platform/gtk_desktop.h"
#include "platform/main_thread.h"
#include "platform/spawn_detached.h"

#ifndef ORVEL_UPDATE_BASE
#define ORVEL_UPDATE_BASE ""
#endif
#ifndef ORVEL_UPDATE_PUBLIC_KEY
#define ORVEL_UPDATE_PUBLIC_KEY ""
#endif

namespace orvel {
namespace {

// 64 hex digits to 32 bytes; empty (nothing verifies) when malformed.
std::string key_from_hex(std::string_view hex) {
  if (hex.size() != 64) return {};
  std::string out;
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    auto digit = [](char c) { return std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10); };
    // Both characters are checked first, because the arithmetic in digit holds only for 0-9, a-f
    // and A-F.
    if (!std::isxdigit(static_cast<unsigned char>(hex[i])) || !std::isxdigit(static_cast<unsigned char>(hex[i + 1]))) {
      return {};
    }
    // Two digits make one byte: "a7" gives 10 * 16 + 7 = 167.
    out.push_back(static_cast<char>(digit(hex[i]) * 16 + digit(hex[i + 1])));
  }
  return out;
}

class DesktopUpdateHost final : public UpdateHost {
 public:
  explicit DesktopUpdateHost(GtkWindowShell& shell) : shell_(shell) {}
  std::optional<std::string> executable_path() override {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error || path.empty()) return std::nullopt;
    return path.string();
  }
  void open_in_browser(const std::string& url) override { launch_default_handler(url); }
  void report(const std::string& label, const std::string& script) override { eval_in_window(shell_, label, script); }
  std::optional<std::string> spawn_hand_over(const std::vector<std::string>& argv) override {
    return spawn_detached(argv);
  }
  void save_and_exit() override {
    // Closing the windows saves unsaved reports before the program ends.
    post_to_main([this] {
      // The quit is a callback for close_all to run, not a step after it, so that saving can
      // finish first.
      shell_.close_all([] {
        if (GApplication* app = g_application_get_default()) g_application_quit(app);
      });
    });
  }
  bool start_thread(std::function<void()> work) override {
    // std::thread throws when the system cannot start a thread; the caller learns of it as false.
    try {
      std::thread(std::move(work)).detach();
      return true;
    } catch (const std::system_error&) {
      return false;
    }
  }

 private:
  GtkWindowShell& shell_;
};

}  // namespace

std::shared_ptr<Updater> make_desktop_updater(GtkWindowShell& shell, const SemVer& version) {
  // Made on the first call only, so a later call still uses the first call's shell.
  static DesktopUpdateHost* host = new DesktopUpdateHost(shell);  // lives as long as the bridge
  UpdateSettings settings;
  settings.download_base = ORVEL_UPDATE_BASE;
  settings.public_key = key_from_hex(ORVEL_UPDATE_PUBLIC_KEY);
  return std::make_shared<Updater>(*host, std::move(settings), update_build_number(version));
}

}  // namespace orvel
