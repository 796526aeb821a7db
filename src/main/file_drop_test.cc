/*
 * Checks which addresses of a uri-list become paths, which window labels accept drops, and what a
 * drop of mixed paths opens. The first two work on strings alone; the last builds a small tree in
 * the temporary folder and removes it at the end.
 */
#include "main/file_drop.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace orvel {
namespace {

namespace fs = std::filesystem;

TEST(UriList, TakesLocalFilesInOrderAndLeavesTheRestOut) {
  struct Case {
    const char* name;
    std::string list;
    std::vector<std::string> paths;
  } cases[] = {
      {"a file manager's list, CRLF", "file:///home/r/ct%201.dcm\r\nfile:///home/r/CD\r\n",
       {"/home/r/ct 1.dcm", "/home/r/CD"}},
      {"LF only, no final newline", "file:///a.dcm\nfile:///b.zip", {"/a.dcm", "/b.zip"}},
      {"comments and blank lines", "# from a browser\r\n\r\nfile:///a.dcm\r\n", {"/a.dcm"}},
      {"localhost and this computer's name", "file://localhost/a\r\nFILE://WS7/b\r\nfile://other/c\r\n", {"/a", "/b"}},
      {"no authority", "file:/a/b.dcm", {"/a/b.dcm"}},
      {"other schemes", "https://example.org/x.zip\r\nsmb://server/share/x.dcm\r\ntrash:///x\r\n", {}},
      {"a query or fragment is not part of the name", "file:///a.dcm#frag\r\nfile:///b.dcm?x=1", {"/a.dcm", "/b.dcm"}},
      {"bytes that are not UTF-8 stay as they are", "file:///r%E9sultat.dcm", {"/r\xE9sultat.dcm"}},
      {"an encoded NUL names nothing", "file:///a%00b\r\nfile:///c", {"/c"}},
      {"a stray percent stays", "file:///100%/x%2", {"/100%/x%2"}},
      {"relative or empty paths", "file:a.dcm\r\nfile://\r\nfile://localhost\r\n", {}},
  };
  // The host name is given in lower case while the list says "WS7", so the match must ignore case.
  for (const auto& c : cases) EXPECT_EQ(paths_from_uri_list(c.list, "ws7"), c.paths) << c.name;
}

TEST(UriList, OnlyViewerWindowsTakeFileDrops) {
  for (auto label : {"main", "viewer1", "viewer23"}) EXPECT_TRUE(takes_file_drops(label)) << label;
  // "viewer" lacks its number and "mainx" shows that "main" must match whole.
  for (auto label : {"reports", "page2", "viewer", "viewerx", "mainx"}) EXPECT_FALSE(takes_file_drops(label)) << label;
}

TEST(UriList, DroppedFoldersAreScannedAndMissingFilesDropped) {
  // The process id keeps test processes running at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("orvel-drop-" + std::to_string(::getpid()));
  fs::create_directories(dir / "CD" / "series");
  for (auto name : {"a.dcm", "CD/series/b.dcm", "CD/.hidden.dcm"}) std::ofstream(dir / name) << "x";
  auto files = files_from_dropped_paths({(dir / "a.dcm").string(), (dir / "gone.dcm").string(), (dir / "CD").string(),
                                         "relative.dcm"});
  // Compared without sorting: results follow the order of the dropped paths, and the one folder
  // holds a single file that counts, so the order of its listing cannot matter.
  EXPECT_EQ(files, (std::vector<std::string>{(dir / "a.dcm").string(), (dir / "CD" / "series" / "b.dcm").string()}));
  fs::remove_all(dir);
}

}  // namespace
}  // namespace orvel
