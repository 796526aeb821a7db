#pragma once
#include <memory>
#include <string>

#include "dictation/recognizer.h"
#include "dictation/sherpa_onnx_api.h"

namespace orvel {

// The speech library's functions, resolved from its shared library at run
// time so that the program builds and runs (without dictation) when the
// library is absent.
struct SherpaApi {
  SherpaCreateOfflineRecognizerFn create_recognizer;
  SherpaDestroyOfflineRecognizerFn destroy_recognizer;
  SherpaCreateOfflineStreamFn create_stream;
  SherpaDestroyOfflineStreamFn destroy_stream;
  SherpaAcceptWaveformOfflineFn accept_waveform;
  SherpaDecodeOfflineStreamFn decode_stream;
  SherpaGetOfflineStreamResultAsJsonFn result_json;
  SherpaDestroyOfflineStreamResultJsonFn destroy_result_json;
  SherpaGetVersionStrFn version;
};

// The library at `path`, loaded once and kept for the life of the process;
// null with the loader's text in `error` when it cannot be loaded.
const SherpaApi* load_sherpa_library(const std::string& path, std::string* error);

// Where the library is looked for: $ORVEL_SHERPA_ONNX_LIB, then
// "sherpa-onnx/" beside the executable, then the build tree's npm copy.
std::string find_sherpa_library();

// Logical processors capped at 4; 2 when the number is unknown.
int recognizer_thread_count();

// The recogniser for the MedASR CTC model of `folder`; null when the library
// refuses the configuration (its reason goes to standard error). `debug`
// makes the library print the configuration it received.
std::unique_ptr<Recognizer> create_sherpa_recognizer(const SherpaApi& api, const std::string& folder, int threads,
                                                     bool debug = false);

// Loads recognisers through the library. The library ends the whole process
// on a model file it cannot parse, so each model is first loaded once by
// `checker` (the orvel-speech-check program) in a process of its own; only
// a model the checker loaded is loaded here.
RecognizerFactory sherpa_recognizer_factory(std::string library_path, std::string checker);

}  // namespace orvel
