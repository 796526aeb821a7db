/*
 * Runs the argument handling and the folder scan against real files, links and FIFOs, and the
 * queue in memory. Both fixtures build a tree under the temporary folder, named with the process
 * id so that parallel processes do not collide, and delete it after each test. Folder listings
 * with several files are sorted before comparison because directory order is unspecified.
 */
#include "main/pending_open.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace orvel {
namespace {

namespace fs = std::filesystem;

// Gives each test a tree holding ordinary files, a name with a leading dash, and hidden entries
// both as a file and as a folder.
class PathsFromArgs : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("orvel-args-" + std::to_string(::getpid()));
    fs::create_directories(dir_ / "study" / "series" / ".hidden");
    for (auto name : {"ct.dcm", "-dash.dcm", "study/a.dcm", "study/series/b.dcm", "study/.DS_Store",
                      "study/series/.hidden/c.dcm"})
      std::ofstream(dir_ / name) << "x";
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(PathsFromArgs, SkipsOptionsEmptyAndMissingNamesAndTheProgramItself) {
  // The first argument is an existing file and must still be left out as the program's path; the
  // single result comes from the later "ct.dcm". "-dash.dcm" exists as well, so only its dash can
  // exclude it.
  auto paths = paths_from_args({(dir_ / "ct.dcm").string(), "-x", "", "--flag=1", "missing.dcm", "ct.dcm", "-dash.dcm"},
                               dir_.string());
  EXPECT_EQ(paths, std::vector<std::string>{(dir_ / "ct.dcm").string()});
}

TEST_F(PathsFromArgs, ResolvesRelativeNamesAgainstTheGivenFolder) {
  auto paths = paths_from_args({"prog", "ct.dcm", (dir_ / "ct.dcm").string()}, dir_.string());
  // The same file named twice stays twice: arguments are not merged.
  EXPECT_EQ(paths, (std::vector<std::string>{(dir_ / "ct.dcm").string(), (dir_ / "ct.dcm").string()}));
}

TEST_F(PathsFromArgs, KeepsRelativeNamesRelativeWithoutAFolder) {
  auto old = fs::current_path();
  fs::current_path(dir_);
  auto paths = paths_from_args({"prog", "ct.dcm", "elsewhere.dcm"}, std::nullopt);
  // Restored before the check and before TearDown deletes the folder, so later tests do not run in
  // a directory that is gone.
  fs::current_path(old);
  EXPECT_EQ(paths, std::vector<std::string>{"ct.dcm"});
}

TEST_F(PathsFromArgs, ListsTheFilesOfAFolderButNotTheFolderOrHiddenEntries) {
  auto paths = paths_from_args({"prog", "study"}, dir_.string());
  std::sort(paths.begin(), paths.end());
  EXPECT_EQ(paths, (std::vector<std::string>{(dir_ / "study/a.dcm").string(), (dir_ / "study/series/b.dcm").string()}));
}

TEST_F(PathsFromArgs, TakesOnlyRegularFilesAndFolders) {
  // Asserted, since without the FIFO the name would be missing and the test would pass for the
  // wrong reason.
  ASSERT_EQ(::mkfifo((dir_ / "pipe.dcm").c_str(), 0600), 0);
  EXPECT_TRUE(paths_from_args({"prog", "pipe.dcm", "/dev/null"}, dir_.string()).empty());
}

// Starts from an empty folder; each test adds the files it needs through touch, which also creates
// missing parent folders.
class FolderScan : public testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("orvel-scan-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void touch(const fs::path& p) {
    fs::create_directories(p.parent_path());
    std::ofstream(p) << "x";
  }
  std::vector<std::string> scan(const fs::path& folder) {
    std::vector<std::string> list;
    collect_folder_files(folder.string(), list, 0);
    std::sort(list.begin(), list.end());
    return list;
  }
  std::string at(const fs::path& rel) { return (dir_ / rel).string(); }
  fs::path dir_;
};

TEST_F(FolderScan, SkipsDotNamesAndTheDesktopFilesInAnyCase) {
  for (auto name : {"DICOMDIR", ".hidden.dcm", "Thumbs.db", "desktop.ini", "AUTORUN.INF", "IM1", "IM2",
                    ".git/inside.dcm", "Desktop.ini/inside.dcm"})
    touch(dir_ / name);
  // Neither the FIFO nor the dangling link is a folder or a regular file, so the scan must pass
  // over both and go on.
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  fs::create_symlink(dir_ / "gone", dir_ / "broken-link");
  EXPECT_EQ(scan(dir_), (std::vector<std::string>{at("DICOMDIR"), at("IM1"), at("IM2")}));
}

TEST_F(FolderScan, EntersFoldersDownToDepthEight) {
  fs::path deep = dir_;
  // Puts one file at each depth from 1 to 9. The scan starts at depth 0, so at1 to at8 are found
  // and at9, inside the ninth folder, is not.
  for (int depth = 1; depth <= 9; ++depth) {
    deep /= "d" + std::to_string(depth);
    touch(deep / ("at" + std::to_string(depth)));
  }
  auto list = scan(dir_);
  EXPECT_EQ(list.size(), 8u);
  EXPECT_TRUE(std::any_of(list.begin(), list.end(), [](auto& p) { return p.ends_with("/d8/at8"); }));
  EXPECT_FALSE(std::any_of(list.begin(), list.end(), [](auto& p) { return p.ends_with("/at9"); }));
}

TEST_F(FolderScan, VisitsEachFolderOnceThroughLinkLoops) {
  touch(dir_ / "study" / "a.dcm");
  fs::create_directory_symlink(dir_, dir_ / "study" / "loop");       // back to an ancestor
  fs::create_directory_symlink(dir_ / "study", dir_ / "again");      // a second road to the same folder
  auto list = scan(dir_);
  ASSERT_EQ(list.size(), 1u) << "listed once, by whichever road the listing met first";
  // The file may be listed below "study" or below "again", depending on which the directory yields
  // first; canonical resolves the links so that both compare equal.
  EXPECT_EQ(fs::canonical(list[0]), fs::canonical(dir_ / "study" / "a.dcm"));
}

TEST_F(FolderScan, StopsEnteringFoldersOnceTheListHoldsMoreThan50000Paths) {
  fs::create_directories(dir_ / "a-big");
  // One more than the limit, because the scan refuses a folder only when the list is larger than
  // 50,000; at exactly 50,000 it would still enter.
  for (int i = 0; i < 50'001; ++i) std::ofstream(dir_ / "a-big" / std::to_string(i));
  touch(dir_ / "b-after" / "late.dcm");
  std::vector<std::string> list;
  // The list is empty on entry and the size is not tested between files, so all 50,001 are added.
  collect_folder_files((dir_ / "a-big").string(), list, 0);
  ASSERT_EQ(list.size(), 50'001u) << "an entered folder is listed whole";
  // Passes the same full list on, at depth 1 as for a subfolder, so the size test alone turns this
  // folder away.
  collect_folder_files((dir_ / "b-after").string(), list, 1);
  EXPECT_EQ(list.size(), 50'001u) << "a folder entered afterwards adds nothing";
}

TEST(PendingOpenQueue, HandsOutEverythingOnceInOrder) {
  // A queue of its own, so nothing is left behind in the global PENDING_OPEN.
  PendingOpen queue;
  queue.append({"a", "b"});
  queue.append({"c"});
  EXPECT_EQ(queue.take_all(), (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_TRUE(queue.take_all().empty());
}

}  // namespace
}  // namespace orvel
