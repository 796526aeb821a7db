/*
 * Splits a stream of samples into stretches of speech by comparing each frame's loudness with a
 * noise floor that adapts as it goes. Input of any size is queued and cut into whole frames, so
 * the result does not depend on how the caller divides it. Each frame either extends the open
 * segment or goes into the pre-roll, from which the next segment opens. Closing a segment hands
 * its tail back as the new pre-roll.
 */
#include "segmenter/segmenter.h"

#include <algorithm>
#include <cmath>

namespace orvel {
namespace {

// A negative or NaN product gives 0, because converting it to an unsigned type would be undefined.
std::size_t samples_in(float seconds, float rate) {
  float product = seconds * rate;
  return product > 0 ? static_cast<std::size_t>(product) : 0;
}

float rms(const float* frame, std::size_t length) {
  float sum = 0;
  for (std::size_t i = 0; i < length; ++i) sum += frame[i] * frame[i];
  return std::sqrt(sum / static_cast<float>(length));
}

}  // namespace

// A frame has at least one sample, or the loop in feed() would never advance: at a rate of 10,
// 0.05 s is 0.5 samples, which truncates to 0.
Segmenter::Segmenter(float rate, const SegmenterTuning& tuning)
    : tuning_(tuning),
      rate_(rate),
      frame_(std::max<std::size_t>(1, samples_in(tuning.frame_seconds, rate))),
      pre_roll_limit_(samples_in(tuning.pre_roll_seconds, rate)),
      tail_(samples_in(tuning.tail_keep_seconds, rate)),
      noise_floor_(tuning.noise_floor_start) {}

std::vector<Samples> Segmenter::feed(const float* samples, std::size_t count) {
  std::vector<Samples> finished;
  pending_.insert(pending_.end(), samples, samples + count);
  std::size_t used = 0;
  while (pending_.size() - used >= frame_) {
    take_frame(pending_.data() + used, finished);
    used += frame_;
  }
  // Erased once after the loop, so the frame pointers stay valid and less than one frame remains.
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(used));
  return finished;
}

void Segmenter::take_frame(const float* frame, std::vector<Samples>& finished) {
  const float level = rms(frame, frame_);
  // The floor drops at once to a quieter frame but climbs only slowly. From 0.01, a frame at 0.1
  // lifts it to 0.010012, so the speech threshold is about 0.03.
  if (noise_floor_ > level) {
    noise_floor_ = std::max(level, tuning_.noise_floor_min);
  } else {
    noise_floor_ = std::min(noise_floor_ * tuning_.noise_floor_rise, tuning_.noise_floor_max);
  }
  const bool speech = level > std::max(tuning_.speech_ratio * noise_floor_, tuning_.speech_min_rms);

  if (in_segment_) {
    segment_.insert(segment_.end(), frame, frame + frame_);
    segment_seconds_ += tuning_.frame_seconds;
    if (speech) {
      speech_seconds_ += tuning_.frame_seconds;
      silence_seconds_ = 0;
    } else {
      silence_seconds_ += tuning_.frame_seconds;
    }
    const float end_silence = segment_seconds_ > tuning_.long_segment_seconds ? tuning_.end_silence_long_seconds
                                                                              : tuning_.end_silence_seconds;
    if (segment_seconds_ >= tuning_.max_segment_seconds || silence_seconds_ >= end_silence) {
      if (auto segment = finish()) finished.push_back(std::move(*segment));
    }
    return;
  }

  // The pre-roll is trimmed lazily (at twice its limit) so that idle frames
  // do not shift the whole buffer each time; only its newest
  // pre_roll_limit_ samples ever count.
  pre_roll_.insert(pre_roll_.end(), frame, frame + frame_);
  // At 16 kHz the buffer grows to 20800 samples, then shrinks to 9600.
  if (pre_roll_.size() > 2 * pre_roll_limit_ + frame_) {
    pre_roll_.erase(pre_roll_.begin(), pre_roll_.end() - static_cast<std::ptrdiff_t>(pre_roll_limit_));
  }
  if (!speech) return;
  const std::size_t kept = std::min(pre_roll_.size(), pre_roll_limit_);
  // The pre-roll already includes the current frame, so it is not appended again.
  segment_.assign(pre_roll_.end() - static_cast<std::ptrdiff_t>(kept), pre_roll_.end());
  pre_roll_.clear();
  in_segment_ = true;
  // The pre-roll counts towards the segment's length but not towards its speech.
  segment_seconds_ = static_cast<float>(segment_.size()) / rate_;
  speech_seconds_ = tuning_.frame_seconds;
  silence_seconds_ = 0;
}

std::optional<Samples> Segmenter::finish() {
  if (!in_segment_) return std::nullopt;
  in_segment_ = false;
  Samples taken = std::move(segment_);
  segment_.clear();
  const std::size_t kept = std::min(taken.size(), tail_);
  // The tail is kept even when the segment is dropped for too little speech.
  pre_roll_.assign(taken.end() - static_cast<std::ptrdiff_t>(kept), taken.end());
  if (speech_seconds_ >= tuning_.min_speech_seconds) return taken;
  return std::nullopt;
}

Samples Segmenter::pre_roll() const {
  const std::size_t kept = std::min(pre_roll_.size(), pre_roll_limit_);
  return Samples(pre_roll_.end() - static_cast<std::ptrdiff_t>(kept), pre_roll_.end());
}

}  // namespace orvel
