/*
 * Checks how file paths reach a page: queued in PENDING_OPEN, given a token each, shared with the
 * web process and then handed over in a script. The tests read the result from the fake shell's
 * log by parsing the JSON list back out of each script evaluated in main. Whether main is open and
 * its page ready decides if paths go out or stay queued, so many tests set that state first. The
 * last tests cover the token source and the open dialog without a shell.
 */
#include "main/case_intake.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include <nlohmann/json.hpp>

#include "main/fake_window_shell_test.h"
#include "main/file_tokens.h"
#include "main/pending_open.h"

namespace orvel {
namespace {

using nlohmann::json;

// Head and tail must match the text of opened_files_script, with the fake's "eval main " in front.
// Scripts sent to other windows do not match, so handed_over() leaves them out.
constexpr std::string_view kScriptHead = "eval main window.OrvelMacOpen ? OrvelMacOpen(";
constexpr std::string_view kScriptTail = ") : 0";

class CaseIntake : public testing::Test {
 protected:
  // The queue is shared by the whole process: paths left over from one test would turn up in the
  // next one's first list.
  void SetUp() override { PENDING_OPEN.take_all(); }

  // The OpenedFile list of every hand-over script evaluated so far.
  std::vector<json> handed_over() const {
    std::vector<json> lists;
    for (const std::string& line : shell.log) {
      if (!line.starts_with(kScriptHead)) continue;
      EXPECT_TRUE(line.ends_with(kScriptTail)) << line;
      std::string array = line.substr(kScriptHead.size(), line.size() - kScriptHead.size() - kScriptTail.size());
      lists.push_back(json::parse(array));
    }
    return lists;
  }
  static std::string token_of(const json& file) {
    std::string url = file["url"];
    // "/__file/" is 8 characters long and the token 32, so the token fills positions 8 to 39, the
    // slash sits at 40 and the encoded name starts at 41.
    return url.substr(8, 32);
  }
  FakeShell shell;
};

TEST_F(CaseIntake, PathsWaitForTheReadyCommandOfANewMain) {
  hand_over_paths(shell, {"/cd/a.dcm"});
  EXPECT_EQ(shell.log, std::vector<std::string>{"build main /"});
  EXPECT_EQ(PENDING_OPEN.snapshot(), std::vector<std::string>{"/cd/a.dcm"});
  flush_on_ready(shell);
  auto lists = handed_over();
  ASSERT_EQ(lists.size(), 1u);
  EXPECT_EQ(lists[0][0]["name"], "a.dcm");
  EXPECT_TRUE(PENDING_OPEN.snapshot().empty());
}

TEST_F(CaseIntake, AMainThatIsStillLoadingKeepsTheQueueUntilItsPageIsReady) {
  open_main_window(shell);
  hand_over_paths(shell, {"/cd/a.dcm"});
  // Main exists by now but its page is not ready, so the flush returns before it empties the queue
  // and both paths stay in it.
  hand_over_paths(shell, {"/cd/b.dcm"});
  EXPECT_TRUE(handed_over().empty()) << "nothing is evaluated before the page can take it";
  flush_on_ready(shell);
  auto lists = handed_over();
  ASSERT_EQ(lists.size(), 1u) << "two hand-overs that met in the queue go out as one case";
  EXPECT_EQ(lists[0].size(), 2u);
}

TEST_F(CaseIntake, AReadyMainIsBroughtForwardAndGetsTheFilesAtOnce) {
  open_main_window(shell);
  // Reports the page ready while the queue is empty, so that the hand-over below can go out
  // without waiting.
  flush_on_ready(shell);
  shell.log.clear();
  hand_over_paths(shell, {"/cd/a.dcm"});
  ASSERT_EQ(shell.log.size(), 2u);
  EXPECT_EQ(shell.log[0], "focus main");
  EXPECT_EQ(handed_over().size(), 1u);
}

TEST_F(CaseIntake, NothingHappensForNoPathsAndNoScriptForAnEmptyQueue) {
  hand_over_paths(shell, {});
  EXPECT_TRUE(shell.log.empty());
  open_main_window(shell);
  flush_on_ready(shell);
  EXPECT_TRUE(handed_over().empty());
  FakeShell without_main;
  // Without a main window the ready command returns before it marks anything ready.
  flush_on_ready(without_main);
  EXPECT_TRUE(without_main.log.empty());
}

TEST_F(CaseIntake, AFolderAskedForByAWindowGoesToThatWindowElseToMain) {
  open_main_window(shell);
  flush_on_ready(shell);
  // This page is never marked ready, and need not be: a window that asked for files is already
  // loaded, so hand_over_paths_to checks only that it exists.
  open_window(shell, {"viewer1", "/", 1400, 900, true});
  shell.log.clear();
  hand_over_paths_to(shell, "viewer1", {"/cd/a.dcm"});
  ASSERT_EQ(shell.log.size(), 2u);
  EXPECT_EQ(shell.log[0], "focus viewer1");
  EXPECT_TRUE(shell.log[1].starts_with("eval viewer1 window.OrvelMacOpen ? OrvelMacOpen([{")) << shell.log[1];
  // The direct hand-over bypasses the queue, so nothing is left there for main to receive a second
  // time.
  EXPECT_TRUE(PENDING_OPEN.snapshot().empty());

  shell.log.clear();
  hand_over_paths_to(shell, "viewer7", {"/cd/b.dcm"});  // closed while its dialog was open
  hand_over_paths_to(shell, "main", {"/cd/c.dcm"});
  // Both lists belong to main: the first because "viewer7" does not exist, the second because main
  // goes through the queue. Each call flushes at once, which is why they arrive as two lists and
  // not one.
  auto lists = handed_over();
  ASSERT_EQ(lists.size(), 2u);
  EXPECT_EQ(lists[0][0]["name"], "b.dcm");
  EXPECT_EQ(lists[1][0]["name"], "c.dcm");
}

TEST_F(CaseIntake, EachFileGetsAFreshRandomTokenThatServesItsPath) {
  open_main_window(shell);
  shell.mark_page_ready("main");
  // The files need not exist for names and tokens to be made. "/cd/folder/" ends in a slash and so
  // has an empty file name, for which the page is given "file".
  hand_over_paths(shell, {"/cd/IM 1.dcm", "/cd/IM 1.dcm", "/cd/Ärzte#?.dcm", "/cd/folder/"});
  auto files = handed_over().at(0);
  ASSERT_EQ(files.size(), 4u);
  std::regex url(R"(/__file/[0-9a-f]{32}/.*)");
  for (const json& f : files) EXPECT_TRUE(std::regex_match(f["url"].get<std::string>(), url)) << f;
  EXPECT_NE(token_of(files[0]), token_of(files[1])) << "the same file opened twice gets two tokens";
  EXPECT_EQ(files[0]["url"].get<std::string>().substr(41), "IM%201.dcm");
  EXPECT_EQ(files[0]["name"], "IM 1.dcm");
  // "Ä" is the two bytes C3 84 in UTF-8. "#" and "?" have to be encoded too, or they would end the
  // path part of the address.
  EXPECT_EQ(files[2]["url"].get<std::string>().substr(41), "%C3%84rzte%23%3F.dcm");
  EXPECT_EQ(files[2]["name"], "Ärzte#?.dcm");
  EXPECT_EQ(files[3]["name"], "file");
  EXPECT_EQ(FILE_TOKENS.path_of(token_of(files[0])), "/cd/IM 1.dcm");
  EXPECT_EQ(FILE_TOKENS.path_of(token_of(files[1])), "/cd/IM 1.dcm");
}

TEST_F(CaseIntake, ThePageLearnsTheTokensOnlyAfterItsProcessHasTakenThem) {
  open_main_window(shell);
  shell.mark_page_ready("main");
  // Makes the fake keep the completion callback in `held`, so the test can look at the moment
  // after the tokens are shared and before the page gets its list.
  shell.hold_shares = true;
  hand_over_paths(shell, {"/cd/a.dcm", "b.dcm"});
  EXPECT_TRUE(handed_over().empty()) << "no list before the web process has the files";
  ASSERT_EQ(shell.shared.size(), 1u);
  ASSERT_EQ(shell.held.size(), 1u);
  shell.held[0]();
  auto files = handed_over().at(0);
  const auto& [label, shared] = shell.shared[0];
  EXPECT_EQ(label, "main");
  ASSERT_EQ(shared.size(), 2u);
  EXPECT_EQ(shared[0], std::make_pair(token_of(files[0]), std::string("/cd/a.dcm")));
  // The relative "b.dcm" is resolved against this process's current folder, because the web
  // process may run in another one.
  EXPECT_EQ(shared[1], std::make_pair(token_of(files[1]), (std::filesystem::current_path() / "b.dcm").string()))
      << "the web process gets absolute paths";
}

TEST_F(CaseIntake, EachFileCarriesItsSizeWhenItExists) {
  // The process id keeps this file apart from that of another test run at the same time.
  auto path = std::filesystem::temp_directory_path() / ("orvel-intake-" + std::to_string(::getpid()) + ".dcm");
  // The unnamed stream closes at the end of the statement, so all 10 bytes are on disk before the
  // hand-over asks for the size.
  std::ofstream(path, std::ios::binary) << "0123456789";
  open_main_window(shell);
  shell.mark_page_ready("main");
  hand_over_paths(shell, {path.string(), "/cd/gone.dcm"});
  // The size was read during the hand-over, so the file can go before the checks; a failing ASSERT
  // then leaves nothing behind.
  std::filesystem::remove(path);
  auto files = handed_over().at(0);
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0]["size"], 10);
  EXPECT_FALSE(files[1].contains("size")) << "a missing file goes without a size";
}

TEST(RandomToken, Is32LowerCaseHexDigitsAndNeverRepeats) {
  std::set<std::string> seen;
  for (int i = 0; i < 1000; ++i) {
    std::string t = random_token();
    EXPECT_TRUE(std::regex_match(t, std::regex("[0-9a-f]{32}"))) << t;
    seen.insert(t);
  }
  // The set drops duplicates, so it holds 1000 entries only if no token came twice.
  EXPECT_EQ(seen.size(), 1000u);
}

TEST(OpenDialog, FilesModeTakesSeveralCaseFilesAndFolderModeScansTheFolder) {
  OpenDialogSpec files = open_dialog_spec(false, true);
  EXPECT_EQ(files.title, "Open a case");
  EXPECT_TRUE(files.multiple);
  EXPECT_EQ(files.owner_label, "main");
  ASSERT_EQ(files.filters.size(), 2u);
  EXPECT_EQ(files.filters[0].label, "DICOM cases");
  EXPECT_EQ(files.filters[1].label, "All files");
  OpenDialogSpec folder = open_dialog_spec(true, false);
  EXPECT_EQ(folder.title, "Open a folder of DICOM files (e.g. a patient CD)");
  EXPECT_FALSE(folder.owner_label);
  EXPECT_FALSE(folder.multiple);

  // Neither file exists, yet both come back: in files mode the choice passes through without a
  // look at the disk.
  EXPECT_EQ(paths_from_dialog_choice(false, {"/x/missing.zip", "/y/b.dcm"}),
            (std::vector<std::string>{"/x/missing.zip", "/y/b.dcm"}));
  auto dir = std::filesystem::temp_directory_path() / ("orvel-dialog-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "s");
  std::ofstream(dir / "s" / "a.dcm") << "x";
  // The file lies one level down in "s", so this also shows that the scan enters subfolders.
  EXPECT_EQ(paths_from_dialog_choice(true, {dir.string()}), std::vector<std::string>{(dir / "s" / "a.dcm").string()});
  EXPECT_TRUE(paths_from_dialog_choice(true, {}).empty());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace orvel
