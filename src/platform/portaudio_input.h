#pragma once
#include "dictation/capture.h"

namespace orvel {

// The default microphone through PortAudio (ALSA, or PulseAudio/PipeWire
// through ALSA's default device). Samples are asked for as 32-bit floats;
// PortAudio converts from the device's own format.
class PortAudioInput final : public AudioInput {
 public:
  std::variant<InputConfig, NoDevice, std::string> default_input() override;
  std::variant<std::unique_ptr<CaptureStream>, std::string> open_input(const InputConfig& config,
                                                                        RawCaptureHandler handler) override;
};

}  // namespace orvel
