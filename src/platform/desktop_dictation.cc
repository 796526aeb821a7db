/*
 * Assembles the parts the dictation engine needs and hands them over in one DictationDeps. The
 * microphone goes in as a raw pointer, so it is static to outlast the engine. The model folder and
 * the download are lambdas, worked out when called and not here.
 */
#include "platform/desktop_dictation.h"

#include <filesystem>

#include "dictation/model_installer.h"
#include "dictation/sherpa_recognizer.h"
#include "main/app_identity.h"
#include "platform/folders.h"
#include "platform/portaudio_input.h"

namespace orvel {

std::shared_ptr<DictationEngine> make_desktop_dictation() {
  static PortAudioInput microphone;  // lives as long as the process, like its streams
  std::error_code error;
  // The error_code form does not throw; when the link cannot be read, the path is empty.
  const auto program_folder = std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
  DictationDeps deps;
  deps.audio = &microphone;
  deps.recognizers = sherpa_recognizer_factory(find_sherpa_library(), (program_folder / "orvel-speech-check").string());
  deps.model_folder = []() -> std::variant<std::string, BridgeFailure> {
    return user_data_folder(kAppIdentifier) + "/" + kModelFolderName;
  };
  deps.download = [](const std::string& folder, const DownloadProgress& progress) {
    return download_speech_model(folder, default_model_download_settings(), progress);
  };
  return std::make_shared<DictationEngine>(std::move(deps));
}

}  // namespace orvel
