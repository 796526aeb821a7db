/*
 * Registers the bridge commands that deal with files, window titles, paper and links, and does the
 * writing behind them. A save, whole or in parts, decodes Base64, cleans the proposed name, asks
 * the host for a path and writes a temporary file beside the target, which is renamed into place
 * only when complete. Saves in parts stay in a PartSaves between calls, shared by the command and
 * the two callbacks returned to the caller. The host does everything that touches windows, dialogs
 * and the desktop.
 */
#include "native/file_commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <variant>

#include "main/app_identity.h"

namespace orvel {
namespace {

constexpr std::string_view kNoData = "no data";
constexpr std::string_view kBadPaper = "bad paper size";
constexpr std::string_view kFallbackName = "file";
constexpr std::string_view kUnsafeNameChars = "\\/:*?\"<>|";

// ---- Unicode white space at the ends of a name ----

bool is_unicode_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The code point starting at `at` and its length; a stray byte counts as itself.
std::pair<char32_t, std::size_t> code_point_at(std::string_view s, std::size_t at) {
  auto b = static_cast<unsigned char>(s[at]);
  // The high bits of the first byte give the length: 110 means two bytes, 1110 three, 11110 four.
  // A continuation byte on its own gets length 1.
  std::size_t len = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 1;
  if (at + len > s.size()) return {0xFFFD, 1};
  // U+FFFD stands for a broken byte. It is not white space, so trimming stops there and keeps the
  // byte.
  if (len == 1) return {b < 0x80 ? b : 0xFFFD, 1};
  // Keeps the payload bits of the first byte. For E3 80 80 the mask is 0x0F, leaving 3, and two
  // shifts by six give U+3000, the ideographic space.
  char32_t c = b & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) {
    auto cont = static_cast<unsigned char>(s[at + i]);
    if ((cont & 0xC0) != 0x80) return {0xFFFD, 1};
    c = (c << 6) | (cont & 0x3F);
  }
  return {c, len};
}

// Returns a view into s, so the caller's text must outlive the result.
std::string_view trim_unicode_space(std::string_view s) {
  while (!s.empty()) {
    auto [c, len] = code_point_at(s, 0);
    if (!is_unicode_space(c)) break;
    s.remove_prefix(len);
  }
  while (!s.empty()) {
    // Walks back over continuation bytes to the start of the last code point, looking at four
    // bytes at most.
    std::size_t start = s.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && s.size() - start < 4) --start;
    auto [c, len] = code_point_at(s, start);
    // If the code point does not reach exactly to the end, the tail is broken UTF-8 and is kept.
    if (start + len != s.size() || !is_unicode_space(c)) break;
    s.remove_suffix(len);
  }
  return s;
}

// ---- Base64 ----

int base64_value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  // '=' ends up here too, so padding anywhere but at the end makes the text invalid.
  return -1;
}

// ---- writing ----

std::string error_text(int error) { return std::system_category().message(error); }

// Read from /proc because umask() can tell the mask only by setting it, which would change it for
// other threads meanwhile. 022 is used when the line cannot be found.
mode_t process_umask() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("Umask:")) return static_cast<mode_t>(std::strtoul(line.c_str() + 6, nullptr, 8));
  return 022;
}

// A symbolic link chosen in the dialog is written through: the file it names
// is replaced, not the link.
std::string resolve_link(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
  char resolved[PATH_MAX];
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// On false, errno still holds the reason; callers must read it before any other system call.
bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    // write may take fewer bytes than offered, so the loop goes on with the rest.
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

// A file being written beside its target: renamed over the target once complete,
// removed when abandoned, so a failure never leaves a half-written target behind.
struct TempFile {
  std::string target;
  std::string temp;
  mode_t mode = 0;
  // -1 once closed. No destructor cleans up, so each opened TempFile must end in finish_temp or
  // abandon_temp.
  int fd = -1;
};

// Returns the open file, or the system's error text when nothing was created.
std::variant<TempFile, std::string> open_temp_beside(const std::string& path) {
  TempFile t;
  t.target = resolve_link(path);
  auto slash = t.target.rfind('/');
  // "a.pdf" gives ".", "/a.pdf" gives "/" and "/home/u/a.pdf" gives "/home/u".
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : t.target.substr(0, slash);
  std::string base = slash == std::string::npos ? t.target : t.target.substr(slash + 1);
  // Must be in the target's own folder, since rename does not work across file systems.
  // "/home/u/a.pdf" becomes "/home/u/.a.pdf.orvel-XXXXXX", and mkostemp fills in the X's.
  t.temp = folder + (folder.ends_with('/') ? "." : "/.") + base + ".orvel-XXXXXX";
  struct stat existing {};
  bool exists = ::stat(t.target.c_str(), &existing) == 0;
  // Refused here, before any bytes are written, instead of at the final rename.
  if (exists && S_ISDIR(existing.st_mode)) return error_text(EISDIR);
  // A replaced file keeps its permission bits. A new one gets the usual default: with mask 022,
  // 0666 becomes 0644.
  t.mode = exists ? (existing.st_mode & 07777) : (0666 & ~process_umask());
  t.fd = ::mkostemp(t.temp.data(), O_CLOEXEC);
  if (t.fd < 0) return error_text(errno);
  return t;
}

void abandon_temp(TempFile& t) {
  if (t.fd >= 0) ::close(t.fd);
  t.fd = -1;
  ::unlink(t.temp.c_str());
}

// Makes the temporary file the target; on failure it is removed and the system's text returned.
std::optional<std::string> finish_temp(TempFile& t) {
  int error = 0;
  // mkostemp creates the file for its owner only, so the real mode is set here. The sync comes
  // before the rename so that the target's name does not come to stand for data that has not
  // reached the disk.
  if (::fchmod(t.fd, t.mode) != 0 || ::fsync(t.fd) != 0) error = errno;
  // Closed even after a failure above, whose error is kept as the first one.
  if (::close(t.fd) != 0 && error == 0) error = errno;
  t.fd = -1;
  if (error == 0 && ::rename(t.temp.c_str(), t.target.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(t.temp.c_str());
    return error_text(error);
  }
  return std::nullopt;
}

// Files saved in parts: "open" shows the save dialog and starts a temporary file
// beside the chosen one, each "write" appends Base64 bytes, "close" puts the file in
// place and "abort" removes it. A large archive thus reaches the disk in pieces far
// below the bridge's message limit. A save belongs to the window that opened it,
// and goes with that window's page.
class PartSaves {
 public:
  // Aborts the saves of the window's page, also one whose dialog is still open.
  void page_gone(const std::string& label) {
    // Entries are moved out under the lock and their files removed after it, so that disk work
    // does not hold up other saves.
    std::vector<Save> gone;
    {
      std::lock_guard lock(mutex_);
      // Tells an open() still waiting in its dialog that its page has gone; no entry exists yet
      // that could be removed.
      ++page_turns_[label];
      for (auto it = saves_.begin(); it != saves_.end();) {
        if (it->second.label == label) {
          gone.push_back(std::move(it->second));
          it = saves_.erase(it);
        } else {
          ++it;
        }
      }
    }
    for (Save& save : gone) abandon_temp(save.file);
  }

  // The program is ending: every save is aborted and no new one starts.
  void abort_all() {
    std::map<std::int64_t, Save> gone;
    {
      std::lock_guard lock(mutex_);
      ended_ = true;
      gone.swap(saves_);
    }
    for (auto& [id, save] : gone) abandon_temp(save.file);
  }

  BridgeResult handle(FileCommandHost& host, const BridgeCall& call) {
    std::string act = json_string_field(call.message, "act");
    if (act == "open") return open(host, call);
    std::int64_t id = json_number_field(call.message, "id");
    // Held through the whole write, so that the entry cannot be erased meanwhile and parts do not
    // mix in the file.
    std::unique_lock lock(mutex_);
    auto it = saves_.find(id);
    // An id that belongs to another window gets the same answer as one that does not exist.
    if (it == saves_.end() || it->second.label != call.label) return BridgeFailure{std::string(kNoSave)};
    if (act == "write") {
      auto bytes = decode_base64(json_string_field(call.message, "data"));
      // Undecodable data leaves the save open, as nothing was written. A failed write ends it,
      // since part of the bytes may already be in the file.
      if (!bytes) return BridgeFailure{std::string(kNoData)};
      if (!write_all(it->second.file.fd, *bytes)) {
        // Saved first, because closing and unlinking may change errno.
        int error = errno;
        abandon_temp(it->second.file);
        saves_.erase(it);
        return BridgeFailure{error_text(error)};
      }
      return nlohmann::json(true);
    }
    // Taken out of the map before the lock is released, so no other call can reach it while the
    // file is synced or removed. The id is used up even when finishing fails.
    Save save = std::move(it->second);
    saves_.erase(it);
    lock.unlock();
    if (act == "close") {
      if (auto error = finish_temp(save.file)) return BridgeFailure{*error};
      // The path with a symbolic link already resolved, so it can differ from the one chosen in
      // the dialog.
      return nlohmann::json(save.file.target);
    }
    abandon_temp(save.file);
    return nlohmann::json(true);
  }

 private:
  struct Save {
    std::string label;
    TempFile file;
  };

  BridgeResult open(FileCommandHost& host, const BridgeCall& call) {
    const std::string label(call.label);
    std::int64_t turn = 0;
    {
      std::lock_guard lock(mutex_);
      // A label not seen before starts at 0. The count must be taken before the dialog opens, to
      // be compared after it.
      turn = page_turns_[label];
    }
    std::string name = clean_name(json_string_field(call.message, "name"));
    SaveDialogSpec spec{label, name, host.documents_folder(), save_filters(name)};
    // Called without the lock, so that other saves go on and page_gone can run while the user
    // decides.
    auto path = host.choose_save_path(spec);
    if (!path) return nlohmann::json("");
    auto opened = open_temp_beside(*path);
    if (auto* error = std::get_if<std::string>(&opened)) return BridgeFailure{*error};
    // Held from the check to the insertion; otherwise page_gone could run in between and miss this
    // save.
    std::unique_lock lock(mutex_);
    if (ended_ || page_turns_[label] != turn) {
      // The page went (or the program is ending) while the dialog was open.
      lock.unlock();
      abandon_temp(std::get<TempFile>(opened));
      return BridgeFailure{std::string(kNoSave)};
    }
    // Ids start at 1, so a message without an id, which reads as 0, matches no save.
    std::int64_t id = next_id_++;
    saves_.emplace(id, Save{label, std::move(std::get<TempFile>(opened))});
    return nlohmann::json(id);
  }

  static constexpr std::string_view kNoSave = "The file being saved is no longer open.";
  // Guards all the members below.
  std::mutex mutex_;
  std::map<std::int64_t, Save> saves_;
  std::map<std::string, std::int64_t> page_turns_;  // pages gone per window label
  bool ended_ = false;
  std::int64_t next_id_ = 1;
};

// ---- commands ----

BridgeResult title_command(FileCommandHost& host, const BridgeCall& call) {
  std::string title = json_string_field(call.message, "title");
  host.set_window_title(std::string(call.label), title.empty() ? std::string(kProductName) : title);
  return nlohmann::json(true);
}

BridgeResult ready_command(FileCommandHost& host, const BridgeCall& call) {
  if (call.label == "main") host.schedule_flush_on_ready();
  return nlohmann::json(true);
}

BridgeResult save_command(FileCommandHost& host, const BridgeCall& call, bool share) {
  // Decoded before the dialog, so that bad data fails without asking the user for a path.
  auto bytes = decode_base64(json_string_field(call.message, "data"));
  if (!bytes) return BridgeFailure{std::string(kNoData)};
  std::string name = clean_name(json_string_field(call.message, "name"));
  SaveDialogSpec spec{std::string(call.label), name, host.documents_folder(), save_filters(name)};
  auto path = host.choose_save_path(spec);
  if (!path) return nlohmann::json("");
  if (auto error = write_file_replacing(*path, *bytes)) return BridgeFailure{*error};
  if (share) host.show_in_file_manager(*path);
  return nlohmann::json(*path);
}

BridgeResult print_command(FileCommandHost& host, const BridgeCall& call) {
  if (json_string_field(call.message, "act") != "paper") return nlohmann::json(false);
  auto paper = parse_paper(json_string_field(call.message, "name"));
  if (!paper) return BridgeFailure{std::string(kBadPaper)};
  host.set_print_paper(std::string(call.label), *paper);
  return nlohmann::json(true);
}

BridgeResult open_command(FileCommandHost& host, const BridgeCall& call) {
  std::string url = json_string_field(call.message, "url");
  // Other addresses are dropped without an error; the page gets the same reply as for an opened
  // one.
  if (!is_openable_url(url)) return nlohmann::json(true);
  if (auto error = host.open_with_default_handler(url)) return BridgeFailure{*error};
  return nlohmann::json(true);
}

}  // namespace

// The commands keep a reference to host, so it must outlive the dispatcher.
PendingPartSaves add_file_commands(BridgeDispatcher& dispatcher, FileCommandHost& host) {
  dispatcher.add("title", [&host](const BridgeCall& call) { return title_command(host, call); });
  dispatcher.add("ready", [&host](const BridgeCall& call) { return ready_command(host, call); });
  // Pages print themselves through the web view; they only name the paper.
  dispatcher.add("print", [&host](const BridgeCall& call) { return print_command(host, call); });
  dispatcher.add("save", [&host](const BridgeCall& call) { return save_command(host, call, false); });
  // Owned jointly by the command and both callbacks, so it lives until the last of them is gone.
  auto parts = std::make_shared<PartSaves>();
  dispatcher.add("saveParts", [&host, parts](const BridgeCall& call) { return parts->handle(host, call); });
  dispatcher.add("share", [&host](const BridgeCall& call) { return save_command(host, call, true); });
  dispatcher.add("open", [&host](const BridgeCall& call) { return open_command(host, call); });
  dispatcher.add("openFolder", [&host](const BridgeCall& call) -> BridgeResult {
    host.start_folder_dialog(std::string(call.label));
    return nlohmann::json(true);
  });
  return PendingPartSaves{[parts](const std::string& label) { parts->page_gone(label); },
                          [parts] { parts->abort_all(); }};
}

// Example: " a/b?.pdf " becomes "a-b-.pdf", and a name of spaces alone becomes "file". The
// replaced characters are ASCII, so going byte by byte does not damage UTF-8.
std::string clean_name(std::string_view name) {
  std::string replaced(name);
  for (char& c : replaced)
    if (kUnsafeNameChars.find(c) != std::string_view::npos) c = '-';
  std::string_view trimmed = trim_unicode_space(replaced);
  return trimmed.empty() ? std::string(kFallbackName) : std::string(trimmed);
}

std::vector<FileFilter> save_filters(std::string_view cleaned_name) {
  auto dot = cleaned_name.rfind('.');
  if (dot == std::string_view::npos) return {};
  // "report.pdf" gives "PDF file" with the pattern "*.pdf", followed by "All files". The pattern
  // keeps the case of the name.
  std::string extension(cleaned_name.substr(dot + 1));
  std::string upper = extension;
  std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) { return std::toupper(c); });
  return {{upper + " file", {"*." + extension}}, {"All files", {"*"}}};
}

bool is_openable_url(std::string_view url) {
  std::string lower(url.substr(0, 8));
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower.starts_with("http://") || lower.starts_with("https://") || lower.starts_with("mailto:");
}

std::optional<std::string> decode_base64(std::string_view text) {
  // Empty text passes and gives an empty result, which is distinct from invalid text.
  if (text.size() % 4 != 0) return std::nullopt;
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') ++padding;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  std::uint32_t group = 0;
  for (std::size_t i = 0; i < text.size() - padding; ++i) {
    int v = base64_value(text[i]);
    if (v < 0) return std::nullopt;
    group = (group << 6) | static_cast<std::uint32_t>(v);
    // Four characters carry 24 bits, or three bytes: "TWFu" collects 0x4D616E, which is "Man".
    if (i % 4 == 3) {
      out.push_back(static_cast<char>(group >> 16));
      out.push_back(static_cast<char>(group >> 8));
      out.push_back(static_cast<char>(group));
      group = 0;
    }
  }
  // Three characters leave 18 bits. Shifting by six lines them up as a full group: "TWE=" gives
  // 0x4D6100, of which the top two bytes, "Ma", are kept.
  if (padding == 1) {
    group <<= 6;
    out.push_back(static_cast<char>(group >> 16));
    out.push_back(static_cast<char>(group >> 8));
  } else if (padding == 2) {
    // Two characters leave 12 bits: "TQ==" gives 0x4D0000, of which only "M" is kept.
    group <<= 12;
    out.push_back(static_cast<char>(group >> 16));
  }
  return out;
}

std::optional<std::string> write_file_replacing(const std::string& path, std::string_view bytes) {
  auto opened = open_temp_beside(path);
  if (auto* error = std::get_if<std::string>(&opened)) return *error;
  TempFile& t = std::get<TempFile>(opened);
  if (!write_all(t.fd, bytes)) {
    int error = errno;
    abandon_temp(t);
    return error_text(error);
  }
  return finish_temp(t);
}

}  // namespace orvel
