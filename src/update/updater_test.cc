#include "update/updater.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "platform/spawn_detached.h"
#include "update/download_address.h"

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

  // A release signed by the project's signing tool: its manifest names
  // `build`, the base followed by `path`, and the archive's digest.
  fs::path sign_release(const std::string& name, long long build, const std::string& path, const std::string& archive,
                        const std::string& key = "sign.pem") {
    const fs::path out = dir_ / "releases" / name;
    fs::create_directories(out);
    write_file(out / kManifestName, json{{"build", build},
                                         {"release", "release " + std::to_string(build)},
                                         {"version", "1.0." + std::to_string(build % 1000)},
                                         {"url", settings_.download_base + path},
                                         {"releases", json::array()}}
                                         .dump());
    write_file(out / "archive", archive);
    EXPECT_EQ(run("node " + quoted(ORVEL_TEST_SIGN_UPDATE) + " " + quoted(dir_ / key) + " " +
                  quoted(out / kManifestName) + " " + quoted(out / "archive")),
              0);
    return out;
  }
  void serve_manifest(const fs::path& release) {
    for (std::string name : {std::string(kManifestName), std::string(kManifestName) + kSignatureSuffix}) {
      fs::copy_file(release / name, files_ / name, fs::copy_options::overwrite_existing);
    }
  }
  void serve_archive(const fs::path& release, const std::string& as) {
    fs::copy_file(release / "archive", files_ / as, fs::copy_options::overwrite_existing);
    for (const char* suffix : {kSignatureSuffix, kReleaseSignatureSuffix}) {
      fs::copy_file(release / (std::string("archive") + suffix), files_ / (as + suffix),
                    fs::copy_options::overwrite_existing);
    }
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

TEST(DownloadAddress, IsComparedAsTheServerWillReadIt) {
  const std::string base = "https://updates.example:8443/download/";
  const std::vector<std::pair<std::string, std::string>> cases{
      {"https://updates.example:8443/download/x.tar.gz", "https://updates.example:8443/download/x.tar.gz"},
      {"HTTPS://Updates.Example:8443/download/./x.tar.gz", "https://updates.example:8443/download/x.tar.gz"},
      {"https://updates.example:8443/download/a/../x.tar.gz", "https://updates.example:8443/download/x.tar.gz"},
      {"https://updates.example:8443/download/../evil/x.tar.gz", ""},
      {"https://updates.example:8443/download/a/../../evil/x.tar.gz", ""},
      {"https://updates.example:8443/download/%2e%2e/evil/x.tar.gz", ""},
      {"https://updates.example:8443/download/..%2fevil/x.tar.gz", ""},
      {"https://updates.example:8443/download/..\\evil/x.tar.gz", ""},
      {"https://updates.example:8443/downloads/x.tar.gz", ""},
      {"https://updates.example:8443/download/", ""},
      {"https://updates.example:8443/download", ""},
      {"https://updates.example/download/x.tar.gz", ""},
      {"http://updates.example:8443/download/x.tar.gz", ""},
      {"https://updates.example:8443@evil.example/download/x.tar.gz", ""},
      {"https://user@updates.example:8443/download/x.tar.gz", ""},
      {"https://evil.example/download/x.tar.gz", ""},
      {"https://updates.example:8443/download/x.tar.gz\n", ""},
      {"", ""},
  };
  for (const auto& [url, resolved] : cases) {
    auto address = address_below(base, url);
    EXPECT_EQ(address ? address->url : "", resolved) << url;
  }
  // the default port is the port written out
  EXPECT_EQ(address_below("https://u.example/download/", "https://u.example:443/download/x")->url,
            "https://u.example:443/download/x");
}

TEST_F(UpdaterTest, ACheckReturnsTheVerifiedManifestOrSaysWhyItCouldNotBeMade) {
  const std::string manifest = R"({"build":1000028,"release":"1.6","version":"1.0.28","url":"x"})";
  struct Case {
    std::string name;
    std::function<void(UpdateSettings&)> setup;
    std::string error;  // "" when the manifest comes back
  };
  const std::vector<Case> cases{
      {"signed with the program's key", [&](UpdateSettings&) { publish(kManifestName, manifest); }, ""},
      {"signed with another key", [&](UpdateSettings&) { publish(kManifestName, manifest, "other.pem"); },
       kNotVerified},
      {"changed after signing",
       [&](UpdateSettings&) {
         publish(kManifestName, manifest);
         write_file(files_ / kManifestName, R"({"build":99999999})");
       },
       kNotVerified},
      {"signed but not JSON", [&](UpdateSettings&) { publish(kManifestName, "{oops"); }, kNotReadable},
      {"not published", [&](UpdateSettings&) { fs::remove(files_ / kManifestName); },
       "the update server answered with status 404."},
      {"offline",
       [&](UpdateSettings& s) { s.download_base = "https://127.0.0.1:9/download/"; },
       std::string(kUnreachable) + " ("},
  };
  for (const Case& c : cases) {
    UpdateSettings settings = settings_;
    c.setup(settings);
    Updater updater(host_, settings, 1000027);
    json reply = call(updater, {{"act", "check"}});
    EXPECT_EQ(reply["available"], true) << c.name;
    EXPECT_EQ(reply["build"], 1000027) << c.name;
    EXPECT_EQ(reply["mode"], "install") << c.name;
    EXPECT_FALSE(reply.contains("off")) << c.name;
    if (c.error.empty()) {
      EXPECT_EQ(reply["manifest"]["build"], 1000028) << c.name;
      EXPECT_FALSE(reply.contains("error")) << c.name;
    } else {
      EXPECT_TRUE(reply["manifest"].is_null()) << c.name;
      EXPECT_TRUE(reply.value("error", "").starts_with(c.error)) << c.name << ": " << reply.dump();
    }
  }

  // A build without a key asks for nothing and says that updates are off.
  UpdateSettings keyless = settings_;
  keyless.public_key.clear();
  Updater off(host_, keyless, 1000027);
  json reply = call(off, {{"act", "check"}});
  EXPECT_EQ(reply["off"], true);
  EXPECT_TRUE(reply["manifest"].is_null());
  off.download_and_install("main", settings_.download_base + "Orvel.tar.gz");
  EXPECT_EQ(host_.last_report(), std::string("window.orvelUpdateProgress&&orvelUpdateProgress(-1,\"") + kCouldNotCheck +
                                     kUpdatesOff + "\")");

  fs::remove(app_ / kInstalledMarker);
  Updater portable(host_, settings_, 1000027);
  EXPECT_EQ(call(portable, {{"act", "check"}})["mode"], "open");
  EXPECT_EQ(call(portable, {{"act", "nonsense"}})["failure"], "unknown");
}

TEST_F(UpdaterTest, InstallRefusesForeignAddressesSecondRequestsAndFailedThreads) {
  Updater updater(host_, settings_, 1000027);
  for (std::string url : {std::string("https://elsewhere.example/download/x.tar.gz"), settings_.download_base,
                          settings_.download_base.substr(0, settings_.download_base.size() - 1),
                          settings_.download_base + "../evil/x.tar.gz"}) {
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
  EXPECT_EQ(call(portable, {{"act", "install"}, {"url", settings_.download_base + "a/../x.tar.gz"}})["ok"], true);
  EXPECT_EQ(host_.opened, (std::vector<std::string>{url, settings_.download_base + "x.tar.gz"}));
}

TEST_F(UpdaterTest, AVerifiedDownloadIsHandedOverFromAPrivateFolderAndTheProgramExits) {
  std::string archive(300000, 'a');
  const fs::path release = sign_release("new", 1000028, "Orvel.tar.gz", archive);
  serve_manifest(release);
  serve_archive(release, "Orvel.tar.gz");
  // copies older than the release statement still verify the archive's own signature
  ASSERT_EQ(run("openssl dgst -sha512 -binary " + quoted(release / "archive") + " > " + quoted(dir_ / "digest")), 0);
  EXPECT_TRUE(ed25519_valid(read_file(dir_ / "digest"), read_file(release / "archive.sig"), settings_.public_key));
  Updater updater(host_, settings_, 1000027);
  updater.download_and_install("main", settings_.download_base + "Orvel.tar.gz");
  EXPECT_EQ(host_.last_report(), "window.orvelUpdateProgress&&orvelUpdateProgress(1)");
  ASSERT_EQ(host_.argv.size(), 7u);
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
  EXPECT_EQ(host_.argv[6], script.parent_path().string());  // the script removes its folder
  // no path is written into the script
  EXPECT_EQ(hand_over_script().find(app_.string()), std::string::npos);
  EXPECT_TRUE(host_.exited);
}

// Only the installer the signed manifest names, of a build newer than this
// one, is ever run; every other download is deleted unrun, with a sentence.
TEST_F(UpdaterTest, OnlyTheNewerInstallerTheManifestNamesIsRun) {
  const std::string NEW(200000, 'n'), OLD(180000, 'o'), OTHER(190000, 'x');
  const std::string failed = "window.orvelUpdateProgress&&orvelUpdateProgress(-1";
  auto with = [&](const char* sentence) { return failed + ",\"" + sentence + "\")"; };
  struct Case {
    std::string name;
    std::function<void()> publish;
    std::string path;  // the address the page asks for, below the base
    std::string want;  // the last report
  };
  const std::vector<Case> cases{
      {"an older signed installer at the manifest's address",
       [&] {
         serve_manifest(sign_release("new", 1000028, "Orvel.tar.gz", NEW));
         serve_archive(sign_release("old", 1000020, "Orvel.tar.gz", OLD), "Orvel.tar.gz");
       },
       "Orvel.tar.gz", with(kNotPublished)},
      {"an installer whose digest differs from the manifest's",
       [&] {
         serve_manifest(sign_release("new", 1000028, "Orvel.tar.gz", NEW));
         serve_archive(sign_release("other", 1000028, "Orvel.tar.gz", OTHER), "Orvel.tar.gz");
       },
       "Orvel.tar.gz", with(kNotPublished)},
      {"a manifest naming an older installer, whose own signature is for its own build",
       [&] {
         serve_manifest(sign_release("mixed", 1000028, "Orvel.tar.gz", OLD));
         serve_archive(sign_release("old", 1000020, "Orvel.tar.gz", OLD), "Orvel.tar.gz");
       },
       "Orvel.tar.gz", with(kFailedVerification)},
      {"an older signed manifest served again",
       [&] {
         const fs::path old = sign_release("old", 1000020, "Orvel.tar.gz", OLD);
         serve_manifest(old);
         serve_archive(old, "Orvel.tar.gz");
       },
       "Orvel.tar.gz", with(kNotNewer)},
      {"an installer signed with another key",
       [&] {
         serve_manifest(sign_release("new", 1000028, "Orvel.tar.gz", NEW));
         serve_archive(sign_release("foreign", 1000028, "Orvel.tar.gz", NEW, "other.pem"), "Orvel.tar.gz");
       },
       "Orvel.tar.gz", with(kFailedVerification)},
      {"another address than the manifest's",
       [&] {
         const fs::path release = sign_release("new", 1000028, "Orvel.tar.gz", NEW);
         serve_manifest(release);
         serve_archive(release, "Other.tar.gz");
       },
       "Other.tar.gz", with(kNotPublishedAddress)},
      {"a manifest that does not verify",
       [&] {
         const fs::path release = sign_release("new", 1000028, "Orvel.tar.gz", NEW, "other.pem");
         serve_manifest(release);
         serve_archive(release, "Orvel.tar.gz");
       },
       "Orvel.tar.gz", failed + ",\"" + kCouldNotCheck + kNotVerified + "\")"},
      {"a manifest of the older form, without the installer's digest",
       [&] {
         const fs::path release = sign_release("new", 1000028, "Orvel.tar.gz", NEW);
         json manifest = json::parse(read_file(release / kManifestName));
         manifest.erase("sha256");
         publish(kManifestName, manifest.dump());
         serve_archive(release, "Orvel.tar.gz");
       },
       "Orvel.tar.gz", with(kNoDigest)},
      {"a short body",
       [&] {
         const fs::path release = sign_release("short", 1000028, "short/Orvel.tar.gz", NEW);
         serve_manifest(release);
         serve_archive(release, "Orvel.tar.gz");
       },
       "short/Orvel.tar.gz", failed + ")"},
      {"a redirect to plain http",
       [&] {
         const fs::path release = sign_release("to-http", 1000028, "to-http/Orvel.tar.gz", NEW);
         serve_manifest(release);
         serve_archive(release, "Orvel.tar.gz");
       },
       "to-http/Orvel.tar.gz", failed + ")"},
      {"a missing installer", [&] { serve_manifest(sign_release("missing", 1000028, "Missing.tar.gz", NEW)); },
       "Missing.tar.gz", failed + ")"},
  };
  for (const Case& c : cases) {
    fs::remove_all(files_);
    fs::remove_all(dir_ / "releases");
    fs::create_directories(files_);
    c.publish();
    host_.scripts.clear();
    Updater updater(host_, settings_, 1000027);
    updater.download_and_install("main", settings_.download_base + c.path);
    EXPECT_EQ(host_.last_report(), c.want) << c.name;
    EXPECT_TRUE(host_.argv.empty()) << c.name;
    EXPECT_FALSE(host_.exited) << c.name;
    // no rejected or partial installer is left behind
    EXPECT_TRUE(fs::is_empty(settings_.temp_folder)) << c.name;
  }
}

TEST_F(UpdaterTest, AStoppedDownloadRemovesItsPrivateFolder) {
  const fs::path release = sign_release("slow", 1000028, "slow/Orvel.tar.gz", std::string(400000, 's'));
  serve_manifest(release);
  serve_archive(release, "Orvel.tar.gz");
  Updater updater(host_, settings_, 1000027);
  std::thread download([&] { updater.download_and_install("main", settings_.download_base + "slow/Orvel.tar.gz"); });
  // half the file has arrived; the rest is not coming
  ASSERT_TRUE(eventually([&] {
    for (const auto& folder : fs::directory_iterator(settings_.temp_folder)) {
      std::error_code ignored;
      if (fs::file_size(folder.path() / kInstallerName, ignored) >= 100000 && !ignored) return true;
    }
    return false;
  }));
  const auto stopped = std::chrono::steady_clock::now();
  updater.stop();
  download.join();
  EXPECT_LT(std::chrono::steady_clock::now() - stopped, 5s);
  EXPECT_TRUE(fs::is_empty(settings_.temp_folder));
  EXPECT_EQ(host_.last_report(), "window.orvelUpdateProgress&&orvelUpdateProgress(-1)");
  EXPECT_TRUE(host_.argv.empty());
  EXPECT_FALSE(host_.exited);
}

TEST_F(UpdaterTest, TheHandOverWaitsForTheOldProcessThenReplacesTheFolderAndStartsTheNewProgram) {
  const fs::path result = dir_ / "started by";
  write_file(app_ / "OrvelDicomViewer", "#!/bin/sh\necho old > '" + result.string() + "'\n");
  fs::create_directories(dir_ / "new");
  write_file(dir_ / "new" / "OrvelDicomViewer", "#!/bin/sh\necho new > '" + result.string() + "'\n");
  write_file(dir_ / "new" / kInstalledMarker, "");
  fs::permissions(app_ / "OrvelDicomViewer", fs::perms::owner_all);
  fs::permissions(dir_ / "new" / "OrvelDicomViewer", fs::perms::owner_all);
  const fs::path work = dir_ / "download $2";
  fs::create_directories(work);
  const fs::path archive = work / "up $1 date.tar.gz";
  ASSERT_EQ(run("tar -czf " + quoted(archive) + " -C " + quoted(dir_ / "new") + " ."), 0);
  const fs::path script = work / kHandOverName;
  write_file(script, hand_over_script());

  pid_t old = fork();
  if (old == 0) {
    execl("/bin/sleep", "sleep", "30", nullptr);
    _exit(127);
  }
  ASSERT_FALSE(spawn_detached({"/bin/sh", script.string(), std::to_string(old), archive.string(), app_.string(),
                               (app_ / "OrvelDicomViewer").string(), work.string()}));
  std::this_thread::sleep_for(600ms);
  EXPECT_FALSE(fs::exists(result)) << "started before the old process ended";
  kill(old, SIGTERM);
  waitpid(old, nullptr, 0);
  ASSERT_TRUE(eventually([&] { return fs::exists(result) && read_file(result) == "new\n"; }));
  EXPECT_TRUE(fs::exists(app_ / kInstalledMarker));
  EXPECT_FALSE(fs::exists(archive));
  EXPECT_FALSE(fs::exists(work));  // the download folder goes with it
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
  // The kernel names the new program a moment before it closes the old one's
  // close-on-exec descriptors, so the list is read until it settles; a
  // descriptor that leaked stays open in sleep for good.
  std::vector<std::string> fds;
  const auto open_fds = [&] {
    fds.clear();
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
      fds.push_back(entry.path().filename().string());
    }
    std::sort(fds.begin(), fds.end());
    return fds == std::vector<std::string>{"0", "1", "2"};
  };
  EXPECT_TRUE(eventually(open_fds, 1000ms)) << ::testing::PrintToString(fds);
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
