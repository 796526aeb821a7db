#include "update/updater.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/spawn_detached.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;
using namespace std::chrono_literals;

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

int run(const std::string& command) { return std::system(command.c_str()); }

std::string quoted(const fs::path& p) { return "'" + p.string() + "'"; }

// Waits up to `limit` for `done`.
template <typename F>
bool eventually(F done, std::chrono::milliseconds limit = 5000ms) {
  for (auto end = std::chrono::steady_clock::now() + limit; std::chrono::steady_clock::now() < end;) {
    if (done()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return done();
}

class FakeHost final : public UpdateHost {
 public:
  std::optional<std::string> exe;
  std::vector<std::string> opened, scripts, argv;
  bool exited = false, threads_work = true, run_threads = true;
  std::vector<std::function<void()>> held;
  std::mutex mutex;
  std::optional<std::string> executable_path() override { return exe; }
  void open_in_browser(const std::string& url) override { opened.push_back(url); }
  void report(const std::string&, const std::string& script) override {
    std::lock_guard lock(mutex);
    scripts.push_back(script);
  }
  std::optional<std::string> spawn_hand_over(const std::vector<std::string>& a) override {
    argv = a;
    return std::nullopt;
  }
  void save_and_exit() override { exited = true; }
  bool start_thread(std::function<void()> work) override {
    if (!threads_work) return false;
    if (run_threads) work();
    else held.push_back(std::move(work));
    return true;
  }
  std::string last_report() {
    std::lock_guard lock(mutex);
    return scripts.empty() ? "" : scripts.back();
  }
};

// A loopback HTTPS server with a certificate and an Ed25519 signing key made
// for this test run, serving `files`.
class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/orvel-updater-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    files_ = dir_ / "files";
    fs::create_directories(files_);
    ASSERT_EQ(run("cd " + quoted(dir_) +
                  " && openssl req -x509 -newkey rsa:2048 -nodes -keyout tls.key -out tls.crt -days 1 -subj /CN=127.0.0.1"
                  " -addext subjectAltName=IP:127.0.0.1 2>/dev/null"
                  " && openssl genpkey -algorithm ed25519 -out sign.pem && openssl genpkey -algorithm ed25519 -out other.pem"
                  " && openssl pkey -in sign.pem -pubout -outform DER -out sign.pub.der"),
              0);
    std::string der = read_file(dir_ / "sign.pub.der");
    ASSERT_GE(der.size(), 32u);
    settings_.public_key = der.substr(der.size() - 32);
    settings_.ca_file = (dir_ / "tls.crt").string();
    settings_.read_timeout_s = 10;
    settings_.temp_folder = (dir_ / "tmp").string();
    fs::create_directories(settings_.temp_folder);

    int out[2];
    ASSERT_EQ(pipe(out), 0);
    server_ = fork();
    if (server_ == 0) {
      dup2(out[1], 1);
      execl("/usr/bin/python3", "python3", ORVEL_TEST_HTTPS_SERVER, files_.c_str(), (dir_ / "tls.crt").c_str(),
            (dir_ / "tls.key").c_str(), nullptr);
      _exit(127);
    }
    close(out[1]);
    std::string line;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    ASSERT_EQ(line.rfind("listening ", 0), 0u) << line;
    settings_.download_base = "https://127.0.0.1:" + line.substr(10) + "/download/";

    // an installed copy, in a folder whose name holds spaces and "$"
    app_ = dir_ / "my apps $HOME dir";
    fs::create_directories(app_);
    write_file(app_ / kInstalledMarker, "");
    host_.exe = (app_ / "OrvelDicomViewer").string();
  }
  void TearDown() override {
    if (server_ > 0) {
      kill(server_, SIGTERM);
      waitpid(server_, nullptr, 0);
    }
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Publishes a file signed with `key` (sign.pem or other.pem).
  void publish(const std::string& name, const std::string& body, const std::string& key = "sign.pem") {
    write_file(files_ / name, body);
    ASSERT_EQ(run("cd " + quoted(dir_) + " && openssl dgst -sha512 -binary " + quoted(files_ / name) +
                  " > digest && openssl pkeyutl -sign -rawin -inkey " + key + " -in digest -out " +
                  quoted(files_ / (name + kSignatureSuffix))),
              0);
  }

  json call(Updater& updater, json message) {
    BridgeResult result = updater.handle(BridgeCall{"main", message});
    if (auto* failure = std::get_if<BridgeFailure>(&result)) return json{{"failure", failure->sentence}};
    return std::get<json>(result);
  }

  fs::path dir_, files_, app_;
  pid_t server_ = -1;
  UpdateSettings settings_;
  FakeHost host_;
};

TEST(UpdateBuildNumber, OnlyGrowsFromOneVersionToTheNext) {
  const std::vector<std::pair<SemVer, long long>> cases{
      {{1, 0, 27, {}, {}}, 1000027}, {{1, 0, 28, {}, {}}, 1000028}, {{1, 1, 0, {}, {}}, 1001000}, {{2, 0, 0, {}, {}}, 2000000}};
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_EQ(update_build_number(cases[i].first), cases[i].second);
    if (i > 0) EXPECT_GT(update_build_number(cases[i].first), update_build_number(cases[i - 1].first));
  }
}

TEST_F(UpdaterTest, CheckReturnsTheManifestOnlyWhenItsSignatureVerifies) {
  Updater updater(host_, settings_, 1000027);
  const std::string manifest = R"({"build":1000028,"release":"1.6","version":"1.0.28","url":"x"})";
  publish(kManifestName, manifest);
  json reply = call(updater, {{"act", "check"}});
  EXPECT_EQ(reply["available"], true);
  EXPECT_EQ(reply["build"], 1000027);
  EXPECT_EQ(reply["mode"], "install");
  EXPECT_EQ(reply["manifest"]["build"], 1000028);

  publish(kManifestName, manifest, "other.pem");  // signed, but not with the program's key
  EXPECT_TRUE(call(updater, {{"act", "check"}})["manifest"].is_null());
  write_file(files_ / kManifestName, R"({"build":99999999})");  // changed after signing
  publish("unused", "x");
  EXPECT_TRUE(call(updater, {{"act", "check"}})["manifest"].is_null());

  fs::remove(app_ / kInstalledMarker);
  EXPECT_EQ(call(updater, {{"act", "check"}})["mode"], "open");
  EXPECT_EQ(call(updater, {{"act", "nonsense"}})["failure"], "unknown");
}

TEST_F(UpdaterTest, InstallRefusesForeignAddressesSecondRequestsAndFailedThreads) {
  Updater updater(host_, settings_, 1000027);
  for (std::string url : {std::string("https://elsewhere.example/download/x.tar.gz"), settings_.download_base,
                          settings_.download_base.substr(0, settings_.download_base.size() - 1)}) {
    EXPECT_EQ(call(updater, {{"act", "install"}, {"url", url}})["error"], kNotOurDownload) << url;
  }
  const std::string url = settings_.download_base + "Orvel.tar.gz";
  host_.threads_work = false;
  EXPECT_EQ(call(updater, {{"act", "install"}, {"url", url}})["error"], kCouldNotStartDownload);
  host_.threads_work = true;
  host_.run_threads = false;
  EXPECT_EQ(call(updater, {{"act", "install"}, {"url", url}})["started"], true);
  EXPECT_EQ(call(updater, {{"act", "install"}, {"url", url}})["error"], kInstallRunning);

  fs::remove(app_ / kInstalledMarker);
  Updater portable(host_, settings_, 1000027);
  EXPECT_EQ(call(portable, {{"act", "install"}, {"url", url}})["ok"], true);
  EXPECT_EQ(host_.opened, std::vector<std::string>{url});
}

TEST_F(UpdaterTest, AVerifiedDownloadIsHandedOverFromAPrivateFolderAndTheProgramExits) {
  std::string archive(300000, 'a');
  publish("Orvel.tar.gz", archive);
  Updater updater(host_, settings_, 1000027);
  updater.download_and_install("main", settings_.download_base + "Orvel.tar.gz");
  EXPECT_EQ(host_.last_report(), "window.orvelUpdateProgress&&orvelUpdateProgress(1)");
  ASSERT_EQ(host_.argv.size(), 6u);
  EXPECT_EQ(host_.argv[0], "/bin/sh");
  fs::path script = host_.argv[1];
  EXPECT_EQ(read_file(script), hand_over_script());
  EXPECT_EQ(script.filename(), kHandOverName);
  struct stat folder{};
  ASSERT_EQ(stat(script.parent_path().c_str(), &folder), 0);
  EXPECT_EQ(folder.st_mode & 0777, 0700u);
  EXPECT_EQ(host_.argv[2], std::to_string(getpid()));
  EXPECT_EQ(read_file(host_.argv[3]), archive);
  EXPECT_EQ(fs::path(host_.argv[3]).parent_path(), script.parent_path());
  EXPECT_EQ(host_.argv[4], app_.string());
  EXPECT_EQ(host_.argv[5], *host_.exe);
  // no path is written into the script
  EXPECT_EQ(hand_over_script().find(app_.string()), std::string::npos);
  EXPECT_TRUE(host_.exited);
}

TEST_F(UpdaterTest, NothingRunsAfterABadSignatureAShortBodyOrARedirectToPlainHttp) {
  const std::string archive(200000, 'b');
  publish("Orvel.tar.gz", archive, "other.pem");
  publish("Good.tar.gz", archive);
  const std::vector<std::pair<std::string, std::string>> cases{
      {"Orvel.tar.gz", std::string("window.orvelUpdateProgress&&orvelUpdateProgress(-1,\"") + kFailedVerification + "\")"},
      {"short/Good.tar.gz", "window.orvelUpdateProgress&&orvelUpdateProgress(-1)"},
      {"to-http/Good.tar.gz", "window.orvelUpdateProgress&&orvelUpdateProgress(-1)"},
      {"Missing.tar.gz", "window.orvelUpdateProgress&&orvelUpdateProgress(-1)"},
  };
  for (const auto& [path, want] : cases) {
    host_.scripts.clear();
    Updater updater(host_, settings_, 1000027);
    updater.download_and_install("main", settings_.download_base + path);
    EXPECT_EQ(host_.last_report(), want) << path;
    EXPECT_TRUE(host_.argv.empty()) << path;
    EXPECT_FALSE(host_.exited) << path;
  }
  // no rejected or partial installer is left behind
  EXPECT_TRUE(fs::is_empty(settings_.temp_folder));
}

TEST_F(UpdaterTest, TheHandOverWaitsForTheOldProcessThenReplacesTheFolderAndStartsTheNewProgram) {
  const fs::path result = dir_ / "started by";
  write_file(app_ / "OrvelDicomViewer", "#!/bin/sh\necho old > '" + result.string() + "'\n");
  fs::create_directories(dir_ / "new");
  write_file(dir_ / "new" / "OrvelDicomViewer", "#!/bin/sh\necho new > '" + result.string() + "'\n");
  write_file(dir_ / "new" / kInstalledMarker, "");
  fs::permissions(app_ / "OrvelDicomViewer", fs::perms::owner_all);
  fs::permissions(dir_ / "new" / "OrvelDicomViewer", fs::perms::owner_all);
  const fs::path archive = dir_ / "up $1 date.tar.gz";
  ASSERT_EQ(run("tar -czf " + quoted(archive) + " -C " + quoted(dir_ / "new") + " ."), 0);
  const fs::path script = dir_ / kHandOverName;
  write_file(script, hand_over_script());

  pid_t old = fork();
  if (old == 0) {
    execl("/bin/sleep", "sleep", "30", nullptr);
    _exit(127);
  }
  ASSERT_FALSE(spawn_detached({"/bin/sh", script.string(), std::to_string(old), archive.string(), app_.string(),
                               (app_ / "OrvelDicomViewer").string()}));
  std::this_thread::sleep_for(600ms);
  EXPECT_FALSE(fs::exists(result)) << "started before the old process ended";
  kill(old, SIGTERM);
  waitpid(old, nullptr, 0);
  ASSERT_TRUE(eventually([&] { return fs::exists(result) && read_file(result) == "new\n"; }));
  EXPECT_TRUE(fs::exists(app_ / kInstalledMarker));
  EXPECT_FALSE(fs::exists(archive));
}

TEST(SpawnDetached, StartsInANewSessionWithOnlyTheStandardDescriptors) {
  char pattern[] = "/tmp/orvel-spawn-test-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  const fs::path pid_file = dir / "pid";
  int leaked = dup(1);  // not close-on-exec: it must not reach the process
  ASSERT_FALSE(spawn_detached({"/bin/sh", "-c", "echo $$ > \"$0.tmp\" && mv \"$0.tmp\" \"$0\" && exec sleep 3",
                               pid_file.string()}));
  close(leaked);
  ASSERT_TRUE(eventually([&] { return fs::exists(pid_file); }));
  const pid_t pid = std::stoi(read_file(pid_file));
  ASSERT_TRUE(eventually([&] { return fs::read_symlink("/proc/" + std::to_string(pid) + "/exe").filename() == "sleep"; }));
  std::vector<std::string> fds;
  for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
    fds.push_back(entry.path().filename().string());
  }
  std::sort(fds.begin(), fds.end());
  EXPECT_EQ(fds, (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_NE(getsid(pid), getsid(0));  // a session of its own
  const std::string stat = read_file("/proc/" + std::to_string(pid) + "/stat");
  EXPECT_NE(std::stoi(stat.substr(stat.rfind(')') + 4)), getpid());  // not a child of ours
  kill(pid, SIGTERM);
  EXPECT_TRUE(spawn_detached({"/no/such/program"}).has_value());
  EXPECT_TRUE(spawn_detached({"relative"}).has_value());
  fs::remove_all(dir);
}

}  // namespace
}  // namespace orvel
