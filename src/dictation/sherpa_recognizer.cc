/*
 * Finds and loads the speech library at run time, then turns a model folder into a recogniser that
 * decodes one segment per call. The factory ties the steps together: it gets the function table,
 * has a separate process try the model, and only then creates the recogniser in this process. The
 * tables sit in a mutex-guarded map for the life of the process, because recognisers keep a
 * reference to theirs.
 */
#include "dictation/sherpa_recognizer.h"

#include <dlfcn.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "dictation/dictation.h"

extern char** environ;

namespace orvel {
namespace {

constexpr int kFeatureSampleRate = 16000;
constexpr int kFeatureDimension = 80;
constexpr int kMaxActivePaths = 4;
constexpr int kMaxThreads = 4;
constexpr int kThreadsWhenUnknown = 2;

template <typename Fn>
bool resolve(void* library, const char* name, Fn& out, std::string* error) {
  out = reinterpret_cast<Fn>(::dlsym(library, name));
  if (!out && error) *error = std::string("missing ") + name;
  return out != nullptr;
}

// Owns the library's recogniser handle and frees it on destruction; copying is deleted because two
// owners would destroy the same handle twice. The referenced function table must outlive the
// object.
class SherpaRecognizer : public Recognizer {
 public:
  SherpaRecognizer(const SherpaApi& api, const SherpaOfflineRecognizer* recognizer)
      : api_(api), recognizer_(recognizer) {}
  ~SherpaRecognizer() override { api_.destroy_recognizer(recognizer_); }
  SherpaRecognizer(const SherpaRecognizer&) = delete;
  SherpaRecognizer& operator=(const SherpaRecognizer&) = delete;

  std::optional<std::string> recognize(float sample_rate, const Samples& samples) override {
    const SherpaOfflineStream* stream = api_.create_stream(recognizer_);
    if (!stream) return std::nullopt;
    // The library converts the rate to that of its features.
    api_.accept_waveform(stream, static_cast<std::int32_t>(sample_rate), samples.data(),
                         static_cast<std::int32_t>(samples.size()));
    api_.decode_stream(recognizer_, stream);
    std::optional<std::string> result;
    // The JSON text belongs to the library, so it is copied before being given back. With no text
    // the result stays empty, and the stream is still destroyed below.
    if (const char* json = api_.result_json(stream)) {
      result = json;
      api_.destroy_result_json(json);
    }
    api_.destroy_stream(stream);
    return result;
  }

 private:
  const SherpaApi& api_;
  const SherpaOfflineRecognizer* recognizer_;
};

std::string executable_folder() {
  std::error_code error;
  auto self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : self.parent_path().string();
}

// Runs the checker on the folder; true when it loaded the model.
bool checker_loads(const std::string& checker, const std::string& library, const std::string& folder) {
  // argv holds raw pointers into these strings, so `args` must stay unchanged until the spawn.
  std::vector<std::string> args = {checker, library, folder};
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn takes the path as given, without a PATH search, and returns an error number on
  // failure. The child inherits standard error, so its messages appear with this program's.
  if (::posix_spawn(&pid, checker.c_str(), nullptr, nullptr, argv.data(), environ) != 0) return false;
  int status = 0;
  // A signal can interrupt the wait with EINTR; waiting again avoids giving up on a child that is
  // still running.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return false;
  }
  // A checker killed by a signal did not exit normally, so it counts as a refusal just like a
  // non-zero exit code.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

const SherpaApi* load_sherpa_library(const std::string& path, std::string* error) {
  static std::mutex mutex;
  // Entries of a std::map do not move when others are added, so returned pointers stay valid.
  // Failed loads are not stored, and a later call tries again.
  static std::map<std::string, SherpaApi> loaded;  // kept for the life of the process
  std::lock_guard lock(mutex);
  if (auto it = loaded.find(path); it != loaded.end()) return &it->second;
  void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    if (error) *error = ::dlerror();
    return nullptr;
  }
  SherpaApi api{};
  bool ok = resolve(library, "SherpaOnnxCreateOfflineRecognizer", api.create_recognizer, error) &&
            resolve(library, "SherpaOnnxDestroyOfflineRecognizer", api.destroy_recognizer, error) &&
            resolve(library, "SherpaOnnxCreateOfflineStream", api.create_stream, error) &&
            resolve(library, "SherpaOnnxDestroyOfflineStream", api.destroy_stream, error) &&
            resolve(library, "SherpaOnnxAcceptWaveformOffline", api.accept_waveform, error) &&
            resolve(library, "SherpaOnnxDecodeOfflineStream", api.decode_stream, error) &&
            resolve(library, "SherpaOnnxGetOfflineStreamResultAsJson", api.result_json, error) &&
            resolve(library, "SherpaOnnxDestroyOfflineStreamResultJson", api.destroy_result_json, error) &&
            resolve(library, "SherpaOnnxGetVersionStr", api.version, error);
  if (!ok) {
    ::dlclose(library);
    return nullptr;
  }
  return &loaded.emplace(path, api).first->second;
}

std::string find_sherpa_library() {
  constexpr const char* kLibraryName = "libsherpa-onnx-c-api.so";
  // A non-empty setting is returned without checking that the file exists, so a wrong path shows
  // up as a load failure instead of falling through to the next place.
  if (const char* chosen = std::getenv("ORVEL_SHERPA_ONNX_LIB"); chosen && *chosen) return chosen;
  std::error_code error;
  const std::string beside = executable_folder() + "/sherpa-onnx/" + kLibraryName;
  if (std::filesystem::exists(beside, error)) return beside;
#ifdef ORVEL_SHERPA_ONNX_BUILD_DIR
  const std::string built = std::string(ORVEL_SHERPA_ONNX_BUILD_DIR) + "/" + kLibraryName;
  if (std::filesystem::exists(built, error)) return built;
#endif
  // A name without a slash makes dlopen search the system's usual library locations.
  return kLibraryName;
}

int recognizer_thread_count() {
  const unsigned n = std::thread::hardware_concurrency();
  // For example, 16 processors give 4 threads, 2 give 2, and an unknown count, reported as 0, also
  // gives 2.
  return n == 0 ? kThreadsWhenUnknown : std::min<int>(static_cast<int>(n), kMaxThreads);
}

std::unique_ptr<Recognizer> create_sherpa_recognizer(const SherpaApi& api, const std::string& folder, int threads,
                                                     bool debug) {
  // The configuration holds only pointers into these two strings, so they must live until
  // create_recognizer returns.
  const std::string model = (std::filesystem::path(folder) / kModelFileName).string();
  const std::string tokens = (std::filesystem::path(folder) / kTokensFileName).string();
  SherpaOfflineRecognizerConfig config{};  // zero: the library's defaults for everything not set here
  config.feat_config.sample_rate = kFeatureSampleRate;
  config.feat_config.feature_dim = kFeatureDimension;
  config.model_config.medasr.model = model.c_str();
  config.model_config.tokens = tokens.c_str();
  config.model_config.num_threads = threads;
  config.model_config.debug = debug ? 1 : 0;
  config.model_config.provider = "cpu";
  config.decoding_method = "greedy_search";
  config.max_active_paths = kMaxActivePaths;
  const SherpaOfflineRecognizer* recognizer = api.create_recognizer(&config);
  if (!recognizer) return nullptr;
  return std::make_unique<SherpaRecognizer>(api, recognizer);
}

RecognizerFactory sherpa_recognizer_factory(std::string library_path, std::string checker) {
  return [library_path = std::move(library_path), checker = std::move(checker)](
             const std::string& folder) -> std::unique_ptr<Recognizer> {
    std::string error;
    const SherpaApi* api = load_sherpa_library(library_path, &error);
    if (!api) {
      std::fprintf(stderr, "speech library %s: %s\n", library_path.c_str(), error.c_str());
      return nullptr;
    }
    // Runs on every factory call and blocks until the checker exits, so an accepted model is
    // loaded twice: once there and once here.
    if (!checker_loads(checker, library_path, folder)) return nullptr;
    return create_sherpa_recognizer(*api, folder, recognizer_thread_count());
  };
}

}  // namespace orvel
