#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "segmenter/segmenter.h"

namespace orvel {

// Sample formats an input device may report; only F32, I16 and U16 are taken.
enum class SampleFormat { F32, I16, U16, I8, I32, I64, U8, U32, U64, F64 };

// "F32", "I16", ... as shown in the unsupported-format sentence.
std::string_view sample_format_name(SampleFormat format);

struct InputConfig {
  int channels = 1;
  double sample_rate = 16000;
  SampleFormat format = SampleFormat::F32;
};

// The first channel of an interleaved buffer of `frames` frames, as floats.
Samples capture_samples_f32(const float* interleaved, std::size_t frames, int channels);
Samples capture_samples_i16(const std::int16_t* interleaved, std::size_t frames, int channels);
Samples capture_samples_u16(const std::uint16_t* interleaved, std::size_t frames, int channels);

// Unbounded first-in-first-out channel of audio blocks from the capture
// thread to the dictation thread. Sending never waits; a block sent after
// the receiver has gone is dropped.
class BlockChannel {
 public:
  // False when the receiving side has gone (the block is dropped).
  bool send(Samples block);
  // The next block, waiting up to `timeout`; none on time-out or when the
  // sending side has closed and nothing is left.
  std::optional<Samples> receive_for(std::chrono::milliseconds timeout);
  std::optional<Samples> try_receive();
  void close_sending();
  void close_receiving();
  bool sending_closed() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<Samples> blocks_;
  bool sending_closed_ = false;
  bool receiving_closed_ = false;
};

// A running input stream. The audio library reports a failed stream through
// its calls rather than a callback, so the dictation loop asks each pass.
class CaptureStream {
 public:
  virtual ~CaptureStream() = default;
  // The platform's error text when the stream does not start.
  virtual std::optional<std::string> start() = 0;
  virtual void stop() = 0;
  // The platform's error text once the stream has failed while running.
  virtual std::optional<std::string> failure() = 0;
};

// Receives each captured buffer: interleaved samples of the stream's format.
// Runs on the audio library's thread and must not block.
using RawCaptureHandler = std::function<void(const void* interleaved, std::size_t frames)>;

// The microphone side of the platform; PortAudio in the program, fakes in tests.
class AudioInput {
 public:
  struct NoDevice {};
  virtual ~AudioInput() = default;
  // The default input device's default configuration; NoDevice when there
  // is none, else the platform's error text when it cannot be read.
  virtual std::variant<InputConfig, NoDevice, std::string> default_input() = 0;
  // An input stream on the default device, or the platform's error text.
  virtual std::variant<std::unique_ptr<CaptureStream>, std::string> open_input(const InputConfig& config,
                                                                                RawCaptureHandler handler) = 0;
};

}  // namespace orvel
