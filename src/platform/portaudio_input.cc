#include "platform/portaudio_input.h"

#include <portaudio.h>

#include <atomic>
#include <mutex>

namespace orvel {
namespace {

// PortAudio is initialised once for the process, and devices are queried and
// streams opened and closed one at a time: PortAudio is not thread-safe, and
// ALSA reports a device that is still being closed as busy.
std::mutex g_stream_mutex;

std::optional<std::string> initialise_once() {
  static PaError result = Pa_Initialize();
  if (result != paNoError) return Pa_GetErrorText(result);
  return std::nullopt;
}

std::string error_text(PaError error) {
  if (error == paUnanticipatedHostError) {
    const PaHostErrorInfo* info = Pa_GetLastHostErrorInfo();
    if (info && info->errorText && *info->errorText) return info->errorText;
  }
  return Pa_GetErrorText(error);
}

PaStreamParameters input_parameters(PaDeviceIndex device, int channels) {
  PaStreamParameters parameters{};
  parameters.device = device;
  parameters.channelCount = channels;
  parameters.sampleFormat = paFloat32;
  parameters.suggestedLatency = Pa_GetDeviceInfo(device)->defaultLowInputLatency;
  return parameters;
}

class PortAudioStream final : public CaptureStream {
 public:
  explicit PortAudioStream(RawCaptureHandler handler) : handler_(std::move(handler)) {}
  ~PortAudioStream() override { stop(); }
  PortAudioStream(const PortAudioStream&) = delete;
  PortAudioStream& operator=(const PortAudioStream&) = delete;

  std::optional<std::string> open(const InputConfig& config) {
    std::lock_guard lock(g_stream_mutex);
    const PaStreamParameters parameters = input_parameters(Pa_GetDefaultInputDevice(), config.channels);
    PaError error = Pa_OpenStream(&stream_, &parameters, nullptr, config.sample_rate, paFramesPerBufferUnspecified,
                                  paNoFlag, &PortAudioStream::on_audio, this);
    if (error != paNoError) {
      stream_ = nullptr;
      return error_text(error);
    }
    return std::nullopt;
  }

  std::optional<std::string> start() override {
    PaError error = Pa_StartStream(stream_);
    if (error != paNoError) return error_text(error);
    running_ = true;
    return std::nullopt;
  }

  void stop() override {
    std::lock_guard lock(g_stream_mutex);
    if (!stream_) return;
    running_ = false;
    Pa_StopStream(stream_);
    Pa_CloseStream(stream_);
    stream_ = nullptr;
  }

  // A stream whose device went away stops being active without a callback
  // telling anyone; it is noticed here.
  std::optional<std::string> failure() override {
    if (!running_ || !stream_) return std::nullopt;
    PaError active = Pa_IsStreamActive(stream_);
    if (active < 0) return error_text(active);
    if (active == 0) return "the input stream ended";
    return std::nullopt;
  }

 private:
  static int on_audio(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
                      PaStreamCallbackFlags, void* self) noexcept {
    if (!input) return paContinue;
    try {
      static_cast<PortAudioStream*>(self)->handler_(input, frames);
    } catch (...) {
      // Nothing may cross into PortAudio; a lost block is all that happens.
    }
    return paContinue;
  }

  RawCaptureHandler handler_;
  PaStream* stream_ = nullptr;
  std::atomic<bool> running_{false};
};

}  // namespace

std::variant<InputConfig, AudioInput::NoDevice, std::string> PortAudioInput::default_input() {
  if (auto error = initialise_once()) return *error;
  std::lock_guard lock(g_stream_mutex);
  const PaDeviceIndex device = Pa_GetDefaultInputDevice();
  if (device == paNoDevice) return NoDevice{};
  const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
  if (!info || info->maxInputChannels < 1) return NoDevice{};
  // One channel is all the dictation uses; a device that cannot deliver it
  // alone is asked for two (the left one is kept).
  InputConfig config{1, info->defaultSampleRate, SampleFormat::F32};
  const PaStreamParameters mono = input_parameters(device, 1);
  if (Pa_IsFormatSupported(&mono, nullptr, config.sample_rate) != paFormatIsSupported) {
    config.channels = info->maxInputChannels >= 2 ? 2 : info->maxInputChannels;
  }
  return config;
}

std::variant<std::unique_ptr<CaptureStream>, std::string> PortAudioInput::open_input(const InputConfig& config,
                                                                                      RawCaptureHandler handler) {
  if (auto error = initialise_once()) return *error;
  auto stream = std::make_unique<PortAudioStream>(std::move(handler));
  if (auto error = stream->open(config)) return *error;
  return std::unique_ptr<CaptureStream>(std::move(stream));
}

}  // namespace orvel
