/*
 * Drives the dictation engine through its bridge command with a fake microphone, recogniser,
 * download and clock. The engine's own threads are real, so the tests wait by polling in short
 * sleeps with an upper bound. Audio played by a test passes through the handler the engine
 * installed, and the results come back as polled events. The fixture builds the engine on first
 * use, so a test that changes the handshake limit must do so before its first request. The last
 * tests check the sample conversion and the block channel alone.
 */
#include "dictation/dictation.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace orvel {
namespace {

using json = nlohmann::json;
using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A microphone under the test's control: the test plays blocks through the
// handler the dictation installed, as the audio library's thread would.
class FakeStream : public CaptureStream {
 public:
  std::optional<std::string> start_error;
  // Lets a test make the microphone slower than the start request's patience.
  std::chrono::milliseconds start_delay{0};
  // Set on the dictation thread and read by the test, hence atomic.
  std::atomic<bool> started{false}, stopped{false};
  // Guards failure_text, which a test sets while the dictation loop asks for it on each pass.
  std::mutex mutex;
  std::optional<std::string> failure_text;

  std::optional<std::string> start() override {
    std::this_thread::sleep_for(start_delay);
    if (start_error) return start_error;
    started = true;
    return std::nullopt;
  }
  void stop() override { stopped = true; }
  std::optional<std::string> failure() override {
    std::lock_guard lock(mutex);
    return failure_text;
  }
};

// A fake platform whose settings are copied into a new stream at each open. The handler and stream
// fields hold those of the latest open, so a test with two dictations must keep the first stream
// itself.
class FakeAudio : public AudioInput {
 public:
  std::variant<InputConfig, NoDevice, std::string> device = InputConfig{1, 16000, SampleFormat::F32};
  std::optional<std::string> open_error;
  std::optional<std::string> start_error;
  std::chrono::milliseconds start_delay{0};

  std::mutex mutex;
  std::condition_variable opened;
  RawCaptureHandler handler;
  // Shared with the dictation's own stream object, so a test can still read the flags after the
  // dictation has destroyed its part.
  std::shared_ptr<FakeStream> stream;

  std::variant<InputConfig, NoDevice, std::string> default_input() override { return device; }
  std::variant<std::unique_ptr<CaptureStream>, std::string> open_input(const InputConfig&,
                                                                        RawCaptureHandler h) override {
    if (open_error) return *open_error;
    auto s = std::make_shared<FakeStream>();
    s->start_error = start_error;
    s->start_delay = start_delay;
    {
      std::lock_guard lock(mutex);
      handler = std::move(h);
      stream = s;
    }
    opened.notify_all();
    // The dictation owns a stream that forwards to the shared fake.
    struct Forward : CaptureStream {
      std::shared_ptr<FakeStream> s;
      std::optional<std::string> start() override { return s->start(); }
      void stop() override { s->stop(); }
      std::optional<std::string> failure() override { return s->failure(); }
    };
    auto forward = std::make_unique<Forward>();
    forward->s = s;
    return std::unique_ptr<CaptureStream>(std::move(forward));
  }

  void play(const void* data, std::size_t frames) {
    RawCaptureHandler h;
    {
      std::lock_guard lock(mutex);
      // Copied under the lock but called outside it, so conversion and queueing do not run with
      // the fake's mutex held.
      h = handler;
    }
    h(data, frames);
  }
  void play(const Samples& mono) { play(mono.data(), mono.size()); }
};

// Answers each segment with its rate and length, or with a fixed text.
struct FakeRecognizer : Recognizer {
  std::optional<std::string> fixed;
  // Filled on the dictation thread; the tests read it only after they have polled "done".
  std::vector<std::pair<float, std::size_t>>* seen;
  std::optional<std::string> recognize(float rate, const Samples& samples) override {
    if (seen) seen->push_back({rate, samples.size()});
    if (fixed) return fixed;
    // The blanks around the text show that it is trimmed, and the extra member that it is ignored.
    return json{{"text", "  segment of " + std::to_string(samples.size()) + " "}, {"tokens", json::array()}}.dump();
  }
};

Samples tone(std::size_t n, float level) {
  Samples out(n);
  for (std::size_t i = 0; i < n; ++i) out[i] = level * std::sqrt(2.0f) * std::sin(0.17f * i);
  return out;
}

class DictationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name keep tests that run at the same time out of each other's folder.
    folder = fs::temp_directory_path() / ("orvel-dictation-" + std::to_string(::getpid()) + "-" +
                                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(folder);
    // One letter is enough, since the engine only checks that both are regular files and the
    // recogniser is a fake.
    std::ofstream(folder / "model.int8.onnx") << "m";
    std::ofstream(folder / "tokens.txt") << "t";
  }
  void TearDown() override { fs::remove_all(folder); }

  // Builds the engine on the first call. start_wait is copied then, so later changes have no
  // effect, whereas load_model and fixed_text are read anew at each model load.
  DictationEngine& engine() {
    if (!engine_) {
      DictationDeps deps;
      deps.audio = &audio;
      deps.recognizers = [this](const std::string&) -> std::unique_ptr<Recognizer> {
        if (!load_model) return nullptr;
        auto r = std::make_unique<FakeRecognizer>();
        r->fixed = fixed_text;
        r->seen = &seen;
        return r;
      };
      deps.model_folder = [this]() -> std::variant<std::string, BridgeFailure> { return folder.string(); };
      deps.download = [this](const std::string&, const DownloadProgress& progress) {
        // Reports all its progress first and then waits at the gate, so a test can look at a
        // download that stands at 100 but has not ended.
        for (int pct : {10, 50, 100}) progress(pct);
        std::unique_lock lock(download_mutex);
        download_gate.wait(lock, [this] { return release_download; });
        ++downloads;
        return json{{"t", "ready"}};
      };
      // Time moves only when a test sets the offset, so a slow machine cannot trigger the
      // watchdog. The hour's head start makes a session that never polled look far older than the
      // 60 s limit.
      deps.now = [this] { return std::chrono::steady_clock::time_point{} + 1h + clock_offset.load() * 1ms; };
      deps.timings.start_wait = start_wait;
      engine_ = std::make_unique<DictationEngine>(std::move(deps));
    }
    return *engine_;
  }

  BridgeResult ask(const std::string& act, const std::string& label = "main", const std::string& session = "a") {
    json message{{"cmd", "dictate"}, {"act", act}, {"session", session}};
    return engine().dictate(BridgeCall{label, message});
  }
  // A failure is recorded without ending the test, and the caller goes on with a null value.
  json value(const BridgeResult& result) {
    if (auto* f = std::get_if<BridgeFailure>(&result)) ADD_FAILURE() << "failed: " << f->sentence;
    return std::get_if<json>(&result) ? std::get<json>(result) : json();
  }
  std::string failure(const BridgeResult& result) {
    auto* f = std::get_if<BridgeFailure>(&result);
    return f ? f->sentence : "(no failure)";
  }
  // Polls until a "done" arrives (or 5 s pass); every event, in order.
  json poll_until_done(const std::string& label = "main", const std::string& session = "a") {
    json all = json::array();
    for (int i = 0; i < 500; ++i) {
      for (auto& e : value(ask("poll", label, session))) all.push_back(e);
      // Events are gathered across polls, because a "final" and its "done" may arrive in different
      // answers.
      if (!all.empty() && all.back()["t"] == "done") return all;
      std::this_thread::sleep_for(10ms);
    }
    ADD_FAILURE() << "no done: " << all.dump();
    return all;
  }
  static std::vector<std::string> types(const json& events) {
    std::vector<std::string> out;
    for (auto& e : events) out.push_back(e["t"]);
    return out;
  }
  // Half a second of speech after a short silence; returns once the page
  // has been told that speech was heard.
  void speak(const std::string& label = "main", const std::string& session = "a") {
    // At 16 kHz this is 0.1 s of silence and then 0.5 s of tone. No pause follows, so the segment
    // stays open and "heard" is the only event to expect.
    audio.play(Samples(1600, 0.0f));
    audio.play(tone(8000, 0.1f));
    json events = json::array();
    for (int i = 0; i < 300 && events.empty(); ++i) {
      events = value(ask("poll", label, session));
      if (events.empty()) std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(events, (json::array({{{"t", "heard"}}})));
  }

  fs::path folder;
  FakeAudio audio;
  bool load_model = true;
  std::optional<std::string> fixed_text;
  std::vector<std::pair<float, std::size_t>> seen;
  std::chrono::milliseconds start_wait{2000};
  std::atomic<long> clock_offset{0};
  std::mutex download_mutex;
  std::condition_variable download_gate;
  bool release_download = false;
  int downloads = 0;
  std::unique_ptr<DictationEngine> engine_;
};

TEST_F(DictationTest, StatusReportsTheModelAndTheDownload) {
  EXPECT_EQ(value(ask("status")), (json{{"ready", true}, {"downloading", false}, {"pct", 0}, {"mb", 132}}));
  // Either file missing is enough to make the model not ready.
  fs::remove(folder / "tokens.txt");
  EXPECT_EQ(value(ask("status"))["ready"], false);
}

// Covers an absent act, a misspelt one, one that is not a string and a message that is no object;
// all of them fall through to the last answer.
TEST_F(DictationTest, UnknownOrMissingActsAreBadMessages) {
  for (json message : {json{{"cmd", "dictate"}}, json{{"cmd", "dictate"}, {"act", "strat"}},
                       json{{"cmd", "dictate"}, {"act", 3}}, json(nullptr)}) {
    EXPECT_EQ(failure(engine().dictate(BridgeCall{"main", message})), "bad message") << message.dump();
  }
}

// Only the folder function is set. "poll" would otherwise succeed with an empty list, so the
// failure shows that the folder is resolved before the act.
TEST_F(DictationTest, AFolderFailureIsTheAnswer) {
  DictationDeps deps;
  deps.model_folder = []() -> std::variant<std::string, BridgeFailure> { return BridgeFailure{"No home folder."}; };
  DictationEngine e(std::move(deps));
  json message{{"act", "poll"}};
  EXPECT_EQ(failure(e.dictate(BridgeCall{"main", message})), "No home folder.");
}

TEST_F(DictationTest, StartWithoutTheModelFailsAndQueuesNothing) {
  fs::remove(folder / "model.int8.onnx");
  EXPECT_EQ(failure(ask("start")), "The speech model isn't downloaded yet.");
  EXPECT_EQ(value(ask("poll")), json::array());
  // No stream was created, so the refusal came before the microphone was touched.
  EXPECT_FALSE(audio.stream);
}

TEST_F(DictationTest, StopWithoutADictationQueuesExactlyOneDone) {
  EXPECT_EQ(value(ask("poll")), json::array());
  EXPECT_EQ(value(ask("stop")), true);
  EXPECT_EQ(value(ask("poll")), (json::array({{{"t", "done"}}})));
  EXPECT_EQ(value(ask("poll")), json::array());
}

// No pause closes the segment, so its text can only come from the segmenter's finish after the
// stop. Its length is the 1600 silent samples plus the 8000 of tone; speak has already fetched
// "heard".
TEST_F(DictationTest, StopWhileSpeakingDecodesTheOpenSegmentBeforeDone) {
  EXPECT_EQ(value(ask("start")), (json{{"engine", "MedASR"}}));
  EXPECT_TRUE(audio.stream->started);
  speak();
  EXPECT_EQ(value(ask("stop")), true);
  json events = poll_until_done();
  EXPECT_EQ(types(events), (std::vector<std::string>{"final", "done"}));
  EXPECT_EQ(events[0]["text"], "segment of 9600");  // trimmed; the pre-roll's silent frames included
  EXPECT_TRUE(audio.stream->stopped);
}

TEST_F(DictationTest, APauseEndsASegmentWhileListening) {
  ask("start");
  speak();
  // One second of silence closes the segment while the microphone stays on, so the later stop has
  // nothing left to decode and brings only "done".
  audio.play(Samples(16000, 0.0f));
  json events = json::array();
  for (int i = 0; i < 300 && events.empty(); ++i) {
    for (auto& e : value(ask("poll"))) events.push_back(e);
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(types(events), (std::vector<std::string>{"final"}));
  ask("stop");
  EXPECT_EQ(types(poll_until_done()), (std::vector<std::string>{"done"}));
}

TEST_F(DictationTest, StopBeforeAnySpeechQueuesOnlyDone) {
  ask("start");
  // Two seconds of silence open no segment, so the recogniser is never called.
  audio.play(Samples(32000, 0.0f));
  ask("stop");
  EXPECT_EQ(types(poll_until_done()), (std::vector<std::string>{"done"}));
  EXPECT_TRUE(seen.empty());
}

TEST_F(DictationTest, WhitespaceResultsQueueNoFinal) {
  fixed_text = json{{"text", "   "}}.dump();
  ask("start");
  speak();
  ask("stop");
  EXPECT_EQ(types(poll_until_done()), (std::vector<std::string>{"done"}));
  // The segment did reach the recogniser; only its blank result was dropped.
  EXPECT_EQ(seen.size(), 1u);
}

// Both dictations belong to the same session, so the "done" of the first arrives in the queue the
// second uses. The final stop still reaches the second, because the first left the newer entry in
// place when it ended.
TEST_F(DictationTest, ASecondStartEndsTheFirstDictation) {
  ask("start");
  // Kept here because the next open replaces the fake's stream.
  auto first = audio.stream;
  EXPECT_EQ(value(ask("start")), (json{{"engine", "MedASR"}}));
  auto second = audio.stream;
  EXPECT_EQ(types(poll_until_done()), (std::vector<std::string>{"done"}));
  EXPECT_TRUE(first->stopped);
  EXPECT_FALSE(second->stopped);
  ask("stop");
  EXPECT_EQ(types(poll_until_done()), (std::vector<std::string>{"done"}));
  EXPECT_TRUE(second->stopped);
}

// A session is the window label together with the page's id, so a change in either one makes
// another page. Both foreign stops must leave the stream running and the speaker's events
// untouched.
TEST_F(DictationTest, EventsGoOnlyToThePageThatStarted) {
  ask("start", "main", "report-1");
  speak("main", "report-1");
  // Another page (another window, or the same window reloaded) cannot stop
  // it and sees none of its events; its own stop answers with its own done.
  EXPECT_EQ(value(ask("stop", "page2", "report-2")), true);
  EXPECT_EQ(value(ask("poll", "page2", "report-2")), (json::array({{{"t", "done"}}})));
  EXPECT_EQ(value(ask("stop", "main", "reloaded")), true);
  EXPECT_EQ(value(ask("poll", "main", "reloaded")), (json::array({{{"t", "done"}}})));
  EXPECT_FALSE(audio.stream->stopped);
  ask("stop", "main", "report-1");
  EXPECT_EQ(types(poll_until_done("main", "report-1")), (std::vector<std::string>{"final", "done"}));
  EXPECT_EQ(value(ask("poll", "page2", "report-2")), json::array());
}

TEST_F(DictationTest, ADictationWhosePageStopsPollingEnds) {
  ask("start", "main", "a");
  // The page polls for the last time at 59.0 s. At 118.5 s that is 59.5 s ago and the dictation
  // goes on; at 119.001 s it is 60.001 s ago, past the 60 s limit.
  clock_offset = 59'000;
  ask("poll", "main", "a");
  // Another page keeps polling; the dictation's own page falls silent.
  clock_offset = 118'500;
  for (int i = 0; i < 5; ++i) {
    ask("poll", "page2", "b");
    // Five sleeps of 50 ms span more than two passes of the loop, enough for the watchdog to act
    // if it heeded the wrong page or limit.
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_FALSE(audio.stream->stopped);
  clock_offset = 119'001;
  for (int i = 0; i < 300 && !audio.stream->stopped; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(audio.stream->stopped);
  // The events outlive the dictation and wait until the page polls again.
  EXPECT_EQ(types(poll_until_done("main", "a")), (std::vector<std::string>{"done"}));
}

TEST_F(DictationTest, AFailingStreamIsReportedAndEndsTheDictation) {
  ask("start");
  speak();
  {
    std::lock_guard lock(audio.stream->mutex);
    // Set after speech was heard, so a segment is open when the stream fails. The error is queued
    // at once, and the open segment is decoded afterwards, ahead of "done".
    audio.stream->failure_text = "device unplugged";
  }
  json events = poll_until_done();
  EXPECT_EQ(types(events), (std::vector<std::string>{"error", "final", "done"}));
  EXPECT_EQ(events[0]["message"], "The microphone stopped: device unplugged");
}

TEST_F(DictationTest, AModelThatCannotBeLoadedGivesErrorThenDone) {
  load_model = false;
  // The start succeeds because the handshake is answered as soon as the microphone runs, before
  // the model is loaded.
  EXPECT_EQ(value(ask("start")), (json{{"engine", "MedASR"}}));
  json events = poll_until_done();
  EXPECT_EQ(events, json::parse(R"([{"t":"error","message":"The speech model could not be loaded."},{"t":"done"}])"));
  EXPECT_TRUE(audio.stream->stopped);
}

// The cases follow the steps of opening a microphone: finding the device, checking its format,
// opening the stream and starting it. Each failure must come back as the answer itself, with
// nothing left to poll.
TEST_F(DictationTest, StartFailuresAreTheAnswerAndQueueNothing) {
  struct Case {
    std::variant<InputConfig, AudioInput::NoDevice, std::string> device;
    std::optional<std::string> open_error, start_error;
    std::string sentence;
  };
  const std::string open = "The microphone could not be opened. Check that it is connected and switched on in "
                           "Settings › Sound › Input, and that no other program is using it. (";
  const std::vector<Case> cases = {
      {AudioInput::NoDevice{}, {}, {}, "No microphone was found."},
      {std::string("Invalid device"), {}, {}, open + "Invalid device)"},
      {InputConfig{1, 16000, SampleFormat::I32}, {}, {}, "This microphone's format (I32) isn't supported."},
      {InputConfig{1, 16000, SampleFormat::F64}, {}, {}, "This microphone's format (F64) isn't supported."},
      {InputConfig{1, 16000, SampleFormat::F32}, "Device unavailable", {}, open + "Device unavailable)"},
      {InputConfig{1, 16000, SampleFormat::F32}, {}, "Device busy", "The microphone could not start: Device busy"},
  };
  // One engine serves all the cases, so each start also has to work after a failed one.
  for (const Case& c : cases) {
    audio.device = c.device;
    audio.open_error = c.open_error;
    audio.start_error = c.start_error;
    EXPECT_EQ(failure(ask("start")), c.sentence);
    EXPECT_EQ(value(ask("poll")), json::array());
  }
  // The failed start's flag is still installed: a stop takes it and queues no "done".
  ask("stop");
  EXPECT_EQ(value(ask("poll")), json::array());
}

TEST_F(DictationTest, AMicrophoneSlowerThanTheHandshakeIsStoppedQuietly) {
  // The request gives up after 100 ms while the microphone needs 400 ms. The thread then finds its
  // answer refused, stops the stream and queues neither an error nor "done".
  start_wait = 100ms;
  audio.start_delay = 400ms;
  EXPECT_EQ(failure(ask("start")), "The microphone did not start.");
  for (int i = 0; i < 100 && !(audio.stream && audio.stream->stopped); ++i) std::this_thread::sleep_for(10ms);
  ASSERT_TRUE(audio.stream);
  EXPECT_TRUE(audio.stream->stopped);
  // Leaves time for a wrongly queued event to show up before the queue is checked.
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(value(ask("poll")), json::array());
}

TEST_F(DictationTest, AStereoMicrophoneIsSegmentedOnItsLeftChannelAtItsOwnRate) {
  // At 48 kHz, 4800 frames are 0.1 s of silence and 24000 are 0.5 s of tone, so one segment of
  // 28800 samples is expected, passed on without resampling.
  audio.device = InputConfig{2, 48000, SampleFormat::I16};
  ask("start");
  std::vector<std::int16_t> stereo;
  auto add = [&](const Samples& left) {
    for (float x : left) {
      stereo.push_back(static_cast<std::int16_t>(x * 32767));
      stereo.push_back(32767);  // a loud right channel that must not count
    }
  };
  add(Samples(4800, 0.0f));
  add(tone(24000, 0.1f));
  // The handler counts frames, not samples, so the interleaved size is halved.
  audio.play(stereo.data(), stereo.size() / 2);
  ask("stop");
  EXPECT_EQ(types(poll_until_done()), (std::vector<std::string>{"heard", "final", "done"}));
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].first, 48000.0f);
  EXPECT_EQ(seen[0].second, 28800u);  // the 0.6 s pre-roll limit at 48 kHz
}

TEST_F(DictationTest, OneDownloadRunsAndItsEventsGoToThePagesThatAsked) {
  // With one file gone the model counts as absent, and the fake download installs nothing, so
  // "ready" stays false in the status even at 100.
  fs::remove(folder / "tokens.txt");
  EXPECT_EQ(value(ask("download", "main", "a")), true);
  // Joins the running download, which the gate holds open, and starts no second one.
  EXPECT_EQ(value(ask("download", "page2", "b")), true);
  for (int i = 0; i < 300 && value(ask("status"))["pct"] != 100; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(value(ask("status")), (json{{"ready", false}, {"downloading", true}, {"pct", 100}, {"mb", 132}}));
  {
    std::lock_guard lock(download_mutex);
    release_download = true;
  }
  download_gate.notify_all();
  json events = json::array();
  for (int i = 0; i < 300 && (events.empty() || events.back()["t"] != "ready"); ++i) {
    for (auto& e : value(ask("poll", "main", "a"))) events.push_back(e);
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(types(events), (std::vector<std::string>{"progress", "progress", "progress", "ready"}));
  EXPECT_EQ(events[1]["pct"], 50);
  // Holds as soon as "ready" has been polled, because the flag is cleared before that event is
  // queued.
  EXPECT_EQ(value(ask("status"))["downloading"], false);
  EXPECT_EQ(downloads, 1);
  // This page may have joined after some progress was reported, so only its last event is certain.
  EXPECT_EQ(types(value(ask("poll", "page2", "b"))).back(), "ready");
  EXPECT_EQ(value(ask("poll", "page3", "c")), json::array());
}

TEST_F(DictationTest, DownloadWithTheModelPresentDoesNothing) {
  EXPECT_EQ(value(ask("download")), true);
  EXPECT_EQ(value(ask("status"))["downloading"], false);
}

// The fillers 5 and 9 sit in the other channels and must not appear. The integers cover the ends
// of the range: the lowest value gives exactly -1, the highest unsigned one stays just below 1.
TEST(CaptureSamples, ConvertTheFirstChannel) {
  const std::int16_t i16[] = {-32768, 5, 16384, 5};
  EXPECT_EQ(capture_samples_i16(i16, 2, 2), (Samples{-1.0f, 0.5f}));
  const std::uint16_t u16[] = {0, 32768, 65535};
  EXPECT_EQ(capture_samples_u16(u16, 3, 1), (Samples{-1.0f, 0.0f, 32767.0f / 32768.0f}));
  const float f32[] = {0.25f, 9, 9, -0.5f, 9, 9};
  EXPECT_EQ(capture_samples_f32(f32, 2, 3), (Samples{0.25f, -0.5f}));
}

TEST(BlockChannelTest, BlocksAfterTheReceiverHasGoneAreDropped) {
  BlockChannel channel;
  EXPECT_TRUE(channel.send(Samples{1}));
  EXPECT_EQ(channel.try_receive(), Samples{1});
  channel.close_receiving();
  EXPECT_FALSE(channel.send(Samples{2}));
  // The refused block was not queued, so the channel is empty and the call returns at once.
  EXPECT_FALSE(channel.try_receive());
}

}  // namespace
}  // namespace orvel
