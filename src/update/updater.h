#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "main/app_identity.h"
#include "native/bridge.h"

namespace orvel {

// Updates: the `update` bridge command checks the published manifest and
// installs a newer release. Everything downloaded is checked against the
// Ed25519 public key built into the program before it is used, and an update
// only ever moves forward:
// - the manifest (latest-dicom-linux.json, signed in ".sig" beside it) names
//   the release's `build` number, the installer's address `url` and its
//   SHA-256 `sha256` (64 lower-case hexadecimal digits);
// - the installer is taken only when the freshly fetched, verified manifest
//   names a build newer than this one, the page asked for the manifest's own
//   address, the downloaded file has the manifest's digest, and its own
//   signature (".release.sig" beside it) covers `installer_statement` of that build
//   and digest. Anything else is deleted unrun, with a sentence on the card.
// Downloads use https only, also across redirects.
//
// The installer is a self-contained archive (a .tar.gz of the program's
// folder): it installs into the user's own folder without root, so the
// hand-over runs unattended. A .deb would need root and a password prompt.

inline constexpr const char* kNotOurDownload = "That isn't an Orvel DICOM Viewer download.";
inline constexpr const char* kInstallRunning = "An update is already being installed.";
inline constexpr const char* kFailedVerification =
    "The downloaded update failed verification and was deleted; nothing was installed.";
inline constexpr const char* kNotPublished =
    "The downloaded update is not the one published for this release and was deleted; nothing was installed.";
inline constexpr const char* kNotNewer = "The published update is not newer than this version; nothing was installed.";
inline constexpr const char* kNoDigest =
    "The published update does not name its installer's digest, so it cannot be checked; nothing was installed.";
inline constexpr const char* kNotPublishedAddress =
    "The update's address is not the published one; nothing was downloaded.";
// A check that could not be made says why: this text, then the reason.
inline constexpr const char* kCouldNotCheck = "Could not check for updates: ";
inline constexpr const char* kUnreachable = "the update server could not be reached";
inline constexpr const char* kNotVerified = "the update information failed its signature check.";
inline constexpr const char* kNotReadable = "the update information could not be read.";
inline constexpr const char* kUpdatesOff = "updates are off in this build.";
inline constexpr const char* kCouldNotStartInstaller = "The installer could not be started: ";
inline constexpr const char* kCouldNotStartDownload = "The update download could not start.";
inline constexpr const char* kManifestName = "latest-dicom-linux.json";
// A file of this name beside the executable marks a copy installed from the
// update archive, which may replace itself.
inline constexpr const char* kInstalledMarker = "orvel-installed-copy";
inline constexpr const char* kInstallerName = "Orvel-DICOM-Viewer-update.tar.gz";
inline constexpr const char* kHandOverName = "orvel-dicom-update.sh";
inline constexpr const char* kSignatureSuffix = ".sig";
// Beside the archive: the signature of its `installer_statement`. (Its ".sig"
// stays as before, the signature of its SHA-512 alone, for copies older than
// this check, so that they can still update to a release that has it.)
inline constexpr const char* kReleaseSignatureSuffix = ".release.sig";

struct UpdateSettings {
  std::string download_base;  // https address ending in "/download/"
  std::string public_key;     // the Ed25519 public key: 32 raw bytes
  std::string ca_file;        // extra trust anchors (tests); empty: the system's
  std::string temp_folder;    // where private download folders go; empty: the system's
  long read_timeout_s = 300;
};

// What updating needs from the desktop.
class UpdateHost {
 public:
  virtual ~UpdateHost() = default;
  virtual std::optional<std::string> executable_path() = 0;
  virtual void open_in_browser(const std::string& url) = 0;
  // Evaluates a script in the window with that label (nothing when it has closed).
  virtual void report(const std::string& label, const std::string& script) = 0;
  // Starts the hand-over script as a detached process; the error text on failure.
  virtual std::optional<std::string> spawn_hand_over(const std::vector<std::string>& argv) = 0;
  // Saves open editors, closes every window and ends the program.
  virtual void save_and_exit() = 0;
  // Runs work on a thread of its own; false when no thread could be started.
  virtual bool start_thread(std::function<void()> work) = 0;
};

// The build number compared with the manifest's: it only grows from one
// version to the next (1.0.27 is 1000027, 1.1.0 is 1001000).
long long update_build_number(const SemVer& version);

// True when an installed copy's marker lies beside the executable.
bool is_installed(const std::optional<std::string>& executable_path);

// True when `signature` (64 bytes) is a valid Ed25519 signature of `data` by `public_key` (32 bytes).
bool ed25519_valid(const std::string& data, const std::string& signature, const std::string& public_key);

// The text an installer's signature covers: its build number and digest, so
// that a signed archive of one release cannot stand in for another.
std::string installer_statement(long long build, const std::string& sha256_hex);

// The hand-over script's text. It takes every path as an argument:
// $1 the old process id, $2 the archive, $3 the folder to replace,
// $4 the program to start once the old process has ended, $5 the private
// download folder, removed whatever the outcome.
const std::string& hand_over_script();

// The outcome of fetching the manifest: the verified manifest, or why there is none.
struct ManifestCheck {
  nlohmann::json manifest;  // null unless verified
  std::string problem;      // the reason, when the check could not be made
  bool off = false;         // this build has no key: updates are off
};

class Updater {
 public:
  Updater(UpdateHost& host, UpdateSettings settings, long long build);
  BridgeResult handle(const BridgeCall& call);
  // The body of the install thread: downloads, checks and hands over, or
  // reports a failure to the window and returns.
  void download_and_install(const std::string& label, const std::string& url);
  // Ends a download in progress and removes its private folder (the program
  // is ending); an installer already handed over is left to its script.
  void stop();

 private:
  ManifestCheck check();
  UpdateHost& host_;
  UpdateSettings settings_;
  long long build_;
  std::atomic<bool> installing_{false};
  std::atomic<bool> stopping_{false};
  std::mutex folder_mutex_;
  std::string folder_;  // the running download's private folder, "" when none
};

void add_update_command(BridgeDispatcher& dispatcher, std::shared_ptr<Updater> updater);

}  // namespace orvel
