/*
 * Exercises the real speech library and the real checker program against a temporary model folder.
 * The fixture writes a token list but no model, so a test that needs a model file adds its own.
 * The tests cover the layout of the configuration structures and the ways loading can be refused;
 * none of them decodes audio.
 */
#include "dictation/sherpa_recognizer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace orvel {
namespace {

namespace fs = std::filesystem;

// The library as the npm registry ships it (installed by the test setup).
const std::string kLibrary = std::string(ORVEL_SHERPA_ONNX_BUILD_DIR) + "/libsherpa-onnx-c-api.so";

class SherpaRecognizerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    api = load_sherpa_library(kLibrary, &error);
    ASSERT_NE(api, nullptr) << error;
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    folder = fs::temp_directory_path() / ("orvel-sherpa-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "tokens.txt") << "<blk> 0\n▁the 1\n";
  }
  void TearDown() override { fs::remove_all(folder); }

  const SherpaApi* api = nullptr;
  fs::path folder;
};

TEST_F(SherpaRecognizerTest, IsTheVersionTheDeclarationsWereWrittenFor) {
  EXPECT_STREQ(api->version(), "1.13.8");
}

// The library prints the configuration it read: each value we set must come
// back in its own field, and the missing model must be named by its path.
TEST_F(SherpaRecognizerTest, ReadsEveryFieldWhereWePutIt) {
  // This file is deliberately absent: the library prints the configuration, then refuses it, so no
  // real model is needed.
  const std::string model = (folder / "model.int8.onnx").string();
  ::testing::internal::CaptureStderr();
  auto recognizer = create_sherpa_recognizer(*api, folder.string(), 3, /*debug=*/true);
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(recognizer, nullptr);
  // The empty fields matter as much as the set ones. paraformer lies before medasr, qwen3_asr
  // after it, and hr ends the whole structure, so a member missing in between would shift what is
  // printed for them.
  for (const std::string& expected : {
           std::string("sampling_rate=16000, feature_dim=80"),
           "medasr=OfflineMedAsrCtcModelConfig(model=\"" + model + "\")",
           "tokens=\"" + (folder / "tokens.txt").string() + "\", num_threads=3, debug=True, provider=\"cpu\"",
           std::string("paraformer=OfflineParaformerModelConfig(model=\"\")"),
           std::string("qwen3_asr=OfflineQwen3ASRModelConfig(conv_frontend=\"\""),
           std::string("decoding_method=\"greedy_search\", max_active_paths=4, hotwords_file=\"\""),
           std::string("hr=HomophoneReplacerConfig(lexicon=\"\", rule_fsts=\"\")"),
           "MedASR model: '" + model + "' does not exist",
       }) {
    EXPECT_NE(printed.find(expected), std::string::npos) << expected << "\nin:\n" << printed;
  }
}

TEST_F(SherpaRecognizerTest, ADamagedModelIsRefusedWithoutEndingTheProgram) {
  std::ofstream(folder / "model.int8.onnx", std::ios::binary) << std::string(4096, '\x5a');
  auto factory = sherpa_recognizer_factory(kLibrary, ORVEL_TEST_SPEECH_CHECK);
  ::testing::internal::CaptureStderr();
  // The load failure happens in the checker's process. Its message is still captured because the
  // child inherits the redirected standard error.
  auto recognizer = factory(folder.string());
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(recognizer, nullptr);
  EXPECT_NE(printed.find("Load model from " + (folder / "model.int8.onnx").string() + " failed"), std::string::npos)
      << printed;
}

TEST_F(SherpaRecognizerTest, AMissingModelOrLibraryGivesNoRecognizer) {
  ::testing::internal::CaptureStderr();
  // The first factory reaches the checker, which finds no model file; the second stops earlier,
  // when the library itself cannot be opened.
  EXPECT_EQ(sherpa_recognizer_factory(kLibrary, ORVEL_TEST_SPEECH_CHECK)(folder.string()), nullptr);
  EXPECT_EQ(sherpa_recognizer_factory("/nonexistent/libsherpa-onnx-c-api.so", ORVEL_TEST_SPEECH_CHECK)(folder.string()),
            nullptr);
  ::testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace orvel
