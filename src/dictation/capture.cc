/*
 * Turns captured audio buffers into mono float blocks and hands them from one thread to another.
 * The conversions keep the first channel of each frame and scale integers to the range from -1 to
 * just under 1. The channel queues blocks under one mutex, and a send wakes a waiting receiver.
 * Closing the sending side still lets the receiver empty the queue, while closing the receiving
 * side discards what is queued.
 */
#include "dictation/capture.h"

namespace orvel {
namespace {

template <typename T, typename Convert>
Samples first_channel(const T* interleaved, std::size_t frames, int channels, Convert convert) {
  Samples out(frames);
  // A channel count of 0 or less is read as mono. With 3 channels, frames 0 and 1 come from
  // indexes 0 and 3.
  const std::size_t stride = channels > 0 ? static_cast<std::size_t>(channels) : 1;
  for (std::size_t i = 0; i < frames; ++i) out[i] = convert(interleaved[i * stride]);
  return out;
}

}  // namespace

std::string_view sample_format_name(SampleFormat format) {
  switch (format) {
    case SampleFormat::F32: return "F32";
    case SampleFormat::I16: return "I16";
    case SampleFormat::U16: return "U16";
    case SampleFormat::I8: return "I8";
    case SampleFormat::I32: return "I32";
    case SampleFormat::I64: return "I64";
    case SampleFormat::U8: return "U8";
    case SampleFormat::U32: return "U32";
    case SampleFormat::U64: return "U64";
    case SampleFormat::F64: return "F64";
  }
  return "unknown";
}

Samples capture_samples_f32(const float* interleaved, std::size_t frames, int channels) {
  return first_channel(interleaved, frames, channels, [](float x) { return x; });
}

Samples capture_samples_i16(const std::int16_t* interleaved, std::size_t frames, int channels) {
  return first_channel(interleaved, frames, channels, [](std::int16_t x) { return static_cast<float>(x) / 32768.0f; });
}

// Unsigned samples rest at 32768: 0 gives -1, 32768 gives 0 and 65535 gives 32767/32768.
Samples capture_samples_u16(const std::uint16_t* interleaved, std::size_t frames, int channels) {
  return first_channel(interleaved, frames, channels,
                       [](std::uint16_t x) { return (static_cast<float>(x) - 32768.0f) / 32768.0f; });
}

bool BlockChannel::send(Samples block) {
  {
    std::lock_guard lock(mutex_);
    if (receiving_closed_ || sending_closed_) return false;
    blocks_.push_back(std::move(block));
  }
  ready_.notify_one();
  return true;
}

std::optional<Samples> BlockChannel::receive_for(std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  // The condition is tested before any wait and after every wake-up, so a zero timeout only looks
  // at the queue and a spurious wake-up does not end the wait.
  ready_.wait_for(lock, timeout, [this] { return !blocks_.empty() || sending_closed_; });
  if (blocks_.empty()) return std::nullopt;
  Samples block = std::move(blocks_.front());
  blocks_.pop_front();
  return block;
}

std::optional<Samples> BlockChannel::try_receive() { return receive_for(std::chrono::milliseconds(0)); }

void BlockChannel::close_sending() {
  {
    std::lock_guard lock(mutex_);
    sending_closed_ = true;
  }
  ready_.notify_all();
}

void BlockChannel::close_receiving() {
  std::lock_guard lock(mutex_);
  receiving_closed_ = true;
  blocks_.clear();
}

bool BlockChannel::sending_closed() const {
  std::lock_guard lock(mutex_);
  return sending_closed_;
}

}  // namespace orvel
