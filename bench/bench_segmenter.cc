// Cost of the speech segmenter per second of microphone audio: ten minutes
// of alternating speech-like tone and pauses over noise at 16 and 48 kHz,
// fed in 10 ms capture buffers, beside a plain pass that only sums the
// squares of the same samples (the least any loudness gate must do).
//
//   build/bench_segmenter [minutes]      (default 10)
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>

#include "segmenter/segmenter.h"

namespace {

orvel::Samples recording(float rate, int minutes) {
  std::mt19937 random(12);
  std::uniform_real_distribution<float> noise(-0.003f, 0.003f);
  orvel::Samples out(static_cast<std::size_t>(rate * 60 * minutes));
  for (std::size_t i = 0; i < out.size(); ++i) {
    const float t = i / rate;
    const bool speaking = std::fmod(t, 6.0f) < 4.0f;  // 4 s of speech, 2 s of pause
    out[i] = noise(random) + (speaking ? 0.2f * std::sin(2 * 3.14159265f * 220 * t) : 0.0f);
  }
  return out;
}

template <typename Fn>
double seconds(Fn fn) {
  auto start = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int minutes = argc > 1 ? std::atoi(argv[1]) : 10;
  if (minutes < 1) return 1;
  for (float rate : {16000.0f, 48000.0f}) {
    const orvel::Samples audio = recording(rate, minutes);
    const std::size_t buffer = static_cast<std::size_t>(rate / 100);
    std::size_t segments = 0;
    const double segmenter = seconds([&] {
      orvel::Segmenter s(rate);
      for (std::size_t at = 0; at < audio.size(); at += buffer) {
        segments += s.feed(audio.data() + at, std::min(buffer, audio.size() - at)).size();
      }
    });
    volatile float sink = 0;
    const double reference = seconds([&] {
      float sum = 0;
      for (float x : audio) sum += x * x;
      sink = sum;
    });
    const double audio_seconds = audio.size() / rate;
    std::printf("%5.0f Hz: %.1f us per second of audio (%zu segments), %.1fx the plain sum of squares\n", rate,
                segmenter / audio_seconds * 1e6, segments, segmenter / reference);
  }
  return 0;
}
