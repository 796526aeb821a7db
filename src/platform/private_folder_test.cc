/*
 * Runs the folder tightening on real files and the umask pair on the real process mask. The folder
 * tests work in a scratch directory under the temporary path, named after the process id and wiped
 * before and after each test. The umask test changes state shared by the whole process, so it sets
 * a known mask first and puts the earlier one back at the end.
 */
#include "platform/private_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace orvel {
namespace {

namespace fs = std::filesystem;

// Uses lstat, so a link would show its own mode, and keeps only the permission, set-id and sticky
// bits, so the result compares directly with values such as 0700u.
mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

class PrivateFolder : public testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("orvel-private-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path root_;
};

TEST_F(PrivateFolder, AMissingFolderAndItsMissingParentsAreMadeForTheUserAlone) {
  fs::path folder = root_ / "share" / "in.orvel.dicomviewer";
  ASSERT_EQ(make_private_folder(folder.string()), std::nullopt);
  EXPECT_EQ(mode_of(root_ / "share"), 0700u);
  EXPECT_EQ(mode_of(folder), 0700u);
}

TEST_F(PrivateFolder, AnOpenFolderOfEarlierRunsIsTightenedThroughoutLeavingLinksAlone) {
  fs::path folder = root_ / "in.orvel.dicomviewer";
  fs::create_directories(folder / "databases" / "indexeddb");
  std::ofstream(folder / "databases" / "indexeddb" / "reports.sqlite3") << "patient";
  std::ofstream(folder / "models.bin") << "x";
  std::ofstream(root_ / "elsewhere") << "not ours";
  // The target lies outside the folder, so its mode staying 0644 shows that the walk did not pass
  // through the link.
  fs::create_symlink(root_ / "elsewhere", folder / "link");
  ::chmod(folder.c_str(), 0755);
  ::chmod((folder / "databases").c_str(), 0755);
  ::chmod((folder / "databases" / "indexeddb").c_str(), 0775);
  ::chmod((folder / "databases" / "indexeddb" / "reports.sqlite3").c_str(), 0644);
  ::chmod((folder / "models.bin").c_str(), 0755);  // a runnable file stays runnable, for its owner
  ::chmod((root_ / "elsewhere").c_str(), 0644);

  ASSERT_EQ(make_private_folder(folder.string()), std::nullopt);
  EXPECT_EQ(mode_of(folder), 0700u);
  EXPECT_EQ(mode_of(folder / "databases"), 0700u);
  EXPECT_EQ(mode_of(folder / "databases" / "indexeddb"), 0700u);
  EXPECT_EQ(mode_of(folder / "databases" / "indexeddb" / "reports.sqlite3"), 0600u);
  EXPECT_EQ(mode_of(folder / "models.bin"), 0700u);
  EXPECT_EQ(mode_of(root_ / "elsewhere"), 0644u) << "a link is not followed";
}

TEST_F(PrivateFolder, AFileWhereTheFolderShouldBeIsReported) {
  std::ofstream(root_ / "taken") << "x";
  auto error = make_private_folder((root_ / "taken").string());
  ASSERT_TRUE(error.has_value());
  EXPECT_NE(error->find("is not a folder"), std::string::npos) << *error;
}

TEST(PrivateUmask, FilesCreatedWhileHeldArePrivateAndTheUsersMaskIsBackOnce) {
  mode_t before = ::umask(022);
  fs::path file = fs::temp_directory_path() / ("orvel-umask-" + std::to_string(::getpid()));
  hold_private_umask();
  hold_private_umask();  // a second hold keeps the user's mask of the first
  std::ofstream(file) << "x";
  EXPECT_EQ(mode_of(file), 0600u);
  release_private_umask();
  // The mask can only be read by setting it: this returns what the release restored.
  EXPECT_EQ(::umask(022), 022u);
  ::umask(033);
  release_private_umask();  // nothing held: the mask stays as it is
  // Getting 033 back shows the second release changed nothing; the same call restores the mask
  // from before the test.
  EXPECT_EQ(::umask(before), 033u);
  fs::remove(file);
}

}  // namespace
}  // namespace orvel
