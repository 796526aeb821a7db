#pragma once
// Our declarations of the few parts of the speech library's flat C interface
// that the recogniser uses, for the library as shipped in version 1.13.8
// (loaded at run time; the library ships no header). Every structure is
// passed by pointer and read by the library field by field, so each must
// have exactly the library's members in the library's order, including the
// model families we never use: a missing or extra member shifts everything
// after it. sherpa_recognizer_test checks the layout against the library.
#include <cstdint>

extern "C" {

struct SherpaFeatureConfig {
  std::int32_t sample_rate;
  std::int32_t feature_dim;
};

struct SherpaTransducerModel {
  const char* encoder;
  const char* decoder;
  const char* joiner;
};
struct SherpaSingleFileModel {  // the families described by one model path
  const char* model;
};
struct SherpaWhisperModel {
  const char* encoder;
  const char* decoder;
  const char* language;
  const char* task;
  std::int32_t tail_paddings;
  std::int32_t enable_token_timestamps;
  std::int32_t enable_segment_timestamps;
};
struct SherpaSenseVoiceModel {
  const char* model;
  const char* language;
  std::int32_t use_itn;
};
struct SherpaMoonshineModel {
  const char* preprocessor;
  const char* encoder;
  const char* uncached_decoder;
  const char* cached_decoder;
  const char* merged_decoder;
};
struct SherpaEncoderDecoderModel {
  const char* encoder;
  const char* decoder;
};
struct SherpaCanaryModel {
  const char* encoder;
  const char* decoder;
  const char* src_lang;
  const char* tgt_lang;
  std::int32_t use_pnc;
};
struct SherpaFunAsrNanoModel {
  const char* encoder_adaptor;
  const char* llm;
  const char* embedding;
  const char* tokenizer;
  const char* system_prompt;
  const char* user_prompt;
  std::int32_t max_new_tokens;
  float temperature;
  float top_p;
  std::int32_t seed;
  const char* language;
  std::int32_t itn;
  const char* hotwords;
};
struct SherpaQwen3AsrModel {
  const char* conv_frontend;
  const char* encoder;
  const char* decoder;
  const char* tokenizer;
  std::int32_t max_total_len;
  std::int32_t max_new_tokens;
  float temperature;
  float top_p;
  std::int32_t seed;
  const char* hotwords;
};
struct SherpaCohereTranscribeModel {
  const char* encoder;
  const char* decoder;
  const char* language;
  std::int32_t use_punct;
  std::int32_t use_itn;
};

struct SherpaOfflineModelConfig {
  SherpaTransducerModel transducer;
  SherpaSingleFileModel paraformer;
  SherpaSingleFileModel nemo_ctc;
  SherpaWhisperModel whisper;
  SherpaSingleFileModel tdnn;
  const char* tokens;
  std::int32_t num_threads;
  std::int32_t debug;
  const char* provider;
  const char* model_type;
  const char* modeling_unit;
  const char* bpe_vocab;
  const char* telespeech_ctc;
  SherpaSenseVoiceModel sense_voice;
  SherpaMoonshineModel moonshine;
  SherpaEncoderDecoderModel fire_red_asr;
  SherpaSingleFileModel dolphin;
  SherpaSingleFileModel zipformer_ctc;
  SherpaCanaryModel canary;
  SherpaSingleFileModel wenet_ctc;
  SherpaSingleFileModel omnilingual;
  SherpaSingleFileModel medasr;
  SherpaFunAsrNanoModel funasr_nano;
  SherpaSingleFileModel fire_red_asr_ctc;
  SherpaQwen3AsrModel qwen3_asr;
  SherpaCohereTranscribeModel cohere_transcribe;
};

struct SherpaLanguageModelConfig {
  const char* model;
  float scale;
};

struct SherpaHomophoneReplacerConfig {
  const char* dict_dir;
  const char* lexicon;
  const char* rule_fsts;
};

struct SherpaOfflineRecognizerConfig {
  SherpaFeatureConfig feat_config;
  SherpaOfflineModelConfig model_config;
  SherpaLanguageModelConfig lm_config;
  const char* decoding_method;
  std::int32_t max_active_paths;
  const char* hotwords_file;
  float hotwords_score;
  const char* rule_fsts;
  const char* rule_fars;
  float blank_penalty;
  SherpaHomophoneReplacerConfig hr;
};

struct SherpaOfflineRecognizer;  // opaque
struct SherpaOfflineStream;      // opaque

using SherpaCreateOfflineRecognizerFn = const SherpaOfflineRecognizer* (*)(const SherpaOfflineRecognizerConfig*);
using SherpaDestroyOfflineRecognizerFn = void (*)(const SherpaOfflineRecognizer*);
using SherpaCreateOfflineStreamFn = const SherpaOfflineStream* (*)(const SherpaOfflineRecognizer*);
using SherpaDestroyOfflineStreamFn = void (*)(const SherpaOfflineStream*);
using SherpaAcceptWaveformOfflineFn = void (*)(const SherpaOfflineStream*, std::int32_t sample_rate,
                                               const float* samples, std::int32_t n);
using SherpaDecodeOfflineStreamFn = void (*)(const SherpaOfflineRecognizer*, const SherpaOfflineStream*);
using SherpaGetOfflineStreamResultAsJsonFn = const char* (*)(const SherpaOfflineStream*);
using SherpaDestroyOfflineStreamResultJsonFn = void (*)(const char*);
using SherpaGetVersionStrFn = const char* (*)();

}  // extern "C"
