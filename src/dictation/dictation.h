#pragma once
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "dictation/capture.h"
#include "dictation/recognizer.h"
#include "native/bridge.h"

namespace orvel {

// Dictation runs in the host: a page asks for it with the bridge command
// "dictate" and an act ("status", "download", "start", "stop", "poll"); the
// host captures the microphone, cuts speech into segments, recognises them
// offline and queues the results as events that the page fetches by polling.
//
// Every event belongs to the page session that caused it: the window label
// together with the message's `session` member. Recognised text is queued
// only for the page that started the dictation, so it can never land in a
// report open in another window or in a page loaded since; a page can stop
// only its own dictation; and the no-poll watchdog watches the page that
// started the dictation, whatever other pages keep polling.

inline constexpr int kSpeechModelMegabytes = 132;
inline constexpr const char* kModelFolderName = "MedASR";
inline constexpr const char* kModelFileName = "model.int8.onnx";
inline constexpr const char* kTokensFileName = "tokens.txt";

using SteadyClock = std::function<std::chrono::steady_clock::time_point()>;

// Reports a new whole download percentage.
using DownloadProgress = std::function<void(int pct)>;

struct DictationTimings {
  std::chrono::milliseconds start_wait{20000};  // the start handshake
  std::chrono::milliseconds poll_timeout{60000};  // a dictation whose page stops polling ends
  std::chrono::milliseconds pass{100};  // longest wait of the recognition loop
};

struct DictationDeps {
  AudioInput* audio = nullptr;
  RecognizerFactory recognizers;
  // The model folder, or the platform's text when it names no data folder.
  std::function<std::variant<std::string, BridgeFailure>()> model_folder;
  // Downloads and installs the model into the folder on the download's own
  // thread; returns the outcome event, {"t":"ready"} or {"t":"error",...}.
  std::function<nlohmann::json(const std::string& model_folder, const DownloadProgress& progress)> download;
  SteadyClock now = [] { return std::chrono::steady_clock::now(); };
  DictationTimings timings;
};

// True when both the model and its tokens are in the folder.
bool model_present(const std::string& folder);

// The host's dictation state and the "dictate" command. Created once at
// start-up; its threads keep the shared state alive after it is gone.
class DictationEngine {
 public:
  explicit DictationEngine(DictationDeps deps);
  DictationEngine(const DictationEngine&) = delete;
  DictationEngine& operator=(const DictationEngine&) = delete;

  BridgeResult dictate(const BridgeCall& call);

  struct Shared;

 private:
  std::shared_ptr<Shared> shared_;
};

// Registers "dictate".
void add_dictate_command(BridgeDispatcher& dispatcher, std::shared_ptr<DictationEngine> engine);

}  // namespace orvel
