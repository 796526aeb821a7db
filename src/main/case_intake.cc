#include "main/case_intake.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "main/file_tokens.h"
#include "main/pending_open.h"
#include "main/percent_coding.h"
#include "platform/random.h"

namespace orvel {
namespace {

constexpr std::size_t kTokenBytes = 16;
constexpr const char* kMainLabel = "main";

std::string hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char b : bytes) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xF]);
  }
  return out;
}

std::optional<std::string> urandom_bytes(std::size_t count) {
  std::ifstream in("/dev/urandom", std::ios::binary);
  std::string out(count, '\0');
  if (!in.read(out.data(), static_cast<std::streamsize>(count))) return std::nullopt;
  return out;
}

std::string display_name(const std::string& path) {
  std::string name = std::filesystem::path(path).filename().string();
  return name.empty() ? std::string("file") : utf8_lossy(name);
}

// The files of one hand-over: the page's OrvelMacOpen list, and the token ->
// path pairs behind it.
struct HandOver {
  nlohmann::json files = nlohmann::json::array();
  std::vector<std::pair<std::string, std::string>> tokens;
};

// Gives each path a token the file route will answer, and describes them for the page.
HandOver register_files(const std::vector<std::string>& paths) {
  HandOver out;
  for (const std::string& path : paths) {
    std::string token = random_token();
    std::string name = display_name(path);
    nlohmann::json file = {{"url", "/__file/" + token + "/" + percent_encode(name)}, {"name", name}};
    // The page reads the file by ranges and needs its length; a file that is
    // already gone goes without one and the page reports it by name.
    std::error_code error;
    auto size = std::filesystem::file_size(path, error);
    if (!error) file["size"] = size;
    out.files.push_back(std::move(file));
    FILE_TOKENS.insert(token, path);
    // The web process opens it too, from a working folder that need not be ours.
    std::filesystem::path absolute = std::filesystem::absolute(path, error);
    out.tokens.emplace_back(std::move(token), error ? path : absolute.string());
  }
  return out;
}

// The page's web process learns the tokens first (it may then read the files
// itself), then the page gets the list.
void hand_over_to(WindowShell& shell, const std::string& label, const std::vector<std::string>& paths) {
  HandOver hand_over = register_files(paths);
  std::string script = opened_files_script(hand_over.files.dump());
  shell.share_handed_over_files(label, hand_over.tokens,
                                [&shell, label, script] { shell.evaluate_script(label, script); });
}

}  // namespace

void hand_over_paths(WindowShell& shell, const std::vector<std::string>& paths) {
  if (paths.empty()) return;
  PENDING_OPEN.append(paths);
  if (shell.has_window(kMainLabel)) {
    shell.show_and_focus(kMainLabel);
    flush_pending_files(shell);
  } else {
    open_main_window(shell);
  }
}

void flush_pending_files(WindowShell& shell) {
  // A page that is still loading has no OrvelMacOpen yet: what it was handed
  // would be lost, so the queue waits for its ready command.
  if (!shell.has_window(kMainLabel) || !shell.page_ready(kMainLabel)) return;
  std::vector<std::string> paths = PENDING_OPEN.take_all();
  if (paths.empty()) return;
  hand_over_to(shell, kMainLabel, paths);
}

void hand_over_paths_to(WindowShell& shell, const std::string& label, const std::vector<std::string>& paths) {
  if (label == kMainLabel || !shell.has_window(label)) return hand_over_paths(shell, paths);
  if (paths.empty()) return;
  shell.show_and_focus(label);
  hand_over_to(shell, label, paths);
}

void flush_on_ready(WindowShell& shell) {
  if (!shell.has_window(kMainLabel)) return;
  shell.mark_page_ready(kMainLabel);
  flush_pending_files(shell);
}

std::string random_token() {
  auto bytes = random_bytes(kTokenBytes);
  if (!bytes) bytes = urandom_bytes(kTokenBytes);
  if (!bytes) {
    // Guessable tokens would expose the user's files to any page; never go on without randomness.
    std::fputs("no system random source for file tokens\n", stderr);
    std::abort();
  }
  return hex(*bytes);
}

std::string opened_files_script(const std::string& opened_files_json) {
  return "window.OrvelMacOpen ? OrvelMacOpen(" + opened_files_json + ") : 0";
}

OpenDialogSpec open_dialog_spec(bool folder_mode, bool main_open) {
  OpenDialogSpec spec;
  spec.folder_mode = folder_mode;
  if (main_open) spec.owner_label = kMainLabel;
  if (folder_mode) {
    spec.title = "Open a folder of DICOM files (e.g. a patient CD)";
    return spec;
  }
  spec.title = "Open a case";
  spec.multiple = true;
  // Case-insensitive: CDs carry IMAGE.DCM as often as image.dcm.
  spec.filters = {{"DICOM cases", {"*.[zZ][iI][pP]", "*.[dD][cC][mM]", "*.[dD][iI][cC][oO][mM]"}},
                  {"All files", {"*"}}};
  return spec;
}

std::vector<std::string> paths_from_dialog_choice(bool folder_mode, const std::vector<std::string>& chosen) {
  if (!folder_mode) return chosen;
  std::vector<std::string> list;
  if (!chosen.empty()) collect_folder_files(chosen.front(), list, 0);
  return list;
}

}  // namespace orvel
