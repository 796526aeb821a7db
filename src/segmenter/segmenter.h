#pragma once
#include <cstddef>
#include <optional>
#include <vector>

namespace orvel {

// Cuts a mono stream of float samples (nominally -1..1, at the device's own
// rate) into segments of speech for an offline recogniser: the loudness of
// 50 ms frames is compared with an adaptive noise floor, a short pre-roll
// keeps the first syllable, and a pause or the maximum length ends a segment.
// All arithmetic is single precision, so the frame counts below are exact.
struct SegmenterTuning {
  float frame_seconds;            // frame length; each frame adds this much to the counters
  float pre_roll_seconds;         // audio kept before speech starts
  float tail_keep_seconds;        // end of a finished segment kept as the next pre-roll
  float min_speech_seconds;       // a finished segment with less speech is dropped
  float max_segment_seconds;      // a segment is cut at this length
  float long_segment_seconds;     // beyond this length the short pause ends a segment
  float end_silence_seconds;      // pause that ends a segment of at most long_segment_seconds
  float end_silence_long_seconds; // pause that ends a longer one
  float noise_floor_start;
  float noise_floor_min;
  float noise_floor_max;
  float noise_floor_rise;         // growth per frame that is not quieter than the floor
  float speech_ratio;             // speech: RMS above this many times the floor ...
  float speech_min_rms;           // ... and above this absolute level
};

inline constexpr SegmenterTuning kSegmenterTuning{
    .frame_seconds = 0.05f,
    .pre_roll_seconds = 0.6f,
    .tail_keep_seconds = 0.3f,
    .min_speech_seconds = 0.2f,
    .max_segment_seconds = 55.0f,
    .long_segment_seconds = 30.0f,
    .end_silence_seconds = 0.7f,
    .end_silence_long_seconds = 0.25f,
    .noise_floor_start = 0.01f,
    .noise_floor_min = 0.00001f,
    .noise_floor_max = 0.05f,
    .noise_floor_rise = 1.0012f,
    .speech_ratio = 3.0f,
    .speech_min_rms = 0.004f,
};

using Samples = std::vector<float>;

class Segmenter {
 public:
  explicit Segmenter(float rate, const SegmenterTuning& tuning = kSegmenterTuning);

  // The segments that finished within `samples`, in order; usually none.
  // A trailing part shorter than a frame waits for the next call.
  std::vector<Samples> feed(const float* samples, std::size_t count);
  std::vector<Samples> feed(const Samples& samples) { return feed(samples.data(), samples.size()); }

  // Closes the open segment; returns it when it holds enough speech.
  std::optional<Samples> finish();

  bool in_segment() const { return in_segment_; }
  float noise_floor() const { return noise_floor_; }
  // The newest pre-roll samples (at most the pre-roll length).
  Samples pre_roll() const;

  std::size_t frame_length() const { return frame_; }

 private:
  void take_frame(const float* frame, std::vector<Samples>& finished);

  SegmenterTuning tuning_;
  float rate_;
  std::size_t frame_;
  std::size_t pre_roll_limit_;
  std::size_t tail_;
  Samples pending_;
  Samples pre_roll_;
  Samples segment_;
  float noise_floor_;
  float speech_seconds_ = 0;
  float silence_seconds_ = 0;
  float segment_seconds_ = 0;
  bool in_segment_ = false;
};

}  // namespace orvel
