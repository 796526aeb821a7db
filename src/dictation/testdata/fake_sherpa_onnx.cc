// A stand-in for the speech library with the same entry points, for tests
// of the real program without a speech model: a model file holding
// "fake model" loads, anything else is refused as the library would, and
// each segment is "recognised" as its length and sample rate.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "dictation/sherpa_onnx_api.h"

struct SherpaOfflineRecognizer {
  int unused;
};
struct SherpaOfflineStream {
  std::int32_t rate = 0;
  std::int32_t count = 0;
};

extern "C" {

const SherpaOfflineRecognizer* SherpaOnnxCreateOfflineRecognizer(const SherpaOfflineRecognizerConfig* config) {
  std::ifstream in(config->model_config.medasr.model ? config->model_config.medasr.model : "");
  std::stringstream text;
  text << in.rdbuf();
  if (text.str() != "fake model") {
    std::fprintf(stderr, "fake speech library: cannot load %s\n", config->model_config.medasr.model);
    return nullptr;
  }
  return new SherpaOfflineRecognizer{};
}
void SherpaOnnxDestroyOfflineRecognizer(const SherpaOfflineRecognizer* r) { delete r; }
const SherpaOfflineStream* SherpaOnnxCreateOfflineStream(const SherpaOfflineRecognizer*) {
  return new SherpaOfflineStream{};
}
void SherpaOnnxDestroyOfflineStream(const SherpaOfflineStream* s) { delete s; }
void SherpaOnnxAcceptWaveformOffline(const SherpaOfflineStream* s, std::int32_t rate, const float*, std::int32_t n) {
  auto* stream = const_cast<SherpaOfflineStream*>(s);
  stream->rate = rate;
  stream->count += n;
}
void SherpaOnnxDecodeOfflineStream(const SherpaOfflineRecognizer*, const SherpaOfflineStream*) {}
const char* SherpaOnnxGetOfflineStreamResultAsJson(const SherpaOfflineStream* s) {
  const std::string json = "{\"text\": \" " + std::to_string(s->count) + " samples at " + std::to_string(s->rate) +
                           " Hz \", \"tokens\": [], \"timestamps\": []}";
  return strdup(json.c_str());
}
void SherpaOnnxDestroyOfflineStreamResultJson(const char* json) { std::free(const_cast<char*>(json)); }
const char* SherpaOnnxGetVersionStr() { return "fake"; }
}
