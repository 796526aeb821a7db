/*
 * Creates a folder path one component at a time, sets the final folder to 0700 and walks the tree
 * below it to strip bits from files and folders. A second pair of functions swaps the process-wide
 * umask and parks the earlier one in an atomic, where -1 means nothing is held.
 */
#include "platform/private_folder.h"

#include <atomic>
#include <cerrno>
#include <ftw.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace orvel {
namespace {

constexpr mode_t kFolderMode = 0700;
constexpr mode_t kOthersBits = 07077;  // group, others, set-id and sticky
constexpr int kOpenFolders = 16;

std::string error_text(int error) { return std::system_category().message(error); }

int tighten(const char* path, const struct stat* info, int kind, struct FTW*) {
  if (kind == FTW_SL || kind == FTW_SLN || kind == FTW_NS) return 0;
  if (!S_ISDIR(info->st_mode) && !S_ISREG(info->st_mode)) return 0;
  // With the mask applied, 0755 becomes 0700 and 0644 becomes 0600; the owner's bits are never
  // widened.
  mode_t mode = info->st_mode & 07777;
  if (mode & kOthersBits) ::chmod(path, mode & ~kOthersBits);
  return 0;
}

// Creates `folder` and any missing parent, each 0700.
int make_folders(const std::string& folder) {
  for (std::size_t at = 1; at <= folder.size(); ++at) {
    // For "/a/b" the cuts fall at 2 and 4, giving "/a" and then "/a/b"; starting at 1 skips the
    // empty part before the leading slash.
    if (at != folder.size() && folder[at] != '/') continue;
    std::string part = folder.substr(0, at);
    if (::mkdir(part.c_str(), kFolderMode) != 0 && errno != EEXIST) return errno;
  }
  return 0;
}

std::atomic<int> held_umask{-1};

}  // namespace

void hold_private_umask() {
  mode_t before = ::umask(077);
  int expected = -1;
  // When a mask is already stored the exchange fails, so the first one stays.
  if (!held_umask.compare_exchange_strong(expected, static_cast<int>(before))) ::umask(077);
}

void release_private_umask() {
  int before = held_umask.exchange(-1);
  if (before >= 0) ::umask(static_cast<mode_t>(before));
}

std::optional<std::string> make_private_folder(const std::string& folder) {
  if (folder.empty() || folder.front() != '/') return "not an absolute folder: " + folder;
  if (int error = make_folders(folder)) return "cannot create " + folder + ": " + error_text(error);
  struct stat info {};
  // lstat looks at the entry itself, so a symbolic link here is refused as not a folder.
  if (::lstat(folder.c_str(), &info) != 0) return "cannot read " + folder + ": " + error_text(errno);
  if (!S_ISDIR(info.st_mode)) return folder + " is not a folder";
  if ((info.st_mode & 07777) != kFolderMode && ::chmod(folder.c_str(), kFolderMode) != 0) {
    return "cannot make " + folder + " private: " + error_text(errno);
  }
  ::nftw(folder.c_str(), tighten, kOpenFolders, FTW_PHYS);
  return std::nullopt;
}

}  // namespace orvel
