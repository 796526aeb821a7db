/*
 * Turns launch arguments into a flat list of file paths, scanning folders on the way, and keeps a
 * locked queue of paths until they are taken. Scanning is recursive and appends to the caller's
 * list, whose size also serves as the brake on entering more folders. File system errors are taken
 * as error codes, so an unreadable entry or folder costs its own files and not the whole list.
 */
#include "main/pending_open.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <filesystem>
#include <set>
#include <string_view>

namespace orvel {

namespace fs = std::filesystem;

PendingOpen PENDING_OPEN;

namespace {
// The starting folder is depth 0 when called from paths_from_args, so files up to eight folders
// below it are listed.
constexpr int kMaxFolderDepth = 8;
constexpr std::size_t kMaxCollectedFiles = 50'000;

// Files a CD or a desktop puts beside the images; never DICOM.
constexpr std::array<std::string_view, 3> kSkippedNames = {"desktop.ini", "autorun.inf", "thumbs.db"};

bool skipped_name(std::string name) {
  std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
  return name.starts_with('.') || std::find(kSkippedNames.begin(), kSkippedNames.end(), name) != kSkippedNames.end();
}

// Folders already entered, by device and inode: a link back to an ancestor
// (a loop) or a second link to the same folder must not list its files again.
using VisitedFolders = std::set<std::pair<dev_t, ino_t>>;

bool first_visit(const std::string& folder, VisitedFolders& visited) {
  struct stat info {};
  // stat follows links, so a link has the identity of its target. A folder that cannot be read
  // counts as visited and is skipped.
  if (::stat(folder.c_str(), &info) != 0) return false;
  return visited.emplace(info.st_dev, info.st_ino).second;
}

void collect(const std::string& folder, std::vector<std::string>& list, int depth, VisitedFolders& visited) {
  if (depth > kMaxFolderDepth || list.size() > kMaxCollectedFiles) return;
  // Comes after the depth test, so a folder refused as too deep is not marked and a shorter road
  // can still enter it.
  if (!first_visit(folder, visited)) return;
  std::error_code ec;
  fs::directory_iterator it(folder, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const auto& entry = *it;
    // Tested before the type, so a folder with such a name is skipped with everything below it.
    if (skipped_name(entry.path().filename().string())) continue;
    // Kept apart from ec, which ends the loop: a broken link must not stop the listing.
    std::error_code type_ec;
    if (entry.is_directory(type_ec)) {
      collect(entry.path().string(), list, depth + 1, visited);
    } else if (entry.is_regular_file(type_ec)) {
      list.push_back(entry.path().string());
    }
  }
}

}  // namespace

void PendingOpen::append(const std::vector<std::string>& paths) {
  std::lock_guard lock(mutex_);
  paths_.insert(paths_.end(), paths.begin(), paths.end());
}

std::vector<std::string> PendingOpen::take_all() {
  std::lock_guard lock(mutex_);
  // Emptied under the same lock, so a path appended meanwhile falls into this batch or the next,
  // never both.
  return std::exchange(paths_, {});
}

std::vector<std::string> PendingOpen::snapshot() const {
  std::lock_guard lock(mutex_);
  return paths_;
}

std::vector<std::string> paths_from_args(const std::vector<std::string>& args, const std::optional<std::string>& cwd) {
  std::vector<std::string> paths;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Only a leading dash counts: "-a.dcm" is skipped, "./-a.dcm" is not.
    if (arg.empty() || arg.front() == '-') continue;
    fs::path path(arg);
    if (cwd && path.is_relative()) path = fs::path(*cwd) / path;
    std::error_code ec;
    auto status = fs::status(path, ec);
    if (ec) continue;
    if (fs::is_directory(status)) {
      collect_folder_files(path.string(), paths, 0);
    } else if (fs::is_regular_file(status)) {
      paths.push_back(path.string());
    }
  }
  return paths;
}

void collect_folder_files(const std::string& folder, std::vector<std::string>& list, int depth) {
  // Starts afresh on each call, so a folder named by two arguments is listed twice.
  VisitedFolders visited;
  collect(folder, list, depth, visited);
}

}  // namespace orvel
