/*
 * Tests window opening, link and navigation decisions, and program launches against FakeShell,
 * whose log records the builds, focus changes and external links in order. The counter and the
 * queue of paths to open are globals shared by the tests, so the Windows fixture resets both
 * before each one. Links and navigations are checked from tables of addresses.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>

#include "main/app_shell.h"
#include "main/links.h"
#include "main/pending_open.h"
#include "main/windows.h"
#include "main/fake_window_shell_test.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;

class Windows : public testing::Test {
 protected:
  void SetUp() override {
    // The tests expect exact labels such as "viewer1", so numbering has to restart at 1 whatever
    // ran before.
    WINDOW_COUNTER = 1;
    // Empties the queue, since paths left by an earlier test would show up in the snapshots.
    PENDING_OPEN.take_all();
  }
  FakeShell shell;
};

TEST_F(Windows, BringsAnOpenWindowForwardWithoutNavigatingIt) {
  open_main_window(shell);
  // Same label but another path and size: the log must show only a focus, and the stored path must
  // stay "/".
  open_window(shell, {"main", "/elsewhere", 10, 10, false});
  EXPECT_EQ(shell.log, (std::vector<std::string>{"build main /", "focus main"}));
  EXPECT_EQ(shell.windows["main"].path, "/");
}

TEST_F(Windows, GivesMainItsSizeAndMaximizedState) {
  open_main_window(shell);
  const WindowSpec& main = shell.windows["main"];
  EXPECT_EQ(main.width, 1400);
  EXPECT_EQ(main.height, 900);
  EXPECT_TRUE(main.maximized);
  EXPECT_EQ(app_url(main.path), "orvelapp://localhost/");
}

TEST_F(Windows, NumbersViewerAndPageWindowsFromOneCounter) {
  open_window(shell, viewer_window_spec());
  open_window(shell, viewer_window_spec());
  // The link's window takes the next number after the two viewers, hence "page3" and not "page1".
  open_link(shell, "orvelapp://localhost/report/new/");
  EXPECT_EQ(shell.log, (std::vector<std::string>{"build viewer1 /", "build viewer2 /", "build page3 /report/new/"}));
  EXPECT_EQ(shell.windows["page3"].width, 1200);
  EXPECT_EQ(shell.windows["page3"].height, 860);
  EXPECT_FALSE(shell.windows["page3"].maximized);
}

TEST_F(Windows, OpensTheReportsWindowOnceAndKeepsItsPage) {
  open_link(shell, "orvelapp://localhost/reports/?tab=templates#t2");
  // The path differs, but the window is found by its label "reports", so it is focused and keeps
  // its first page.
  open_link(shell, "orvelapp://localhost/reports/other");
  EXPECT_EQ(shell.log, (std::vector<std::string>{"build reports /reports/?tab=templates#t2", "focus reports"}));
}

TEST_F(Windows, ReportsABuildFailureAndGoesOn) {
  shell.fail_builds = true;
  // Capture has to start before the call that prints; GetCapturedStderr below ends it and returns
  // the text.
  testing::internal::CaptureStderr();
  EXPECT_FALSE(open_main_window(shell));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "window: no display\n");
}

TEST_F(Windows, FocusedWindowFallsBackToMainThenToNone) {
  EXPECT_EQ(focused_window(shell), std::nullopt);
  open_main_window(shell);
  EXPECT_EQ(focused_window(shell), "main");
  // No "reports" window was built here: focused_window passes on the shell's focused label without
  // checking that such a window exists.
  shell.focused = "reports";
  EXPECT_EQ(focused_window(shell), "reports");
}

struct LinkCase {
  std::string url;
  LinkAction::Kind kind;
  std::string target;
};
// GoogleTest finds this through the argument's namespace and prints the address for a failed case
// instead of the raw bytes of the struct.
void PrintTo(const LinkCase& c, std::ostream* os) { *os << c.url; }
class ClassifyLink : public testing::TestWithParam<LinkCase> {};
TEST_P(ClassifyLink, DecidesWhereANewWindowRequestGoes) {
  LinkAction got = classify_link(GetParam().url);
  EXPECT_EQ(got.kind, GetParam().kind) << GetParam().url;
  EXPECT_EQ(got.target, GetParam().target) << GetParam().url;
}
using K = LinkAction::Kind;
INSTANTIATE_TEST_SUITE_P(
    Cases, ClassifyLink,
    testing::Values(LinkCase{"orvelapp://localhost/reports/?a=1#f", K::kReportsWindow, "/reports/?a=1#f"},
                    LinkCase{"orvelapp://localhost/reports", K::kReportsWindow, "/reports"},
                    LinkCase{"orvelapp://localhost/reportsx/y", K::kReportsWindow, "/reportsx/y"},
                    LinkCase{"orvelapp://localhost/report/new/", K::kPageWindow, "/report/new/"},
                    LinkCase{"http://orvelapp.localhost/report/edit/?id=7", K::kPageWindow, "/report/edit/?id=7"},
                    LinkCase{"https://ORVELAPP.localhost:443/x", K::kPageWindow, "/x"},
                    LinkCase{"orvelapp://localhost/page?", K::kPageWindow, "/page?"},
                    LinkCase{"orvelapp://localhost", K::kPageWindow, "/"},
                    LinkCase{"https://example.org/a?b#c", K::kDefaultHandler, "https://example.org/a?b#c"},
                    LinkCase{"HTTP://example.org/", K::kDefaultHandler, "HTTP://example.org/"},
                    LinkCase{"mailto:doc@example.org?subject=CT", K::kDefaultHandler, "mailto:doc@example.org?subject=CT"},
                    LinkCase{"file:///etc/passwd", K::kIgnore, ""},
                    LinkCase{"javascript:alert(1)", K::kIgnore, ""},
                    LinkCase{"data:text/html,hi", K::kIgnore, ""},
                    LinkCase{"about:blank", K::kIgnore, ""},
                    LinkCase{"ftp://example.org/x", K::kIgnore, ""},
                    LinkCase{"not a url", K::kIgnore, ""},
                    LinkCase{"", K::kIgnore, ""}));

// The file link must leave no trace in the log, neither a window nor an external call.
TEST_F(Windows, SendsWebLinksToTheDefaultHandlerAndIgnoresOthers) {
  open_link(shell, "https://example.org/");
  open_link(shell, "file:///etc/passwd");
  EXPECT_EQ(shell.log, std::vector<std::string>{"external https://example.org/"});
}

struct NavigationCase {
  std::string url;
  bool user_initiated;
  NavigationVerdict verdict;
};
// Marks user-initiated cases, because the same address can appear twice with different verdicts.
void PrintTo(const NavigationCase& c, std::ostream* os) {
  *os << c.url << (c.user_initiated ? " (user)" : "");
}
class DecideNavigation : public testing::TestWithParam<NavigationCase> {};
TEST_P(DecideNavigation, KeepsEveryFrameOnTheApplication) {
  EXPECT_EQ(decide_navigation(GetParam().url, GetParam().user_initiated), GetParam().verdict) << GetParam().url;
}
using V = NavigationVerdict;
INSTANTIATE_TEST_SUITE_P(
    Cases, DecideNavigation,
    testing::Values(NavigationCase{"orvelapp://localhost/reports/", false, V::kAllow},
                    NavigationCase{"orvelapp://localhost/", true, V::kAllow},
                    NavigationCase{"about:blank", false, V::kAllow},
                    NavigationCase{"about:srcdoc", false, V::kAllow},
                    NavigationCase{"blob:orvelapp://localhost/5f0c", false, V::kAllow},
                    NavigationCase{"blob:https://evil.example/5f0c", false, V::kRefuse},
                    NavigationCase{"https://example.org/", true, V::kDefaultHandler},
                    NavigationCase{"mailto:doc@example.org", true, V::kDefaultHandler},
                    NavigationCase{"https://example.org/", false, V::kRefuse},
                    NavigationCase{"http://orvelapp.localhost/", false, V::kRefuse},
                    NavigationCase{"file:///etc/passwd", true, V::kRefuse},
                    NavigationCase{"data:text/html,<script>x</script>", true, V::kRefuse},
                    NavigationCase{"javascript:void(0)", true, V::kRefuse},
                    NavigationCase{"about:config", false, V::kRefuse}));

class Launches : public Windows {
 protected:
  void SetUp() override {
    // Overriding SetUp replaces the base version, so it is called here to keep the counter and
    // queue resets.
    Windows::SetUp();
    // The process id keeps test processes running at the same time out of each other's folder.
    dir_ = fs::temp_directory_path() / ("orvel-launch-" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // test body starts.
    std::ofstream(dir_ / "ct.dcm") << "x";
  }
  void TearDown() override { fs::remove_all(dir_); }
  fs::path dir_;
};

TEST_F(Launches, SecondLaunchQueuesItsPathsFromItsOwnFolderAndBringsMainForward) {
  setup_app(shell, {"prog"});
  // Only "ct.dcm" exists in the folder passed as the last argument; "-v" and "nothing.dcm" must
  // not be queued. The relative name is expected back as a full path under that folder.
  on_second_instance(shell, {"prog", "ct.dcm", "-v", "nothing.dcm"}, dir_.string());
  EXPECT_EQ(PENDING_OPEN.snapshot(), std::vector<std::string>{(dir_ / "ct.dcm").string()});
  EXPECT_EQ(shell.log, (std::vector<std::string>{"build main /", "focus main"}));
}

TEST_F(Launches, FirstLaunchStartsItsWindowBeforeListingTheFolderItWasGiven) {
  // Stays empty unless the build callback runs, which tells "no window was built" apart from "the
  // queue was empty when it was built".
  std::optional<std::vector<std::string>> queued_at_build;
  shell.on_build = [&] { queued_at_build = PENDING_OPEN.snapshot(); };
  setup_app(shell, {"prog", dir_.string()});
  // The queue must still be empty while the window is being built; the folder's file appears only
  // once setup_app has returned.
  EXPECT_EQ(queued_at_build, std::vector<std::string>{});
  EXPECT_EQ(PENDING_OPEN.snapshot(), std::vector<std::string>{(dir_ / "ct.dcm").string()});
}

TEST_F(Launches, SecondLaunchWithoutPathsReopensAClosedMain) {
  // setup_app is not called, so no main window exists and the launch has to build one rather than
  // focus it. Neither the option nor the missing path may be queued.
  on_second_instance(shell, {"prog", "--only-options", "missing"}, dir_.string());
  EXPECT_TRUE(PENDING_OPEN.snapshot().empty());
  EXPECT_EQ(shell.log, std::vector<std::string>{"build main /"});
}

}  // namespace
}  // namespace orvel
