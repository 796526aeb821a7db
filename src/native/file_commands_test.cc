/*
 * Sends JSON messages through a real dispatcher to the file commands, with a fake desktop in place
 * of GTK and real files in a temporary folder. A fixture test first sets what the fake will
 * answer, then calls run() with a window label and a message, and checks the JSON reply, the
 * fake's record of calls, or the files on disk. Several tests count the entries of the folder,
 * which starts out empty, so that a left-over temporary file shows up as a wrong count. The
 * parameterised tests and the filter test call the helper functions directly.
 */
#include "native/file_commands.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace orvel {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// The desktop of the file commands, answering as the test says.
class FakeDesktop final : public FileCommandHost {
 public:
  // One entry per call, in call order. The save dialog and the documents folder add no entry, so
  // an empty log does not mean that no dialog was shown.
  std::vector<std::string> log;
  // The last dialog asked for. It stays empty until one is shown, which tells "never asked" apart
  // from "asked and cancelled".
  std::optional<SaveDialogSpec> dialog;
  std::optional<std::string> chosen;               // the save dialog's answer; none = cancel
  std::optional<std::string> opener_error;
  // Runs inside choose_save_path, so it can call back into the commands while an open is still
  // waiting for its path.
  std::function<void()> while_dialog_open;         // what happens before the dialog answers

  void set_window_title(const std::string& label, const std::string& title) override {
    log.push_back("title " + label + " " + title);
  }
  void schedule_flush_on_ready() override { log.push_back("flush"); }
  // The request is recorded before the hook runs and before the answer, so a cancelled dialog is
  // recorded too.
  std::optional<std::string> choose_save_path(const SaveDialogSpec& spec) override {
    dialog = spec;
    if (while_dialog_open) while_dialog_open();
    return chosen;
  }
  std::string documents_folder() override { return "/home/dr/Documents"; }
  std::optional<std::string> open_with_default_handler(const std::string& url) override {
    log.push_back("open " + url);
    return opener_error;
  }
  void show_in_file_manager(const std::string& path) override { log.push_back("show " + path); }
  void start_folder_dialog(const std::string& label) override { log.push_back("folder dialog " + label); }
  // std::to_string prints six decimals, so 8.27 is logged as "8.270000".
  void set_print_paper(const std::string& label, PaperInches paper) override {
    log.push_back("paper " + label + " " + std::to_string(paper.width) + " " + std::to_string(paper.height));
  }
};

// gtest builds a new fixture object for each test, so logs, save ids and open part-saves do not
// carry over from one test to the next.
class FileCommands : public testing::Test {
 protected:
  void SetUp() override {
    part_saves = add_file_commands(dispatcher, desktop);
    // The process id keeps test programs that run at the same time out of each other's folder.
    dir = fs::temp_directory_path() / ("orvel-save-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  // Throws, and so fails the test, when the reply's body is not a string or not JSON.
  json run(const std::string& label, const json& message) {
    return json::parse(std::get<std::string>(dispatcher.handle(label, message.dump()).body));
  }
  // A missing file and an empty one both read as "".
  static std::string read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  BridgeDispatcher dispatcher;
  FakeDesktop desktop;
  PendingPartSaves part_saves;
  fs::path dir;
};

TEST_F(FileCommands, TitleSetsThePageTitleOrTheProductName) {
  EXPECT_EQ(run("reports", {{"cmd", "title"}, {"title", "Reports"}}), (json{{"value", true}}));
  // An empty title, or one that is not a string, falls back to the product name and still answers
  // true.
  EXPECT_EQ(run("main", {{"cmd", "title"}, {"title", ""}}), (json{{"value", true}}));
  EXPECT_EQ(run("main", {{"cmd", "title"}, {"title", 7}}), (json{{"value", true}}));
  EXPECT_EQ(desktop.log, (std::vector<std::string>{"title reports Reports", "title main Orvel DICOM Viewer",
                                                   "title main Orvel DICOM Viewer"}));
}

TEST_F(FileCommands, ReadyHandsFilesOverOnlyFromMainAndPrintAnswersFalse) {
  EXPECT_EQ(run("viewer2", {{"cmd", "ready"}}), (json{{"value", true}}));
  // Both windows get the same reply, so only the log shows that "viewer2" did not start a
  // hand-over.
  EXPECT_TRUE(desktop.log.empty());
  EXPECT_EQ(run("main", {{"cmd", "ready"}}), (json{{"value", true}}));
  EXPECT_EQ(desktop.log, std::vector<std::string>{"flush"});
  EXPECT_EQ(run("main", {{"cmd", "print"}}), (json{{"value", false}}));
}

TEST_F(FileCommands, OpenFolderStartsTheFolderDialogForTheAskingWindow) {
  EXPECT_EQ(run("viewer3", {{"cmd", "openFolder"}}), (json{{"value", true}}));
  EXPECT_EQ(desktop.log, std::vector<std::string>{"folder dialog viewer3"});
}

TEST_F(FileCommands, PrintPaperNamesTheWindowsNextPaperAndRefusesNonsense) {
  // Width comes first and the sides are not swapped: "11.69x8.27" reaches the host as a landscape
  // sheet.
  EXPECT_EQ(run("viewer2", {{"cmd", "print"}, {"act", "paper"}, {"name", "11.69x8.27"}}), (json{{"value", true}}));
  EXPECT_EQ(desktop.log, std::vector<std::string>{"paper viewer2 11.690000 8.270000"});
  // Paper names are not understood, only two sizes in inches. The refusal comes before the host is
  // called, so the log keeps its single entry.
  EXPECT_EQ(run("main", {{"cmd", "print"}, {"act", "paper"}, {"name", "A4"}}), (json{{"error", "bad paper size"}}));
  EXPECT_EQ(desktop.log.size(), 1u);
}

TEST_F(FileCommands, SaveWritesTheBytesAndAnswersThePath) {
  desktop.chosen = (dir / "a.pdf").string();
  // The page's name only fills in the dialog; the file goes to the path the dialog answers. "/",
  // ":" and "?" each become "-" while the blank stays, which gives "CT-chest- what-.pdf".
  EXPECT_EQ(run("reports", {{"cmd", "save"}, {"name", "CT/chest: what?.pdf"}, {"data", "JVBERi0xLjQK"}}),
            (json{{"value", desktop.chosen.value()}}));
  EXPECT_EQ(read(dir / "a.pdf"), "%PDF-1.4\n");
  ASSERT_TRUE(desktop.dialog);
  EXPECT_EQ(desktop.dialog->file_name, "CT-chest- what-.pdf");
  EXPECT_EQ(desktop.dialog->parent_label, "reports");
  EXPECT_EQ(desktop.dialog->start_folder, "/home/dr/Documents");
  // The filters follow the extension of the cleaned name, here "pdf".
  ASSERT_EQ(desktop.dialog->filters.size(), 2u);
  EXPECT_EQ(desktop.dialog->filters[0].label, "PDF file");
  EXPECT_EQ(desktop.dialog->filters[0].patterns, std::vector<std::string>{"*.pdf"});
  EXPECT_EQ(desktop.dialog->filters[1].label, "All files");
  EXPECT_TRUE(desktop.log.empty()) << "save shows nothing in the file manager";
}

// A message without "data" counts as zero bytes, not as an error. The blank name becomes "file",
// which has no extension and therefore no filters.
TEST_F(FileCommands, SaveWithoutDataWritesAnEmptyFile) {
  desktop.chosen = (dir / "empty.txt").string();
  EXPECT_EQ(run("main", {{"cmd", "save"}, {"name", "   "}}), (json{{"value", desktop.chosen.value()}}));
  EXPECT_EQ(desktop.dialog->file_name, "file");
  EXPECT_TRUE(desktop.dialog->filters.empty());
  EXPECT_EQ(read(dir / "empty.txt"), "");
}

// Share answers the path just as save does; the difference is the one "show" entry in the log.
TEST_F(FileCommands, ShareSavesThenShowsTheFileInTheFileManager) {
  desktop.chosen = (dir / "r.docx").string();
  EXPECT_EQ(run("page3", {{"cmd", "share"}, {"name", "r.docx"}, {"mime", "x/y"}, {"data", "UEs="}}),
            (json{{"value", desktop.chosen.value()}}));
  EXPECT_EQ(read(dir / "r.docx"), "PK");
  EXPECT_EQ(desktop.log, std::vector<std::string>{"show " + desktop.chosen.value()});
}

// Cancelling is not an error: the page gets an empty value, and share has no file to show.
TEST_F(FileCommands, ACancelledDialogAnswersTheEmptyStringAndWritesNothing) {
  desktop.chosen.reset();
  EXPECT_EQ(run("main", {{"cmd", "share"}, {"name", "a.png"}, {"data", "iVBO"}}), (json{{"value", ""}}));
  EXPECT_TRUE(desktop.log.empty());
}

TEST_F(FileCommands, DataThatIsNotBase64FailsBeforeAnyDialog) {
  // In turn: a length that is no multiple of four, a character outside the alphabet, padding only,
  // text after the padding, and a blank inside. The check precedes the dialog, so the user is not
  // asked where to put data that cannot be written.
  for (const char* data : {"abc", "ab$=", "====", "YQ==YQ==", "Y Q=="}) {
    EXPECT_EQ(run("main", {{"cmd", "save"}, {"name", "a.txt"}, {"data", data}}), (json{{"error", "no data"}})) << data;
  }
  EXPECT_FALSE(desktop.dialog) << "no dialog was shown";
}

TEST_F(FileCommands, AFailedWriteLeavesTheOldFileIntactAndNoLitter) {
  fs::path target = dir / "report.docx";
  std::ofstream(target) << "old report";
  desktop.chosen = target.string();
  // The file-size limit makes the write itself fail part-way, as a full disk would.
  struct rlimit saved {};
  ::getrlimit(RLIMIT_FSIZE, &saved);
  // Going over the limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write fails with an error instead.
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // Only the soft limit is lowered, because an unprivileged process could not raise the hard limit
  // again.
  small.rlim_cur = 1000;
  ::setrlimit(RLIMIT_FSIZE, &small);
  // 8000 characters decode to 6000 bytes, well over the limit of 1000.
  json reply = run("main", {{"cmd", "save"}, {"name", "report.docx"}, {"data", std::string(8000, 'A')}});
  ::setrlimit(RLIMIT_FSIZE, &saved);
  // The limit and the signal handler belong to the whole process, so both are put back before the
  // checks and the tests that follow.
  std::signal(SIGXFSZ, old_handler);
  EXPECT_EQ(reply, (json{{"error", "File too large"}}));
  EXPECT_EQ(read(target), "old report");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "the temporary file is gone";
}

TEST_F(FileCommands, AnUnwritableTargetFailsWithTheSystemText) {
  // The folder does not exist, so no temporary file can be created beside the target either.
  desktop.chosen = (dir / "no-such-folder" / "a.txt").string();
  EXPECT_EQ(run("main", {{"cmd", "save"}, {"name", "a.txt"}, {"data", ""}}),
            (json{{"error", "No such file or directory"}}));
}

// Renaming a new file over the chosen path would by itself replace the link and drop the old
// file's mode. The link must be followed to the real file and its permissions carried over.
TEST_F(FileCommands, SavingOverAFileKeepsItsPermissionsAndWritesThroughALink) {
  fs::path real = dir / "real.txt";
  std::ofstream(real) << "old";
  // This is mode 0640, which differs from mkstemp's 0600 and from the 0644 usual for new files, so
  // losing the old mode would be noticed.
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(real, dir / "link.txt");
  desktop.chosen = (dir / "link.txt").string();
  run("main", {{"cmd", "save"}, {"name", "x.txt"}, {"data", "bmV3"}});
  EXPECT_EQ(read(real), "new");
  EXPECT_TRUE(fs::is_symlink(dir / "link.txt"));
  EXPECT_EQ(fs::status(real).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(FileCommands, OpenHandsOnlyWebAndMailAddressesUnchangedToTheDesktop) {
  // The scheme is matched whatever its case, yet the address is passed on exactly as given,
  // capitals included.
  for (const char* url : {"HTTPS://Example.org/A?b=1", "http://x", "mailto:dr@example.org"})
    EXPECT_EQ(run("main", {{"cmd", "open"}, {"url", url}}), (json{{"value", true}}));
  // Refused addresses also answer true, so the page cannot tell them from opened ones; only the
  // log does. A leading blank or a single slash after "https:" is enough for a refusal.
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "", "ftp://x", " https://x", "https:/x"})
    EXPECT_EQ(run("main", {{"cmd", "open"}, {"url", url}}), (json{{"value", true}}));
  EXPECT_EQ(desktop.log, (std::vector<std::string>{"open HTTPS://Example.org/A?b=1", "open http://x",
                                                   "open mailto:dr@example.org"}));
  // An error reaches the page only when the desktop's handler itself fails.
  desktop.opener_error = "No application is registered as handling this file";
  EXPECT_EQ(run("main", {{"cmd", "open"}, {"url", "https://x"}}),
            (json{{"error", "No application is registered as handling this file"}}));
}

struct NameCase {
  const char* name;
  const char* want;
};
class CleanName : public testing::TestWithParam<NameCase> {};
TEST_P(CleanName, ReplacesUnsafeCharactersAndTrimsWhiteSpace) {
  EXPECT_EQ(clean_name(GetParam().name), GetParam().want);
}
// The no-break, ideographic and em spaces are trimmed like ASCII white space, while a blank inside
// the name stays. "/" gives "-" and not "file", because it is replaced rather than removed. The
// last case is a UTF-8 sequence cut off after two of its three bytes, which must come back
// unchanged.
INSTANTIATE_TEST_SUITE_P(Cases, CleanName,
                         testing::Values(NameCase{"a\\b/c:d*e?f\"g<h>i|j.pdf", "a-b-c-d-e-f-g-h-i-j.pdf"},
                                         NameCase{"  Report.docx \t\n", "Report.docx"},
                                         NameCase{"\u00a0\u3000Ärztebrief.docx\u2003", "Ärztebrief.docx"},
                                         NameCase{"   ", "file"}, NameCase{"", "file"},
                                         NameCase{"/", "-"}, NameCase{"a b", "a b"},
                                         NameCase{"\xe2\x80", "\xe2\x80"}));

TEST(SaveFilters, OfferTheExtensionInCapitalsThenAllFiles) {
  // Only the part after the last dot counts, so "2024" is not taken for the extension.
  auto filters = save_filters("film.2024.png");
  ASSERT_EQ(filters.size(), 2u);
  EXPECT_EQ(filters[0].label, "PNG file");
  EXPECT_EQ(filters[0].patterns, std::vector<std::string>{"*.png"});
  EXPECT_EQ(filters[1].patterns, std::vector<std::string>{"*"});
  EXPECT_TRUE(save_filters("README").empty());
}

struct Base64Case {
  const char* text;
  // None means refused; an empty string is a valid result, that of empty text.
  std::optional<std::string> want;
};
class DecodeBase64 : public testing::TestWithParam<Base64Case> {};
TEST_P(DecodeBase64, AcceptsOnlyPaddedStandardBase64) {
  EXPECT_EQ(decode_base64(GetParam().text), GetParam().want) << GetParam().text;
}
// "+/+/" is four 6-bit values, 62 63 62 63, which pack into the bytes fb ff bf. Refused are
// missing padding, padding before the end, the URL-safe alphabet, text after padding, a lone
// character (6 bits, less than a byte) and a line break.
INSTANTIATE_TEST_SUITE_P(Cases, DecodeBase64,
                         testing::Values(Base64Case{"", ""}, Base64Case{"TWFu", "Man"}, Base64Case{"TWE=", "Ma"},
                                         Base64Case{"TQ==", "M"}, Base64Case{"+/+/", "\xfb\xff\xbf"},
                                         Base64Case{"TWE", std::nullopt}, Base64Case{"TW=u", std::nullopt},
                                         Base64Case{"-_-_", std::nullopt}, Base64Case{"TQ==TQ==", std::nullopt},
                                         Base64Case{"T===", std::nullopt}, Base64Case{"TWFu\n", std::nullopt}));

TEST_F(FileCommands, SaveInPartsAppendsEachPartAndPutsTheFileInPlaceOnClose) {
  fs::path target = dir / "case.zip";
  std::ofstream(target) << "old archive";
  desktop.chosen = target.string();
  json opened = run("main", {{"cmd", "saveParts"}, {"act", "open"}, {"name", "case.zip"}});
  // Stops here if the open failed, since reading the id from anything but a number would throw.
  ASSERT_TRUE(opened["value"].is_number()) << opened;
  EXPECT_EQ(desktop.dialog->file_name, "case.zip");
  auto id = opened["value"].get<std::int64_t>();
  // Each part is Base64 text of its own with its own padding, so parts are decoded one by one: 2 +
  // 2 + 3 bytes make the 7 checked below.
  for (const char* part : {"UEs=", "AwQ=", "YWJj"})
    EXPECT_EQ(run("main", {{"cmd", "saveParts"}, {"act", "write"}, {"id", id}, {"data", part}}), (json{{"value", true}}));
  EXPECT_EQ(read(target), "old archive") << "the target changes only on close";
  EXPECT_EQ(run("main", {{"cmd", "saveParts"}, {"act", "close"}, {"id", id}}), (json{{"value", target.string()}}));
  // "abc" is a separate literal because a, b and c are hex digits and would be read as part of the
  // \x04 escape.
  EXPECT_EQ(read(target), std::string("PK\x03\x04", 4) + "abc");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1) << "no temporary file is left";
  // Closing uses up the id, so a late write is refused.
  EXPECT_EQ(run("main", {{"cmd", "saveParts"}, {"act", "write"}, {"id", id}, {"data", "YQ=="}}),
            (json{{"error", "The file being saved is no longer open."}}));
}

TEST_F(FileCommands, SaveInPartsCancelledAbortedOrFromAnotherWindowWritesNothing) {
  desktop.chosen.reset();
  EXPECT_EQ(run("main", {{"cmd", "saveParts"}, {"act", "open"}, {"name", "a.zip"}}), (json{{"value", ""}}));
  fs::path target = dir / "a.zip";
  desktop.chosen = target.string();
  auto id = run("main", {{"cmd", "saveParts"}, {"act", "open"}, {"name", "a.zip"}})["value"].get<std::int64_t>();
  // Another window's id gets the same answer as one that does not exist.
  EXPECT_EQ(run("viewer2", {{"cmd", "saveParts"}, {"act", "write"}, {"id", id}, {"data", "YQ=="}}),
            (json{{"error", "The file being saved is no longer open."}}));
  // A part that cannot be decoded is refused but does not end the save: the next write with the
  // same id succeeds.
  EXPECT_EQ(run("main", {{"cmd", "saveParts"}, {"act", "write"}, {"id", id}, {"data", "Y Q=="}}), (json{{"error", "no data"}}));
  EXPECT_EQ(run("main", {{"cmd", "saveParts"}, {"act", "write"}, {"id", id}, {"data", "YQ=="}}), (json{{"value", true}}));
  EXPECT_EQ(run("main", {{"cmd", "saveParts"}, {"act", "abort"}, {"id", id}}), (json{{"value", true}}));
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 0) << "the temporary file is removed";
}

// A part-save its page leaves open goes with the page: closed, reloaded or
// navigated away (page_gone), or the program ending (abort_all).
TEST_F(FileCommands, SavesInPartsLeftOpenAreAbortedWhenTheirPageGoes) {
  // The iterator also lists names that start with a dot, so hidden partial files are counted.
  const auto files = [&] { return std::distance(fs::directory_iterator(dir), fs::directory_iterator()); };
  // Answers only the reply's "value": the id on success, null when the reply is an error without
  // one.
  const auto open = [&](const std::string& label, const std::string& name) {
    desktop.chosen = (dir / name).string();
    return run(label, {{"cmd", "saveParts"}, {"act", "open"}, {"name", name}})["value"];
  };
  const auto write = [&](const std::string& label, const json& id) {
    return run(label, {{"cmd", "saveParts"}, {"act", "write"}, {"id", id}, {"data", "YQ=="}});
  };
  const json gone{{"error", "The file being saved is no longer open."}};
  json mine = open("main", "a.zip"), other = open("viewer2", "b.zip");
  EXPECT_EQ(write("main", mine), (json{{"value", true}}));
  EXPECT_EQ(write("viewer2", other), (json{{"value", true}}));
  EXPECT_EQ(files(), 2) << "two hidden partial files";

  // Aborts by window label, so the save of "viewer2" goes on and can still be written to below.
  part_saves.page_gone("main");
  EXPECT_EQ(files(), 1) << "only the other window's save is left";
  EXPECT_EQ(write("main", mine), gone);
  EXPECT_EQ(write("viewer2", other), (json{{"value", true}}));

  // The page goes while its save dialog is still open: nothing is started.
  desktop.while_dialog_open = [&] { part_saves.page_gone("main"); };
  // The dialog still answers a path, but the page that asked has gone by then. The open must
  // notice this on return, answer the error and create no file, so the count stays at 1 for
  // "b.zip".
  desktop.chosen = (dir / "c.zip").string();
  EXPECT_EQ(run("main", {{"cmd", "saveParts"}, {"act", "open"}, {"name", "c.zip"}}), gone);
  // Left in place, the hook would also drop the open of "d.zip" below.
  desktop.while_dialog_open = nullptr;
  EXPECT_EQ(files(), 1);
  // A new page of the same window saves as before.
  json again = open("main", "d.zip");
  EXPECT_EQ(write("main", again), (json{{"value", true}}));
  // The partial files of "b.zip" and "d.zip".
  EXPECT_EQ(files(), 2);

  // Unlike page_gone this is final: it drops the saves of both windows, and a later open starts
  // nothing even though the dialog has a path to give.
  part_saves.abort_all();
  EXPECT_EQ(files(), 0) << "the program's end leaves no partial file";
  EXPECT_EQ(write("viewer2", other), gone);
  EXPECT_EQ(open("main", "e.zip"), nullptr);
  EXPECT_EQ(files(), 0);
}

}  // namespace
}  // namespace orvel
