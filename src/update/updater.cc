/*
 * Fetches a signed manifest, downloads the installer it names, checks that file and passes it to a
 * shell script that swaps the program folder after this process ends. The page enters through
 * handle(): "check" answers at once with the manifest, while "install" starts a thread that runs
 * download_and_install(), which fetches the manifest again instead of relying on the earlier
 * answer. Progress and failures travel back as small scripts run in the calling window. The
 * install thread and stop() share folder_ under folder_mutex_ and the atomic stopping_, and
 * installing_ admits one install at a time.
 */
#include "update/updater.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <variant>

#include <nlohmann/json.hpp>

#include "native/http_agent.h"
#include "update/download_address.h"

namespace orvel {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Used both for reading a file into a digest and as the receive buffer size asked of curl.
constexpr std::size_t kPieceBytes = 65536;
constexpr std::size_t kManifestMaxBytes = 1 << 20;
constexpr std::size_t kSignatureBytes = 64;
constexpr std::size_t kPublicKeyBytes = 32;
constexpr auto kProgressEvery = std::chrono::milliseconds(150);
constexpr auto kExitDelay = std::chrono::milliseconds(900);
// The start of a script that does nothing in a page without this function; the callers add the
// argument and the closing parenthesis. The argument is a fraction up to 0.99 while downloading, 1
// once the installer has passed its checks, and -1 for a failure.
constexpr const char* kProgressCall = "window.orvelUpdateProgress&&orvelUpdateProgress(";

struct EvpKeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct EvpMdCtxDeleter {
  void operator()(EVP_MD_CTX* ctx) const { EVP_MD_CTX_free(ctx); }
};

// An https-only client: a redirect to plain http (or anything else) fails.
CurlEasy https_client(const UpdateSettings& settings, const std::string& url) {
  HttpLimits limits;
  limits.read_timeout_s = settings.read_timeout_s;
  CurlEasy handle = make_http_client(limits);
  CURL* h = handle.get();
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  if (!settings.ca_file.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, settings.ca_file.c_str());
  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  // Makes a status of 400 or above fail the transfer. Without it the body of an error page would
  // be taken for the file that was asked for.
  curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
  return handle;
}

// Collects a response body in memory and gives up once it would exceed the limit.
struct Capped {
  std::string body;
  std::size_t limit;
  static size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto* self = static_cast<Capped*>(user);
    size_t n = size * count;
    // A body of exactly the limit is accepted: with a limit of 64, a 64-byte signature passes and
    // a 65th byte ends the transfer. Returning a count other than n makes curl report
    // CURLE_WRITE_ERROR.
    if (self->body.size() + n > self->limit) return 0;  // too big: the transfer fails
    self->body.append(data, n);
    return n;
  }
};

// A small file (the manifest, a signature), or why there is none: the reason
// as the end of the sentence "Could not check for updates: ...".
std::variant<std::string, std::string> fetch_small(const UpdateSettings& settings, const std::string& url,
                                                   std::size_t limit) {
  CurlEasy handle = https_client(settings, url);
  CURL* h = handle.get();
  // curl keeps only a pointer to this list, so it has to live until the transfer is over.
  CurlSlist headers(curl_slist_append(nullptr, "Cache-Control: no-store"));
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers.get());
  Capped capped{{}, limit};
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Capped::on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &capped);
  char error[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  const CURLcode code = curl_easy_perform(h);
  // Both alternatives are strings, so only the index tells them apart: 0 holds the body, 1 holds
  // the reason. Callers must test index() before they use std::get.
  if (code == CURLE_OK) return std::variant<std::string, std::string>(std::in_place_index<0>, std::move(capped.body));
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // A write error here comes from the cap in Capped::on_body, so an oversized answer is reported
  // as unreadable and not as an unreachable server.
  std::string reason = code == CURLE_HTTP_RETURNED_ERROR
                           ? "the update server answered with status " + std::to_string(status) + "."
                       : code == CURLE_WRITE_ERROR ? std::string(kNotReadable)
                                                   : std::string(kUnreachable) + " (" +
                                                         (*error ? std::string(error) : curl_easy_strerror(code)) + ").";
  return std::variant<std::string, std::string>(std::in_place_index<1>, std::move(reason));
}

// A digest of a file, read in pieces; none when it cannot be read.
std::optional<std::string> digest_of_file(const fs::path& path, const EVP_MD* kind) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::unique_ptr<EVP_MD_CTX, EvpMdCtxDeleter> ctx(EVP_MD_CTX_new());
  if (!ctx || EVP_DigestInit_ex(ctx.get(), kind, nullptr) != 1) return std::nullopt;
  std::vector<char> piece(kPieceBytes);
  // The last read usually comes up short and sets the fail state, yet gcount() still gives its
  // bytes, so they are hashed before the loop ends. A file of 70000 bytes is taken as 65536 and
  // then 4464.
  while (in) {
    in.read(piece.data(), static_cast<std::streamsize>(piece.size()));
    if (in.gcount() > 0 && EVP_DigestUpdate(ctx.get(), piece.data(), static_cast<size_t>(in.gcount())) != 1) {
      return std::nullopt;
    }
  }
  // Reaching the end of the file also stops the loop; only bad() marks a real read error, after
  // which the digest would cover just part of the file.
  if (in.bad()) return std::nullopt;
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  if (EVP_DigestFinal_ex(ctx.get(), digest, &length) != 1) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(digest), length);
}

// Returns the raw digest bytes, not hexadecimal text. The signatures are made over this digest and
// not over the text itself, so callers hash first and then call ed25519_valid().
std::string sha512_of(const std::string& data) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha512(), nullptr);
  return std::string(reinterpret_cast<const char*>(digest), length);
}

std::string hex_of(const std::string& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : bytes) {
    // The high half of the byte comes first: 0xa7 gives "a" (10) and then "7".
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
  return out;
}

bool is_sha256_hex(const json& value) {
  if (!value.is_string()) return false;
  const std::string& text = value.get_ref<const std::string&>();
  // Upper-case digits are refused because the digest is later compared as text with the lower-case
  // output of hex_of().
  return text.size() == 64 &&
         std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

std::string progress_script(double fraction) {
  char number[32];
  std::snprintf(number, sizeof number, "%.4f", fraction);
  return std::string(kProgressCall) + number + ")";
}

std::string failed_script(const std::string& message = {}) {
  if (message.empty()) return std::string(kProgressCall) + "-1)";
  // dump() writes the message as a quoted and escaped JSON string, so quotes or line breaks in it
  // stay inside the script's argument.
  return std::string(kProgressCall) + "-1," + json(message).dump() + ")";
}

// Streams the body into the file, reporting progress at most every 150 ms
// when the length is announced. False on any failure, a short body included.
bool download_to_file(const UpdateSettings& settings, const std::string& url, const fs::path& path,
                      const std::function<void(double)>& progress, const std::atomic<bool>& stopping) {
  // State handed to curl's write callback for one download. The file, the handle and the two
  // pointers are borrowed and must outlive the transfer.
  struct Sink {
    std::FILE* file = nullptr;
    CURL* handle = nullptr;
    // -1 means the length has not been asked for yet, 0 that the server announced none, and a
    // positive value is the announced length.
    curl_off_t total = -1;
    curl_off_t written = 0;
    Clock::time_point last = Clock::now();
    const std::function<void(double)>* progress = nullptr;
    const std::atomic<bool>* stopping = nullptr;
    static size_t on_body(char* data, size_t size, size_t count, void* user) {
      auto* self = static_cast<Sink*>(user);
      size_t n = size * count;
      if (self->stopping->load()) return 0;
      if (std::fwrite(data, 1, n, self->file) != n) return 0;
      self->written += static_cast<curl_off_t>(n);
      // Asked on the first piece of the body, when the response headers have already been read. An
      // unknown length is stored as 0, so the question is not repeated and no progress is
      // reported.
      if (self->total < 0) {
        curl_off_t length = -1;
        curl_easy_getinfo(self->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        self->total = length > 0 ? length : 0;
      }
      if (self->total > 0 && Clock::now() - self->last > kProgressEvery) {
        // Held at 0.99 because 1 is reserved for an installer that has passed its checks: 995 of
        // 1000 bytes is reported as 0.99.
        double fraction = static_cast<double>(self->written) / static_cast<double>(self->total);
        (*self->progress)(fraction >= 0.99 ? 0.99 : fraction);
        self->last = Clock::now();
      }
      return n;
    }
  };
  // O_NOFOLLOW makes the open fail if the last part of the path is a symbolic link, and mode 0600
  // keeps the file to this user.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  // The stream owns the descriptor only if fdopen succeeds, so the failure branch has to close it
  // by hand.
  std::FILE* file = fdopen(fd, "wb");
  if (!file) {
    close(fd);
    return false;
  }
  CurlEasy handle = https_client(settings, url);
  CURL* h = handle.get();
  Sink sink;
  sink.file = file;
  sink.handle = h;
  sink.progress = &progress;
  sink.stopping = &stopping;
  // A stop while no bytes arrive ends the transfer too.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  // A non-zero return aborts the transfer. The leading plus turns the lambda into a plain function
  // pointer, which the variadic curl_easy_setopt needs.
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, +[](void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) -> int {
    return static_cast<const std::atomic<bool>*>(user)->load() ? 1 : 0;
  });
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &stopping);
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, static_cast<long>(kPieceBytes));
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Sink::on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);
  CURLcode result = curl_easy_perform(h);
  // fclose writes out what is still buffered, so a full disk may show up only here. The result
  // therefore counts as part of the download.
  bool closed = std::fclose(file) == 0;
  if (result != CURLE_OK || !closed) return false;
  // With 1000 bytes announced and 900 written this is false. Without an announced length there is
  // nothing to compare, and the digest check in download_and_install() has to notice a shortened
  // file.
  return !(sink.total > 0 && sink.written < sink.total);
}

// A fresh folder only this user can enter, for the installer and the script.
std::optional<fs::path> private_folder(const std::string& temp_folder) {
  std::error_code error;
  fs::path base = temp_folder.empty() ? fs::temp_directory_path(error) : fs::path(temp_folder);
  if (error) base = "/tmp";
  // mkdtemp replaces the six X characters in place and creates the folder with mode 0700, so the
  // pattern holds the real path afterwards.
  std::string pattern = (base / "orvel-update-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return std::nullopt;
  return fs::path(pattern);
}

std::optional<std::string> write_private_file(const fs::path& path, const std::string& text, mode_t mode) {
  // O_EXCL makes an existing file an error instead of overwriting it. The function returns the
  // error text, and none means success.
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
  if (fd < 0) return std::string(std::strerror(errno));
  bool ok = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  int error = errno;
  ok = close(fd) == 0 && ok;
  if (!ok) return std::string(std::strerror(error));
  return std::nullopt;
}

}  // namespace

long long update_build_number(const SemVer& version) {
  // Minor and patch each have room for three digits, so the order holds while both stay below
  // 1000: 1.0.999 gives 1000999, just under the 1001000 of 1.1.0.
  return static_cast<long long>(version.major) * 1000000LL + static_cast<long long>(version.minor) * 1000LL +
         static_cast<long long>(version.patch);
}

bool is_installed(const std::optional<std::string>& executable_path) {
  if (!executable_path || executable_path->empty()) return false;
  std::error_code error;
  // The error_code overload answers false instead of throwing when the folder cannot be examined,
  // and the copy then counts as not installed.
  return fs::exists(fs::path(*executable_path).parent_path() / kInstalledMarker, error);
}

bool ed25519_valid(const std::string& data, const std::string& signature, const std::string& public_key) {
  if (signature.size() != kSignatureBytes || public_key.size() != kPublicKeyBytes) return false;
  std::unique_ptr<EVP_PKEY, EvpKeyDeleter> key(EVP_PKEY_new_raw_public_key(
      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(public_key.data()), public_key.size()));
  std::unique_ptr<EVP_MD_CTX, EvpMdCtxDeleter> ctx(EVP_MD_CTX_new());
  // No digest is named because Ed25519 does its own hashing; OpenSSL requires a null type here and
  // the one-shot EVP_DigestVerify below.
  if (!key || !ctx || EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  return EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                          reinterpret_cast<const unsigned char*>(data.data()), data.size()) == 1;
}

std::string installer_statement(long long build, const std::string& sha256_hex) {
  // The signature covers these exact bytes, line breaks included, so the signing side must produce
  // the same text. Changing a word or a space here makes existing release signatures fail.
  return "Orvel DICOM Viewer update\nbuild " + std::to_string(build) + "\nsha256 " + sha256_hex + "\n";
}

// The script polls with kill -0, which sends no signal and only tests whether the process exists.
// It unpacks into a sibling of the program folder, such as "orvel.update-4321" beside "orvel", and
// goes on only if the program is there and executable. Then the old folder is moved aside and the
// new one moved in; if the second move fails, the old folder is moved back. Each of these outcomes
// ends by starting the program, so a failed unpacking leaves the user with the old version.
const std::string& hand_over_script() {
  // Paths arrive as arguments only, so no path can change what the script does.
  static const std::string text =
      "#!/bin/sh\n"
      "# Installs a downloaded update once the running program has ended.\n"
      "# $1: the old process id; $2: the update archive; $3: the program folder;\n"
      "# $4: the program to start afterwards; $5: the download folder, removed at the end.\n"
      "pid=$1 archive=$2 folder=$3 program=$4 work=${5:-}\n"
      "while kill -0 \"$pid\" 2>/dev/null; do sleep 0.2; done\n"
      "stage=\"$folder.update-$$\" previous=\"$folder.previous-$$\"\n"
      "rm -rf -- \"$stage\" && mkdir -p -- \"$stage\" && tar -xzf \"$archive\" -C \"$stage\" && [ -x \"$stage/${program##*/}\" ] || {\n"
      "  rm -rf -- \"$stage\"; [ -z \"$work\" ] || rm -rf -- \"$work\"; exec \"$program\"; }\n"
      "if mv -- \"$folder\" \"$previous\"; then\n"
      "  if mv -- \"$stage\" \"$folder\"; then rm -rf -- \"$previous\" \"$archive\"; else mv -- \"$previous\" \"$folder\"; fi\n"
      "fi\n"
      "[ -z \"$work\" ] || rm -rf -- \"$work\"\n"
      "exec \"$program\"\n";
  return text;
}

// The host is kept by reference and must outlive the updater and its install thread. The build is
// this program's own number, which a manifest has to exceed.
Updater::Updater(UpdateHost& host, UpdateSettings settings, long long build)
    : host_(host), settings_(std::move(settings)), build_(build) {}

// The manifest, when it and its signature verify; else why there is none.
ManifestCheck Updater::check() {
  // A build without a signing key can verify nothing, so it asks for nothing.
  if (settings_.public_key.size() != kPublicKeyBytes) return ManifestCheck{nullptr, {}, true};
  const std::string url = settings_.download_base + kManifestName;
  auto text = fetch_small(settings_, url, kManifestMaxBytes);
  if (text.index() == 1) return ManifestCheck{nullptr, std::get<1>(text), false};
  auto signature = fetch_small(settings_, url + kSignatureSuffix, kSignatureBytes);
  // A signature that cannot be fetched gets the same answer as one that does not match. The fetch
  // limit equals the signature's length, so a longer file fails as well.
  if (signature.index() == 1 || !ed25519_valid(sha512_of(std::get<0>(text)), std::get<0>(signature), settings_.public_key)) {
    return ManifestCheck{nullptr, kNotVerified, false};
  }
  // Parsing comes after the signature check, so unverified text never reaches the parser. With
  // exceptions turned off, malformed JSON comes back as a discarded value.
  json manifest = json::parse(std::get<0>(text), nullptr, false);
  if (manifest.is_discarded()) return ManifestCheck{nullptr, kNotReadable, false};
  return ManifestCheck{std::move(manifest), {}, false};
}

BridgeResult Updater::handle(const BridgeCall& call) {
  const std::string act = json_string_field(call.message, "act");
  if (act == "check") {
    ManifestCheck checked = check();
    // The manifest is null when the check failed; "off" or "error" is then added to say why.
    json reply{{"available", true},
               {"build", build_},
               {"mode", is_installed(host_.executable_path()) ? "install" : "open"},
               {"manifest", checked.manifest}};
    if (checked.off) reply["off"] = true;
    if (!checked.problem.empty()) reply["error"] = checked.problem;
    return reply;
  }
  if (act == "install") {
    auto address = address_below(settings_.download_base, json_string_field(call.message, "url"));
    if (!address) return json{{"error", kNotOurDownload}};
    // A copy without the marker does not replace itself: the browser gets the resolved address and
    // no thread is started.
    if (!is_installed(host_.executable_path())) {
      host_.open_in_browser(address->url);
      return json{{"ok", true}};
    }
    // exchange sets the flag and returns its old value in one step, so two calls arriving together
    // cannot both start an install. The flag stays set while the thread works; if the thread
    // cannot start, it is cleared below.
    if (installing_.exchange(true)) return json{{"error", kInstallRunning}};
    std::string label(call.label);
    // The label and address are copied into the lambda because the thread runs on after this call
    // returns. It also holds a bare this, so the updater must still exist while it runs.
    if (!host_.start_thread([this, label, url = address->url] { download_and_install(label, url); })) {
      installing_.store(false);
      return json{{"error", kCouldNotStartDownload}};
    }
    return json{{"started", true}};
  }
  return BridgeFailure{"unknown"};
}

void Updater::download_and_install(const std::string& label, const std::string& url) {
  // Empty until the private folder is made, so the earlier failures have nothing to delete.
  std::optional<fs::path> folder;
  // A failed or stopped attempt leaves nothing behind: a partial or rejected
  // installer is never run, and the next try makes a folder of its own.
  auto fail = [&](const std::string& message) {
    if (folder) {
      std::lock_guard lock(folder_mutex_);
      std::error_code ignored;
      fs::remove_all(*folder, ignored);
      folder_.clear();
    }
    host_.report(label, failed_script(message));
    // Cleared last: otherwise a new install could begin and have its own folder_ emptied by the
    // clean-up above.
    installing_.store(false);
  };

  // The release to install is the one the signed manifest names now, and only
  // when it is newer: the page's address must be the manifest's own.
  ManifestCheck checked = check();
  if (checked.manifest.is_null()) {
    return fail(std::string(kCouldNotCheck) + (checked.off ? std::string(kUpdatesOff) : checked.problem));
  }
  const json& manifest = checked.manifest;
  // value() throws on anything but an object, hence the test first. A missing field becomes null,
  // which the type checks below refuse.
  const json build = manifest.is_object() ? manifest.value("build", json()) : json();
  const json sha256 = manifest.is_object() ? manifest.value("sha256", json()) : json();
  const json published = manifest.is_object() ? manifest.value("url", json()) : json();
  if (!build.is_number_integer() || !published.is_string()) return fail(std::string(kCouldNotCheck) + kNotReadable);
  // An equal build is refused too: with build 1000027 running, a manifest naming 1000027 stops
  // here and 1000028 goes on.
  if (build.get<long long>() <= build_) return fail(kNotNewer);
  auto published_address = address_below(settings_.download_base, published.get<std::string>());
  // Both sides went through parse_download_address(), handle() having passed the resolved form, so
  // a plain string comparison is enough.
  if (!published_address || published_address->url != url) return fail(kNotPublishedAddress);
  // A manifest of the older form names no digest: its installer cannot be tied to it.
  if (!is_sha256_hex(sha256)) return fail(kNoDigest);

  folder = private_folder(settings_.temp_folder);
  if (!folder) return fail({});
  {
    std::lock_guard lock(folder_mutex_);
    if (stopping_.load()) return fail({});
    folder_ = folder->string();
  }
  const fs::path installer = *folder / kInstallerName;
  bool downloaded = download_to_file(
      settings_, url, installer, [&](double fraction) { host_.report(label, progress_script(fraction)); }, stopping_);
  if (!downloaded) return fail({});

  // The file must be the very one the manifest names, and its own signature
  // must tie that digest to the manifest's (newer) build.
  std::optional<std::string> digest = digest_of_file(installer, EVP_sha256());
  if (!digest || hex_of(*digest) != sha256.get<std::string>()) return fail(kNotPublished);
  auto signature = fetch_small(settings_, url + kReleaseSignatureSuffix, kSignatureBytes);
  if (signature.index() == 1 ||
      !ed25519_valid(sha512_of(installer_statement(build.get<long long>(), hex_of(*digest))), std::get<0>(signature),
                     settings_.public_key)) {
    return fail(kFailedVerification);
  }
  host_.report(label, std::string(kProgressCall) + "1)");

  std::optional<std::string> exe = host_.executable_path();
  if (!exe) return fail(std::string(kCouldNotStartInstaller) + "the program's own path could not be found.");
  const fs::path script = *folder / kHandOverName;
  if (auto error = write_private_file(script, hand_over_script(), 0700)) {
    return fail(std::string(kCouldNotStartInstaller) + *error);
  }
  // The order after the script's path must match $1 to $5 in hand_over_script(): process id,
  // archive, program folder, program, download folder.
  const std::vector<std::string> argv{"/bin/sh",
                                      script.string(),
                                      std::to_string(getpid()),
                                      installer.string(),
                                      fs::path(*exe).parent_path().string(),
                                      *exe,
                                      folder->string()};
  {
    // From here the script owns the folder and removes it when it is done.
    std::lock_guard lock(folder_mutex_);
    // stop() sets the flag before it takes the lock. Either it came first and is seen here, or
    // this thread clears folder_ first and stop() leaves the files to the script. Nothing is
    // reported, as the program is ending.
    if (stopping_.load()) {
      std::error_code ignored;
      fs::remove_all(*folder, ignored);
      folder_.clear();
      installing_.store(false);
      return;
    }
    folder_.clear();
  }
  // If the script cannot be started, the local folder variable still lets fail() delete the files,
  // although folder_ is already empty.
  if (auto error = host_.spawn_hand_over(argv)) {
    return fail(std::string(kCouldNotStartInstaller) + *error);
  }
  // The script is already waiting for this process id, so it replaces nothing during the pause.
  // installing_ stays set, which keeps a second install from starting before the exit.
  std::this_thread::sleep_for(kExitDelay);
  host_.save_and_exit();
}

void Updater::stop() {
  // Does not wait for the install thread: a running transfer notices the flag in its next callback
  // and fails.
  stopping_.store(true);
  std::lock_guard lock(folder_mutex_);
  if (folder_.empty()) return;
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
  folder_.clear();
}

void add_update_command(BridgeDispatcher& dispatcher, std::shared_ptr<Updater> updater) {
  // The stored handler holds a shared_ptr, so the updater lives at least as long as the handler
  // does.
  dispatcher.add("update", [updater](const BridgeCall& call) { return updater->handle(call); });
}

}  // namespace orvel
