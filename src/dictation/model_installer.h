#pragma once
#include <chrono>
#include <string>

#include <nlohmann/json.hpp>

#include "dictation/dictation.h"

namespace orvel {

// Where the speech model comes from and how it is checked.
struct ModelDownloadSettings {
  std::string url;          // the published archive, HTTPS
  std::string sha256;       // its digest, 64 lower-case hexadecimal digits
  std::string ca_file;      // trusted certificates; "" for the system's
  long connect_timeout_s = 30;
  // A download that receives no bytes for this long has stalled and fails.
  std::chrono::milliseconds stall{60000};
};

// The build's settings (address and digest, see CMakeLists.txt).
ModelDownloadSettings default_model_download_settings();

// Downloads the archive into a work folder beside `model_folder`, checks its
// SHA-256, takes out the model, its tokens and README (regular files only)
// and swaps the result in for the model folder; the old model is moved
// aside first and put back when the swap fails, so a failed install leaves
// it working. Returns {"t":"ready"} or {"t":"error","message": sentence};
// a stalled server fails with `stalled_error` once `settings.stall` passes.
nlohmann::json download_speech_model(const std::string& model_folder, const ModelDownloadSettings& settings,
                                     const DownloadProgress& progress);

std::string unpack_error(const std::string& text);
std::string install_error(const std::string& text);
std::string stalled_error(std::chrono::milliseconds stall);

}  // namespace orvel
