#include "segmenter/segmenter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace orvel {
namespace {

constexpr float kRate = 16000;
constexpr std::size_t kFrame = 800;  // 50 ms at 16 kHz

// A 440 Hz tone whose RMS is `level`.
Samples tone(std::size_t frames, float level, float rate = kRate, std::size_t frame = kFrame) {
  Samples out(frames * frame);
  const float amplitude = level * std::sqrt(2.0f);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = amplitude * std::sin(2 * 3.14159265f * 440 * i / rate);
  return out;
}
Samples silence(std::size_t frames, std::size_t frame = kFrame) { return Samples(frames * frame, 0.0f); }
Samples join(std::initializer_list<Samples> parts) {
  Samples out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

TEST(Segmenter, DerivedLengthsFollowTheRate) {
  for (auto [rate, frame, pre_roll] : {std::tuple{16000.0f, 800u, 9600u}, {48000.0f, 2400u, 28800u}, {10.0f, 1u, 6u}}) {
    Segmenter s(rate);
    EXPECT_EQ(s.frame_length(), frame) << rate;
    s.feed(Samples(pre_roll * 4, 0.0f));
    EXPECT_EQ(s.pre_roll().size(), pre_roll) << rate;
  }
}

TEST(Segmenter, FourSpeechFramesAndAPauseMakeOneSegment) {
  Segmenter s(kRate);
  const Samples input = join({silence(1), tone(4, 0.1f), silence(14)});
  auto segments = s.feed(input);
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_EQ(segments[0], input);  // the silent frame from the pre-roll, the speech and the pause
  EXPECT_FALSE(s.in_segment());
  EXPECT_EQ(s.pre_roll(), Samples(input.end() - 4800, input.end()));
}

TEST(Segmenter, ThreeSpeechFramesAreTooLittleSpeech) {
  Segmenter s(kRate);
  EXPECT_TRUE(s.feed(join({silence(1), tone(3, 0.1f), silence(14)})).empty());
  EXPECT_FALSE(s.in_segment());
}

TEST(Segmenter, ThirteenSilentFramesDoNotEndASegment) {
  Segmenter s(kRate);
  EXPECT_TRUE(s.feed(join({silence(1), tone(4, 0.1f), silence(13)})).empty());
  EXPECT_TRUE(s.in_segment());
  EXPECT_EQ(s.feed(silence(1)).size(), 1u);
}

TEST(Segmenter, ZerosDriveTheFloorToItsMinimumAndAreNotSpeech) {
  Segmenter s(kRate);
  s.feed(silence(1));
  EXPECT_FLOAT_EQ(s.noise_floor(), 0.00001f);
  EXPECT_FALSE(s.in_segment());
}

TEST(Segmenter, QuietSoundAtOrBelowTheAbsoluteLevelIsNeverSpeech) {
  Segmenter s(kRate);
  s.feed(silence(1));  // floor 0.00001: 3x the floor is far below the sound
  s.feed(tone(200, 0.0039f));
  EXPECT_FALSE(s.in_segment());
  s.feed(tone(1, 0.0045f));
  EXPECT_TRUE(s.in_segment());
}

TEST(Segmenter, SteadyNoiseRaisesTheFloorUntilItNoLongerCounts) {
  Segmenter s(kRate);
  s.feed(tone(1, 0.1f));
  EXPECT_FLOAT_EQ(s.noise_floor(), 0.01f * 1.0012f);
  // The floor grows 0.12 % a frame and stops at 0.05.
  s.feed(tone(3000, 0.1f));
  EXPECT_FLOAT_EQ(s.noise_floor(), 0.05f);
  // 0.1 RMS is below 3 x 0.05: nothing is speech any more, the open segment ends.
  EXPECT_FALSE(s.in_segment());
}

TEST(Segmenter, PreRollKeepsTheLastSixTenthsOfASecond) {
  Segmenter s(kRate);
  const Samples before = join({tone(10, 0.001f), silence(20)});
  s.feed(before);
  s.feed(tone(1, 0.1f));
  s.feed(tone(3, 0.1f));
  auto segment = s.feed(silence(14));
  ASSERT_EQ(segment.size(), 1u);
  // 11 silent frames of the pre-roll plus the first speech frame.
  EXPECT_EQ(segment[0].size(), 9600u + 3 * kFrame + 14 * kFrame);
  EXPECT_EQ(Samples(segment[0].begin(), segment[0].begin() + 8800), Samples(before.end() - 8800, before.end()));
}

TEST(Segmenter, ContinuousSpeechIsCutAtFiftyFiveSeconds) {
  Segmenter s(kRate);
  const Samples speech = tone(1300, 0.3f);  // 65 s, loud enough to count however high the floor climbs
  // 0.05 s added up in single precision passes 55 only at the 1101st frame.
  EXPECT_TRUE(s.feed(Samples(speech.begin(), speech.begin() + 1100 * kFrame)).empty());
  auto first = s.feed(Samples(speech.begin() + 1100 * kFrame, speech.begin() + 1101 * kFrame));
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0].size(), 1101 * kFrame);
  // The next segment opens with the last 0.3 s of the one that was cut.
  s.feed(Samples(speech.begin() + 1101 * kFrame, speech.begin() + 1105 * kFrame));
  EXPECT_TRUE(s.in_segment());
  auto rest = s.finish();
  ASSERT_TRUE(rest.has_value());
  EXPECT_EQ(Samples(rest->begin(), rest->begin() + 4800), Samples(first[0].end() - 4800, first[0].end()));
}

TEST(Segmenter, AfterThirtySecondsAQuarterSecondPauseEndsTheSegment) {
  Segmenter s(kRate);
  // Speech level well above the floor's ceiling so it keeps counting.
  s.feed(tone(620, 0.5f));  // 31 s
  EXPECT_TRUE(s.feed(silence(4)).empty());
  EXPECT_EQ(s.feed(silence(1)).size(), 1u);
}

TEST(Segmenter, AShortPartWaitsForTheNextFeed) {
  Segmenter s(kRate);
  EXPECT_TRUE(s.feed(tone(1, 0.1f).data(), 799).empty());
  EXPECT_FALSE(s.in_segment());
  s.feed(Samples{0.0f});
  EXPECT_TRUE(s.in_segment());
}

TEST(Segmenter, AnySplitOfTheInputGivesTheSameSegments) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> noise(-0.002f, 0.002f);
  Samples input = join({silence(30), tone(40, 0.08f), silence(10), tone(6, 0.2f), silence(20), tone(3, 0.2f),
                        silence(30), tone(700, 0.3f), silence(20), tone(30, 0.3f)});
  for (float& x : input) x += noise(random);

  Segmenter whole(kRate);
  auto expected = whole.feed(input);
  if (auto last = whole.finish()) expected.push_back(*last);
  ASSERT_EQ(expected.size(), 3u);  // the last one still open at the end

  for (std::size_t max_piece : {1u, 7u, 799u, 800u, 801u, 4096u, 100000u}) {
    Segmenter pieces(kRate);
    std::vector<Samples> got;
    std::uniform_int_distribution<std::size_t> size(1, max_piece);
    for (std::size_t at = 0; at < input.size();) {
      std::size_t n = std::min(size(random), input.size() - at);
      for (auto& segment : pieces.feed(input.data() + at, n)) got.push_back(std::move(segment));
      at += n;
    }
    if (auto last = pieces.finish()) got.push_back(*last);
    EXPECT_EQ(got, expected) << "pieces of up to " << max_piece;
  }
}

TEST(Segmenter, FinishWithoutAnOpenSegmentReturnsNothing) {
  Segmenter s(kRate);
  s.feed(silence(5));
  EXPECT_FALSE(s.finish().has_value());
}

// Speech made by a real synthesiser, with background noise, must come out as
// one segment per phrase with the boundaries where the pauses are.
TEST(Segmenter, SynthesisedPhrasesInNoiseGiveOneSegmentEach) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("orvel-segmenter-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::vector<std::string> phrases = {"No acute intracranial haemorrhage.",
                                            "The ventricles are normal in size and configuration.",
                                            "Impression: normal study."};
  const float gap_seconds = 2.0f;
  // Each phrase as 16 kHz float samples, then the whole recording with noise.
  std::vector<Samples> spoken;
  for (std::size_t i = 0; i < phrases.size(); ++i) {
    const std::string wav = (dir / ("p" + std::to_string(i) + ".wav")).string();
    const std::string raw = (dir / ("p" + std::to_string(i) + ".raw")).string();
    const std::string command = "espeak-ng -v en -s 150 -w '" + wav + "' '" + phrases[i] + "' && sox '" + wav +
                                "' -r 16000 -c 1 -e floating-point -b 32 -t raw '" + raw + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream in(raw, std::ios::binary);
    Samples samples((fs::file_size(raw)) / sizeof(float));
    in.read(reinterpret_cast<char*>(samples.data()), static_cast<std::streamsize>(samples.size() * sizeof(float)));
    spoken.push_back(std::move(samples));
  }
  const std::string noise_raw = (dir / "noise.raw").string();
  const std::string noise_command = "sox -n -r 16000 -c 1 -e floating-point -b 32 -t raw '" + noise_raw +
                                    "' synth 30 pinknoise vol 0.01";
  ASSERT_EQ(std::system(noise_command.c_str()), 0);
  Samples noise(fs::file_size(noise_raw) / sizeof(float));
  std::ifstream(noise_raw, std::ios::binary).read(reinterpret_cast<char*>(noise.data()),
                                                  static_cast<std::streamsize>(noise.size() * sizeof(float)));
  fs::remove_all(dir);

  // Where the voice really starts and ends: first and last sample above a
  // level no noise-free synthesiser output has in its silences.
  Samples recording(static_cast<std::size_t>(gap_seconds * kRate), 0.0f);
  std::vector<std::pair<float, float>> voiced;
  for (const Samples& phrase : spoken) {
    std::size_t first = 0, last = phrase.size();
    while (first < phrase.size() && std::fabs(phrase[first]) < 0.02f) ++first;
    while (last > first && std::fabs(phrase[last - 1]) < 0.02f) --last;
    voiced.push_back({(recording.size() + first) / kRate, (recording.size() + last) / kRate});
    recording.insert(recording.end(), phrase.begin(), phrase.end());
    recording.insert(recording.end(), static_cast<std::size_t>(gap_seconds * kRate), 0.0f);
  }
  ASSERT_GE(noise.size(), recording.size());
  for (std::size_t i = 0; i < recording.size(); ++i) recording[i] += noise[i];

  Segmenter s(kRate);
  std::vector<std::pair<float, float>> found;
  std::size_t consumed = 0;
  const std::size_t block = 512;  // a typical capture buffer
  for (std::size_t at = 0; at < recording.size(); at += block) {
    const std::size_t n = std::min(block, recording.size() - at);
    for (const Samples& segment : s.feed(recording.data() + at, n)) {
      // A segment ends at the frame boundary reached so far.
      const float end = ((at + n) / kFrame * kFrame) / kRate;
      found.push_back({end - segment.size() / kRate, end});
    }
    consumed = at + n;
  }
  ASSERT_EQ(consumed, recording.size());
  ASSERT_EQ(found.size(), phrases.size());
  for (std::size_t i = 0; i < found.size(); ++i) {
    // The segment opens with the 0.6 s pre-roll and closes after the 0.7 s pause.
    EXPECT_NEAR(found[i].first, voiced[i].first - 0.6f, 0.1f) << "phrase " << i;
    EXPECT_NEAR(found[i].second, voiced[i].second + 0.7f, 0.1f) << "phrase " << i;
  }
}

}  // namespace
}  // namespace orvel
