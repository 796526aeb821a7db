/*
 * Drives the menu commands against a fake window shell and fake actions, then compares the text
 * logs the two leave behind. The fixture sends ids through handle_menu_event; window effects land
 * in shell.log and what goes through MenuActions lands in actions.log, so a test can also show
 * that a command left a log untouched. The MenuTable tests need neither fake: they read the menu
 * table and the label and accelerator conversions directly.
 */
#include "main/app_menu.h"

#include <gtest/gtest.h>

#include "main/fake_window_shell_test.h"

namespace orvel {
namespace {

class FakeActions final : public MenuActions {
 public:
  std::vector<std::string> log;
  void start_open_dialog(bool folder_mode) override { log.push_back(folder_mode ? "dialog folder" : "dialog files"); }
  void quit() override { log.push_back("quit"); }
  void show_about_box(const std::string& title, const std::string& text) override {
    log.push_back("about " + title + "|" + text);
  }
};

class Menu : public testing::Test {
 protected:
  // The counter outlives a single test, so it goes back to 1 here; otherwise the names "viewer1"
  // and "viewer2" expected below would depend on which tests ran before.
  void SetUp() override { WINDOW_COUNTER = 1; }
  void choose(std::string_view id) { handle_menu_event(shell, actions, id); }
  FakeShell shell;
  FakeActions actions;
};

TEST_F(Menu, PrintAndShortcutsActOnTheFocusedWindowElseMainElseNothing) {
  choose("print");
  choose("keys");
  // With no window open there is nothing to run the scripts in, and neither command may open one.
  EXPECT_TRUE(shell.log.empty());
  open_main_window(shell);
  shell.windows["reports"] = {};
  // Drops what opening main logged, so the comparison below sees only the evaluated scripts.
  shell.log.clear();
  choose("print");
  shell.focused = "reports";
  choose("print");
  choose("keys");
  EXPECT_EQ(shell.log, (std::vector<std::string>{
                           "eval main window.OrvelMacCmd ? OrvelMacCmd('print') : print()",
                           "eval reports window.OrvelMacCmd ? OrvelMacCmd('print') : print()",
                           "eval reports document.getElementById('help') && "
                           "(document.getElementById('help').hidden = false)"}));
}

TEST_F(Menu, CheckForUpdatesRunsOnlyInAnOpenMainAfterFocusingIt) {
  choose("update");
  EXPECT_TRUE(shell.log.empty());
  open_main_window(shell);
  // The focus is placed elsewhere on purpose: the update script must still go to main, and main
  // must be focused before it runs.
  shell.focused = "reports";
  shell.log.clear();
  choose("update");
  EXPECT_EQ(shell.log, (std::vector<std::string>{"focus main", "eval main window.OrvelUpdate && OrvelUpdate.check(true)"}));
}

TEST_F(Menu, WindowCommandsOpenNumberedViewersAndOneReportsWindow) {
  choose("newWin");
  choose("newWin");
  choose("reports");
  choose("reports");
  // Each "newWin" takes the next number, while the second "reports" only focuses the window the
  // first one built.
  EXPECT_EQ(shell.log, (std::vector<std::string>{"build viewer1 /", "build viewer2 /", "build reports /reports/",
                                                 "focus reports"}));
  EXPECT_TRUE(shell.windows["viewer2"].maximized);
  EXPECT_EQ(shell.windows["reports"].width, 1200);
}

TEST_F(Menu, FullScreenTogglesOnlyTheFocusedWindow) {
  choose("full");
  open_main_window(shell);
  shell.windows["viewer1"] = {};
  shell.focused = "viewer1";
  shell.log.clear();
  choose("full");
  // Main is open as well, so a single line shows that the toggle reaches the focused window and
  // not both.
  EXPECT_EQ(shell.log, std::vector<std::string>{"fullscreen viewer1"});
}

TEST_F(Menu, DialogsExitAndAboutGoToTheirActionsAndUnknownIdsDoNothing) {
  for (auto id : {"open", "openDir", "quit", "about", "nothing", ""}) choose(id);
  // Six ids give four entries: "nothing" and the empty id, which is what dividers carry, must add
  // none.
  ASSERT_EQ(actions.log.size(), 4u);
  EXPECT_EQ(actions.log[0], "dialog files");
  EXPECT_EQ(actions.log[1], "dialog folder");
  EXPECT_EQ(actions.log[2], "quit");
  EXPECT_EQ(actions.log[3],
            "about About Orvel DICOM Viewer|Orvel DICOM Viewer 1.0.27\n\n"
            "Scans are read on this computer; nothing is uploaded. Reports are kept in the app.\n"
            "Not a medical device: confirm findings on a diagnostic workstation.");
  EXPECT_TRUE(shell.log.empty());
}

TEST(MenuTable, ListsTheItemsInOrderWithTheirAccelerators) {
  std::vector<std::string> rows;
  for (const MenuEntry& e : app_menu_entries())
    rows.push_back(std::string(e.menu) + "|" + mnemonic_label(e.label) + "|" + std::string(e.id) + "|" +
                   gtk_accelerator(e.accelerator));
  // A divider still names its menu, so its row reads "&File|||". The menu column is printed raw
  // and keeps its "&", whereas the labels have gone through mnemonic_label.
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "&File|Open Case…|open|<Primary>o", "&File|Open Folder…|openDir|<Primary><Shift>o", "&File|||",
                      "&File|New Viewer Window|newWin|<Primary>n",
                      "&File|Reports, Templates & Settings|reports|<Primary><Shift>r", "&File|||",
                      "&File|Print…|print|", "&File|||", "&File|Exit|quit|", "&View|Full Screen|full|F11",
                      "&View|Viewer Shortcuts|keys|", "&Help|Check for Updates…|update|", "&Help|||",
                      "&Help|About Orvel DICOM Viewer|about|"}));
}

TEST(MenuTable, ExitAlsoAnswersCtrlQAndEveryOtherItemKeepsItsOwnAccelerator) {
  for (const MenuEntry& e : app_menu_entries()) {
    SCOPED_TRACE(std::string(e.id));
    EXPECT_EQ(gtk_accelerator(desktop_accelerator(e)), e.id == "quit" ? "<Primary>q" : gtk_accelerator(e.accelerator));
  }
}

TEST(MenuTable, AccessKeysBecomeMnemonics) {
  EXPECT_EQ(mnemonic_label("&File"), "_File");
  EXPECT_EQ(mnemonic_label("A && B"), "A & B");
  EXPECT_EQ(mnemonic_label("snake_case"), "snake__case");
}

}  // namespace
}  // namespace orvel
