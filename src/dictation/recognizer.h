#pragma once
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "segmenter/segmenter.h"

namespace orvel {

// An offline recogniser that decodes one finished segment at a time.
class Recognizer {
 public:
  virtual ~Recognizer() = default;
  // The library's result for the segment as JSON text ({"text": ...});
  // none when it gave none.
  virtual std::optional<std::string> recognize(float sample_rate, const Samples& samples) = 0;
};

// Loads the model of the folder; null when it cannot be loaded.
using RecognizerFactory = std::function<std::unique_ptr<Recognizer>(const std::string& model_folder)>;

}  // namespace orvel
