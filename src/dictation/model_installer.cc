/*
 * Replaces a speech model folder with one downloaded over HTTPS, in three steps that run in strict
 * order: fetch, unpack, swap in. Each step returns an empty optional on success or a finished
 * error sentence, and the next step starts only when the one before returned empty. The steps hand
 * files to each other through a work folder beside the model folder, so the last step can be a
 * pair of renames. During the transfer, curl calls back into one Download object, which writes,
 * hashes, reports progress and watches for silence. The existing model is not touched until the
 * new files are unpacked.
 */
#include "dictation/model_installer.h"

#include <archive.h>
#include <archive_entry.h>
#include <openssl/evp.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "native/http_agent.h"

namespace orvel {

using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

constexpr const char* kWorkFolderName = "MedASR-download";
constexpr const char* kArchiveName = "m.tar.bz2";
// Serves twice: as the folder prefix an archive entry must carry to be taken, and as the name of
// the folder in the work area that the files are unpacked into.
constexpr const char* kUnpackedName = "sherpa-onnx-medasr-ctc-en-int8-2025-12-25";
constexpr const char* kPreviousName = "previous";
// All three are required: unpack fails if one is missing. Its `found` flags use the same indexes
// as this array.
constexpr std::array<const char*, 3> kMembers = {"model.int8.onnx", "tokens.txt", "README.md"};
// Of type long because curl_easy_setopt is variadic and reads a long for CURLOPT_BUFFERSIZE; an
// int would not be converted.
constexpr long kReadBufferBytes = 64 * 1024;

// The sentences ending in a colon and a space get a cause appended; the others are complete. The
// tests compare several of them word for word.
constexpr std::string_view kNoParent = "No folder for the speech model.";
constexpr std::string_view kDownloadFailed = "The speech model could not be downloaded: ";
constexpr std::string_view kSaveFailed = "The speech model could not be saved: ";
constexpr std::string_view kDamaged = "The downloaded speech model is damaged. Please try again.";
constexpr std::string_view kUnpackFailed = "The speech model could not be unpacked.";

// Drops the result of fclose, so it suits only paths that have already failed. Where the data must
// have reached the file, the code releases the pointer and calls fclose itself, because buffered
// bytes may fail to be written only then.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;
struct DigestDeleter {
  void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};
struct ArchiveDeleter {
  void operator()(archive* a) const { archive_read_free(a); }
};

json error_event(std::string sentence) { return json{{"t", "error"}, {"message", std::move(sentence)}}; }

// The body's bytes go to the archive file and the digest as they arrive.
struct Download {
  std::FILE* file = nullptr;
  EVP_MD_CTX* digest = nullptr;
  CURL* curl = nullptr;
  const DownloadProgress* progress = nullptr;
  curl_off_t count = 0;
  // Starts below 0 so that 0 percent is reported too.
  int last_pct = -1;
  // Filled only by a failed write; fetch reads it to tell a local disk error from a network one.
  std::string write_error;
  std::chrono::milliseconds stall{0};
  // Counts from construction, just before the transfer starts, so waiting for a connection or for
  // the first byte uses up the stall time as well.
  std::chrono::steady_clock::time_point last_bytes = std::chrono::steady_clock::now();
  bool stalled = false;

  // Called by curl about once a second, also while nothing arrives.
  static int on_tick(void* self, curl_off_t, curl_off_t, curl_off_t, curl_off_t) noexcept {
    // Returning 0 lets the transfer go on. A stall time of zero would end it at the first tick.
    auto* d = static_cast<Download*>(self);
    if (std::chrono::steady_clock::now() - d->last_bytes < d->stall) return 0;
    d->stalled = true;
    return 1;  // ends the transfer
  }

  static std::size_t on_body(char* data, std::size_t size, std::size_t n, void* self) noexcept {
    auto* d = static_cast<Download*>(self);
    const std::size_t bytes = size * n;
    if (std::fwrite(data, 1, bytes, d->file) != bytes) {
      // errno is turned into text at once, before later calls can change it. Returning 0 for a
      // block that has bytes makes curl end the transfer with an error.
      d->write_error = std::strerror(errno);
      return 0;
    }
    EVP_DigestUpdate(d->digest, data, bytes);
    d->count += static_cast<curl_off_t>(bytes);
    // An empty block is no sign of life, so it does not restart the stall clock.
    if (bytes > 0) d->last_bytes = std::chrono::steady_clock::now();
    // Asked on each block through the handle, since the length is known only once the headers are
    // in. It stays at or below 0 when the server sends none or an empty one, and then no progress
    // is reported.
    curl_off_t total = -1;
    curl_easy_getinfo(d->curl, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &total);
    if (total > 0) {
      // With 150000 of 300000 bytes this gives 15000000 / 300000 = 50. Multiplying first keeps the
      // integer division from yielding 0 until the end. Many blocks can fall within one percent,
      // so only a changed value is passed on.
      const int pct = static_cast<int>(std::min<curl_off_t>(d->count * 100 / total, 100));
      if (pct != d->last_pct) {
        d->last_pct = pct;
        // The progress callback may throw, but this function is noexcept and called from C code.
        // An exception that got out would end the program, so it is dropped and the download goes
        // on.
        try {
          (*d->progress)(pct);
        } catch (...) {
        }
      }
    }
    return bytes;
  }
};

// Two lower-case digits per byte, high half first: 0xAF gives 10 and 15, so "af". The 32 bytes of
// a SHA-256 become 64 characters, the form in which settings.sha256 has to be given, since the
// comparison in fetch is exact.
std::string hex(const unsigned char* bytes, unsigned length) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned i = 0; i < length; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 15];
  }
  return out;
}

// Fetches the archive to `archive_path`; the error sentence on failure.
std::optional<std::string> fetch(const ModelDownloadSettings& settings, const fs::path& archive_path,
                                 const DownloadProgress& progress) {
  HttpLimits limits;
  limits.connect_timeout_s = settings.connect_timeout_s;
  CurlEasy curl = make_http_client(limits);
  CURL* h = curl.get();
  // The model comes from one HTTPS address; no redirect may lead elsewhere
  // than HTTPS.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "https");
  if (!settings.ca_file.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, settings.ca_file.c_str());
  curl_easy_setopt(h, CURLOPT_URL, settings.url.c_str());
  // Makes an HTTP status of 400 or above a failed transfer. Otherwise the body of an error page
  // would be saved and hashed, and a missing file would be reported as a damaged model.
  curl_easy_setopt(h, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(h, CURLOPT_BUFFERSIZE, kReadBufferBytes);
  // Starts empty so that, if curl leaves no detailed text, the general text for the code is used
  // below. The buffer has to outlive curl_easy_perform.
  char curl_error[CURL_ERROR_SIZE] = "";
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, curl_error);

  File file(std::fopen(archive_path.c_str(), "wb"));
  if (!file) return std::string(std::strerror(errno));
  std::unique_ptr<EVP_MD_CTX, DigestDeleter> digest(EVP_MD_CTX_new());
  if (!digest || EVP_DigestInit_ex(digest.get(), EVP_sha256(), nullptr) != 1) {
    return std::string(kDownloadFailed) + "SHA-256 is not available";
  }
  Download download;
  download.file = file.get();
  download.digest = digest.get();
  download.curl = h;
  download.progress = &progress;
  download.stall = settings.stall;
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &Download::on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &download);
  // A server that goes quiet, before or during the body, is given up on
  // after the stall time: the download then ends and can be started again.
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &Download::on_tick);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &download);
  const CURLcode code = curl_easy_perform(h);
  // The order of these checks matters: a failed write and a stall also make curl return an error
  // code, but its text would only speak of a write error or an aborted callback. The specific
  // causes therefore come first.
  if (!download.write_error.empty()) return std::string(kSaveFailed) + download.write_error;
  if (download.stalled) return stalled_error(settings.stall);
  if (code != CURLE_OK) {
    return std::string(kDownloadFailed) + (*curl_error ? curl_error : curl_easy_strerror(code));
  }
  // The file must be flushed and closed before unpack opens it by name. release() hands the
  // pointer over so that it is not closed a second time; if the flush fails, it is still owned and
  // gets closed on return.
  if (std::fflush(file.get()) != 0 || std::fclose(file.release()) != 0) {
    return std::string(kSaveFailed) + std::strerror(errno);
  }
  unsigned char bytes[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  EVP_DigestFinal_ex(digest.get(), bytes, &length);
  // Compared before anything is unpacked, so libarchive reads only an archive whose digest
  // matched.
  if (hex(bytes, length) != settings.sha256) return std::string(kDamaged);
  return std::nullopt;
}

// Takes the three members out of the archive into `into`. Only regular
// files with exactly those names are written, each to a fixed name, so no
// link, device or path in the archive can reach anywhere else.
std::optional<std::string> unpack(const fs::path& archive_path, const fs::path& into) {
  std::unique_ptr<archive, ArchiveDeleter> reader(archive_read_new());
  archive* a = reader.get();
  archive_read_support_filter_bzip2(a);
  archive_read_support_format_tar(a);
  if (archive_read_open_filename(a, archive_path.c_str(), kReadBufferBytes) != ARCHIVE_OK) {
    return unpack_error(archive_error_string(a) ? archive_error_string(a) : "cannot open the archive");
  }
  std::error_code ec;
  fs::create_directories(into, ec);
  if (ec) return unpack_error(ec.message());
  std::array<bool, kMembers.size()> found{};
  archive_entry* entry = nullptr;
  for (;;) {
    const int r = archive_read_next_header(a, &entry);
    if (r == ARCHIVE_EOF) break;
    // After a warning the entry can still be read; any other result ends the unpacking.
    if (r != ARCHIVE_OK && r != ARCHIVE_WARN) return unpack_error(archive_error_string(a));
    const char* name = archive_entry_pathname(entry);
    if (!name || archive_entry_filetype(entry) != AE_IFREG) continue;
    for (std::size_t i = 0; i < kMembers.size(); ++i) {
      // The whole path has to match, so "tokens.txt" at the top level or in a deeper folder is
      // passed over. If a name occurs twice, the first one counts and later ones are skipped.
      if (std::string(name) != std::string(kUnpackedName) + "/" + kMembers[i] || found[i]) continue;
      File out(std::fopen((into / kMembers[i]).c_str(), "wb"));
      if (!out) return unpack_error(std::strerror(errno));
      const void* block = nullptr;
      std::size_t size = 0;
      la_int64_t offset = 0;
      int status;
      while ((status = archive_read_data_block(a, &block, &size, &offset)) == ARCHIVE_OK) {
        if (std::fwrite(block, 1, size, out.get()) != size) return unpack_error(std::strerror(errno));
      }
      // The loop also ends on a read error, so only the end-of-file status means the member is
      // complete.
      if (status != ARCHIVE_EOF) return unpack_error(archive_error_string(a));
      if (std::fclose(out.release()) != 0) return unpack_error(std::strerror(errno));
      found[i] = true;
    }
  }
  // An archive can be read to its end without errors and still lack a member, so this gives the
  // sentence without a cause.
  for (bool f : found) {
    if (!f) return std::string(kUnpackFailed);
  }
  return std::nullopt;
}

// Puts `unpacked` in place of `model`, keeping the old model until the new
// one is there.
std::optional<std::string> swap_in(const fs::path& unpacked, const fs::path& model, const fs::path& previous) {
  std::error_code ec;
  const bool had_model = fs::exists(model, ec);
  if (had_model) {
    fs::rename(model, previous, ec);
    if (ec) return install_error(ec.message());
  }
  fs::rename(unpacked, model, ec);
  if (ec) {
    // A separate error code, so that putting the old model back does not overwrite the reason the
    // install failed.
    std::error_code ignored;
    if (had_model) fs::rename(previous, model, ignored);
    return install_error(ec.message());
  }
  return std::nullopt;
}

}  // namespace

std::string unpack_error(const std::string& text) { return "The speech model could not be unpacked: " + text; }
std::string install_error(const std::string& text) { return "The speech model could not be installed: " + text; }
std::string stalled_error(std::chrono::milliseconds stall) {
  // Rounds to the nearest second: 1500 ms gives 2000 / 1000 = 2, while 1499 ms gives 1.
  const long long seconds = (stall.count() + 500) / 1000;
  return "The speech model download stopped: nothing arrived for " + std::to_string(seconds) +
         (seconds == 1 ? " second" : " seconds") + ". Please try again.";
}

json download_speech_model(const std::string& model_folder, const ModelDownloadSettings& settings,
                           const DownloadProgress& progress) {
  const fs::path model = fs::path(model_folder).lexically_normal();
  // A trailing slash leaves an empty file name, so one more step up is needed: "/apps/MedASR/" and
  // "/apps/MedASR" both give "/apps". A bare "MedASR" has an empty parent, and "/" is its own
  // parent; both are refused below.
  const fs::path parent = model.has_filename() ? model.parent_path() : model.parent_path().parent_path();
  if (parent.empty() || parent == model) return error_event(std::string(kNoParent));
  std::error_code ec;
  fs::create_directories(parent, ec);
  if (ec) return error_event(ec.message());
  const fs::path work = parent / kWorkFolderName;
  // An interrupted run may have left files here. A filled `previous` folder would make the first
  // rename in swap_in fail.
  fs::remove_all(work, ec);
  fs::create_directory(work, ec);
  if (ec) return error_event(ec.message());

  std::optional<std::string> failure = fetch(settings, work / kArchiveName, progress);
  if (!failure) failure = unpack(work / kArchiveName, work / kUnpackedName);
  if (!failure) failure = swap_in(work / kUnpackedName, model, work / kPreviousName);

  // Runs after success and failure alike. Its own result is not looked at, so a failed cleanup
  // does not turn an installed model into an error.
  fs::remove_all(work, ec);  // the archive, leftovers and the old model
  return failure ? error_event(*failure) : json{{"t", "ready"}};
}

// Sets only the address and digest; the time limits and the certificate choice keep the defaults
// of the struct.
ModelDownloadSettings default_model_download_settings() {
  ModelDownloadSettings settings;
  settings.url = ORVEL_SPEECH_MODEL_URL;
  settings.sha256 = ORVEL_SPEECH_MODEL_SHA256;
  return settings;
}

}  // namespace orvel
