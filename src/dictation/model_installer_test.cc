/*
 * Runs the installer against a real HTTPS server on the loopback address and checks the files,
 * messages and progress it leaves behind. The suite setup builds the archives, makes a certificate
 * and starts the server as a child process, which reports its port through a pipe; all tests share
 * these. Each test works in a folder of its own, so installs do not affect one another. The usual
 * path is to put an old model in place, call install with a server path and an expected digest,
 * then check either the new files or that the old ones survived.
 */
#include "dictation/model_installer.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

// POSIX leaves it to the program to declare this; posix_spawn needs it to pass the environment on.
extern char** environ;

namespace orvel {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

// Derived from the source path at compile time, so the source tree must still be there when the
// tests run.
const fs::path kTestData = fs::path(__FILE__).parent_path() / "testdata";

// Returns what the command prints to standard output. Its exit status is dropped, and the result
// is empty if the command cannot be started.
std::string run(const std::string& command) {
  std::string out;
  if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
    ::pclose(pipe);
  }
  return out;
}

// A missing file reads as an empty string, so a comparison with expected text fails without an
// exception.
std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// The archives, a certificate made for this run, and a loopback HTTPS
// server using it, shared by the whole suite.
class ModelInstallerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The process id keeps test runs that overlap on one machine apart.
    dir = fs::temp_directory_path() / ("orvel-installer-" + std::to_string(::getpid()));
    fs::create_directories(dir / "served");
    const std::string d = dir.string();
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + (kTestData / "make_model_archives.py").string() + "' '" + d +
                           "/served'")
                              .c_str()),
              0);
    ASSERT_EQ(std::system(("openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                           "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
                           d + "/key.pem' -out '" + d + "/cert.pem' 2>/dev/null")
                              .c_str()),
              0);
    // One pipe becomes the server's standard input, whose closing tells it to stop; the other
    // becomes its standard output, which carries the port.
    int to_child[2], from_child[2];
    ASSERT_EQ(::pipe(to_child), 0);
    ASSERT_EQ(::pipe(from_child), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
    // If the child kept a copy of the write end of its own input, that input would not end when
    // the test closes its side, and the wait at teardown would hang.
    posix_spawn_file_actions_addclose(&actions, to_child[1]);
    posix_spawn_file_actions_addclose(&actions, from_child[0]);
    std::vector<std::string> args = {"/usr/bin/python3", (kTestData / "https_server.py").string(), d + "/cert.pem",
                                     d + "/key.pem", d + "/served"};
    // The pointers lead into the strings of `args`, so that vector must not change or go away
    // before the spawn. The list has to end with a null pointer.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ASSERT_EQ(::posix_spawn(&server, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(to_child[0]);
    ::close(from_child[1]);
    to_server = to_child[1];
    // Reading waits until the server has printed its port. The parent has closed its copy of the
    // write end by now, so a server that dies early gives end of file and a failed assertion, not
    // an endless wait.
    char line[32] = {};
    std::FILE* out = ::fdopen(from_child[0], "r");
    ASSERT_NE(std::fgets(line, sizeof line, out), nullptr);
    std::fclose(out);
    port = std::stoi(line);
  }
  static void TearDownTestSuite() {
    // Closing must come before waiting, or both processes would wait for each other. The starting
    // values -1 and 0 make both steps drop out if the setup failed before the server ran.
    if (to_server >= 0) ::close(to_server);  // the server ends when its input closes
    if (server > 0) ::waitpid(server, nullptr, 0);
    fs::remove_all(dir);
  }

  void SetUp() override {
    // Only the paths are set here; the folders are created by install_old_model or by the
    // installer itself.
    app = dir / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    model = app / "MedASR";
  }

  // sha256sum prints the 64 digits first and then the file name, which is cut off.
  static std::string digest(const std::string& file) { return run("sha256sum '" + (dir / "served" / file).string() + "'").substr(0, 64); }

  // The digest is passed apart from the path so that a test can request one archive and expect the
  // digest of another. With `trust` false, the test certificate is not handed over and the
  // connection has to fail. Progress is cleared, so it holds the values of the latest install
  // only.
  json install(const std::string& path, const std::string& expected_digest, bool trust = true) {
    ModelDownloadSettings settings;
    settings.url = "https://127.0.0.1:" + std::to_string(port) + "/" + path;
    settings.sha256 = expected_digest;
    if (trust) settings.ca_file = (dir / "cert.pem").string();
    settings.stall = stall;
    progress.clear();
    return download_speech_model(model.string(), settings, [this](int pct) { progress.push_back(pct); });
  }

  // notes.txt is not part of the new model; it shows whether the folder is replaced as a whole or
  // merely written over.
  void install_old_model() {
    fs::create_directories(model);
    std::ofstream(model / "model.int8.onnx") << "old model";
    std::ofstream(model / "tokens.txt") << "old tokens";
    std::ofstream(model / "notes.txt") << "left by the old version";
  }
  void expect_old_model_untouched() {
    EXPECT_EQ(read_file(model / "model.int8.onnx"), "old model");
    EXPECT_EQ(read_file(model / "tokens.txt"), "old tokens");
    // The work folder has to be gone after a failure too.
    EXPECT_FALSE(fs::exists(app / "MedASR-download"));
  }

  static inline fs::path dir;
  static inline pid_t server = 0;
  static inline int to_server = -1;
  static inline int port = 0;
  fs::path app, model;
  std::vector<int> progress;
  // Applies unless a test shortens it. Each test gets a fresh fixture object, so a change does not
  // carry over.
  std::chrono::milliseconds stall{10000};
};

TEST_F(ModelInstallerTest, InstallsTheThreeFilesInPlaceOfTheOldModel) {
  install_old_model();
  EXPECT_EQ(install("good.tar.bz2", digest("good.tar.bz2")), (json{{"t", "ready"}}));
  EXPECT_EQ(fs::file_size(model / "model.int8.onnx"), 300000u);
  EXPECT_EQ(read_file(model / "tokens.txt"), "<blk> 0\nthe 1\n");
  EXPECT_EQ(read_file(model / "README.md"), "new model\n");
  // Gone because the whole old folder was moved into the work folder and deleted with it.
  EXPECT_FALSE(fs::exists(model / "notes.txt"));
  EXPECT_FALSE(fs::exists(model / "test_wavs"));
  EXPECT_TRUE(model_present(model.string()));
  EXPECT_FALSE(fs::exists(app / "MedASR-download"));
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), 100);
  // Sorted and without equal neighbours together mean that the values strictly rise.
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
  EXPECT_EQ(std::adjacent_find(progress.begin(), progress.end()), progress.end());  // each percentage once
}

// Without a content length no percentage can be worked out, so the callback is not called, yet the
// install succeeds.
TEST_F(ModelInstallerTest, WithoutALengthThereIsNoProgress) {
  EXPECT_EQ(install("nolength/good.tar.bz2", digest("good.tar.bz2")), (json{{"t", "ready"}}));
  EXPECT_TRUE(progress.empty());
  EXPECT_TRUE(model_present(model.string()));
}

// Both archives are checked against the digest of the good one. The transfer itself completes, and
// the install stops at the comparison, before unpacking.
TEST_F(ModelInstallerTest, ADamagedArchiveLeavesTheOldModel) {
  const std::string good = digest("good.tar.bz2");
  for (const char* path : {"altered.tar.bz2", "truncated.tar.bz2"}) {
    install_old_model();
    EXPECT_EQ(install(path, good)["message"], "The downloaded speech model is damaged. Please try again.") << path;
    expect_old_model_untouched();
  }
}

TEST_F(ModelInstallerTest, DownloadFailuresNameTheirCause) {
  install_old_model();
  const std::string good = digest("good.tar.bz2");
  struct Case {
    std::string path;
    bool trust;
    std::string cause;
  };
  // A body that ends early, an HTTP error status and an untrusted certificate. The causes are
  // fragments of curl's own error text, so only a part of each message is compared.
  for (const Case& c : {Case{"cut/good.tar.bz2", true, "transfer closed"}, Case{"absent.tar.bz2", true, "404"},
                        Case{"good.tar.bz2", false, "certificate"}}) {
    const std::string message = install(c.path, good, c.trust)["message"];
    EXPECT_TRUE(message.starts_with("The speech model could not be downloaded: ")) << message;
    EXPECT_NE(message.find(c.cause), std::string::npos) << message;
    expect_old_model_untouched();
  }
}

TEST_F(ModelInstallerTest, AStalledServerFailsAfterTheStallTimeAndTheNextDownloadWorks) {
  install_old_model();
  stall = std::chrono::milliseconds(1500);
  const std::string good = digest("good.tar.bz2");
  const auto started = std::chrono::steady_clock::now();
  // The message says 2 seconds because 1500 ms is rounded to the nearest second. The check runs
  // about once a second, so the transfer ends somewhat after the limit; the 10 seconds below leave
  // room for that.
  EXPECT_EQ(install("stall/good.tar.bz2", good)["message"],
            "The speech model download stopped: nothing arrived for 2 seconds. Please try again.");
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(10));
  expect_old_model_untouched();
  EXPECT_EQ(stalled_error(std::chrono::seconds(60)),
            "The speech model download stopped: nothing arrived for 60 seconds. Please try again.");
  // The same server and model folder are used again, which shows that the aborted run left nothing
  // in the way.
  EXPECT_EQ(install("good.tar.bz2", good), (json{{"t", "ready"}}));
  EXPECT_EQ(read_file(model / "README.md"), "new model\n");
}

TEST_F(ModelInstallerTest, OnlyRegularFilesWithTheExpectedNamesAreTaken) {
  install_old_model();
  for (const char* path : {"links.tar.bz2", "no-readme.tar.bz2"}) {
    // Each archive is given its own digest, so it passes that check and reaches unpacking. The
    // sentence without a cause means the archive was read to its end but a required file was not
    // found.
    EXPECT_EQ(install(path, digest(path))["message"], "The speech model could not be unpacked.") << path;
    expect_old_model_untouched();
  }
  // Both places lie above the work folder, where an entry whose path climbs with ".." could land.
  EXPECT_FALSE(fs::exists(app / "escaped.txt"));
  EXPECT_FALSE(fs::exists(dir / "escaped.txt"));
}

TEST_F(ModelInstallerTest, AFolderWithoutParentIsRefused) {
  // The parent of "/" is "/" itself, so the call returns before it creates a folder or uses the
  // empty settings.
  EXPECT_EQ(download_speech_model("/", ModelDownloadSettings{}, [](int) {})["message"],
            "No folder for the speech model.");
}

}  // namespace
}  // namespace orvel
