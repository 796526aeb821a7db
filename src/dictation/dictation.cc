/*
 * Answers a page's dictation requests and runs the work behind them on detached threads. A start
 * request launches a thread that opens the microphone, reports through a handshake whether it
 * runs, then loads the recogniser and feeds captured blocks through the segmenter. Recognised
 * text, errors and the end mark go into a queue per session, which the page empties by polling.
 * Requests and threads meet only in the shared state and the handshake: a stop request just sets a
 * flag, and the thread then finishes what it holds and queues "done" last.
 */
#include "dictation/dictation.h"

#include <condition_variable>
#include <filesystem>
#include <thread>

namespace orvel {

using json = nlohmann::json;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::string_view kBadMessage = "bad message";
constexpr std::string_view kModelMissing = "The speech model isn't downloaded yet.";
constexpr std::string_view kMicrophoneDidNotStart = "The microphone did not start.";
constexpr std::string_view kNoMicrophone = "No microphone was found.";
constexpr std::string_view kModelNotLoaded = "The speech model could not be loaded.";
constexpr std::string_view kEngineName = "MedASR";

std::string cannot_open_sentence(const std::string& cause) {
  return "The microphone could not be opened. Check that it is connected and switched on in Settings › Sound › "
         "Input, and that no other program is using it. (" +
         cause + ")";
}

// Text of white space alone gives an empty string, which decode_segment relies on to drop blank
// results. For " a b " the first and last positions are 1 and 3, so 3 characters are kept.
std::string trim(const std::string& text) {
  constexpr std::string_view kSpace = " \t\r\n\f\v";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// The page session a request comes from: its window and the id the page
// sends with every dictate request.
std::string session_of(const BridgeCall& call) {
  // The line break keeps the two parts apart: without it, label "page1" with id "2" and label
  // "page" with id "12" would share one queue.
  return std::string(call.label) + "\n" + json_string_field(call.message, "session");
}

// The start request waits here for the dictation thread to say whether the
// microphone runs; either side may give up first.
struct StartHandshake {
  std::mutex mutex;
  std::condition_variable changed;
  // The outer optional is empty until the thread has answered; the inner one carries the failure
  // sentence.
  std::optional<std::optional<std::string>> result;  // inner none: the microphone runs
  bool sender_gone = false;
  bool waiter_gone = false;
};

// The dictation thread's end of the handshake. It lives as long as the thread's function, so its
// destructor wakes a request that is still waiting even if no answer was ever sent.
class StartSender {
 public:
  explicit StartSender(std::shared_ptr<StartHandshake> handshake) : handshake_(std::move(handshake)) {}
  StartSender(const StartSender&) = delete;
  StartSender& operator=(const StartSender&) = delete;
  ~StartSender() {
    {
      std::lock_guard lock(handshake_->mutex);
      handshake_->sender_gone = true;
    }
    handshake_->changed.notify_all();
  }
  // False when the request stopped waiting.
  bool send(std::optional<std::string> failure) {
    {
      std::lock_guard lock(handshake_->mutex);
      // Tested under the same mutex the request holds when it gives up, so either the request sees
      // the answer or the thread learns that nobody took it. A second answer is refused as well.
      if (handshake_->waiter_gone || handshake_->result) return false;
      // Even a null failure makes the outer optional hold a value, and that ends the wait.
      handshake_->result = std::move(failure);
    }
    handshake_->changed.notify_all();
    return true;
  }

 private:
  std::shared_ptr<StartHandshake> handshake_;
};

}  // namespace

// Uses the error_code overloads, so a folder that is missing or cannot be read counts as "not
// present" instead of throwing.
bool model_present(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code error;
  return fs::is_regular_file(fs::path(folder) / kModelFileName, error) &&
         fs::is_regular_file(fs::path(folder) / kTokensFileName, error);
}

// The state that requests, the dictation threads and the download thread work on together. Each
// thread holds its own shared_ptr to it, and each group of fields has its own mutex.
struct DictationEngine::Shared {
  // The flag's address also identifies the dictation: a finishing thread compares it to see
  // whether the entry is still its own.
  struct Active {
    std::shared_ptr<std::atomic<bool>> stop;
    std::string session;
  };

  explicit Shared(DictationDeps d) : deps(std::move(d)) {}

  DictationDeps deps;

  // Lock order: active_mutex before events_mutex; poll_mutex is never held
  // with either.
  std::mutex active_mutex;
  std::optional<Active> active;  // the running dictation's stop flag

  std::mutex events_mutex;
  std::map<std::string, std::vector<json>> events;  // queued events per session, oldest first
  std::set<std::string> download_listeners;          // sessions that asked for the running download

  std::mutex poll_mutex;
  std::map<std::string, Clock::time_point> last_poll;  // last start or poll per session

  std::atomic<bool> model_downloading{false};
  std::atomic<int> model_download_pct{0};

  void push_dictation_event(const std::string& session, json event) {
    std::lock_guard lock(events_mutex);
    events[session].push_back(std::move(event));
  }
  void push_dictation_error(const std::string& session, std::string sentence) {
    push_dictation_event(session, json{{"t", "error"}, {"message", std::move(sentence)}});
  }
  // Gives every listed session its own copy. The last event clears the list under the same lock,
  // so a later download reports only to sessions that ask again.
  void push_download_event(const json& event, bool last) {
    std::lock_guard lock(events_mutex);
    for (const auto& session : download_listeners) events[session].push_back(event);
    if (last) download_listeners.clear();
  }
  void note_poll(const std::string& session) {
    std::lock_guard lock(poll_mutex);
    last_poll[session] = deps.now();
  }
  // A session without an entry gets the clock's epoch, that is, a poll long past. The start
  // request notes a poll before its thread exists, so a running dictation has an entry.
  Clock::time_point last_poll_of(const std::string& session) {
    std::lock_guard lock(poll_mutex);
    auto it = last_poll.find(session);
    return it == last_poll.end() ? Clock::time_point{} : it->second;
  }

  void decode_segment(const std::string& session, Recognizer& recognizer, float rate, const Samples& samples);
  void run_dictation(const std::string& session, const std::string& folder, StartSender& sender,
                     const std::shared_ptr<std::atomic<bool>>& stop);
};

// Queues a "final" event only for a JSON object with a non-blank "text" string; any other result
// is dropped silently. Parsing is told not to throw, and a parse error yields a value that is not
// an object.
void DictationEngine::Shared::decode_segment(const std::string& session, Recognizer& recognizer, float rate,
                                             const Samples& samples) {
  std::optional<std::string> result = recognizer.recognize(rate, samples);
  if (!result) return;
  json parsed = json::parse(*result, nullptr, false);
  if (!parsed.is_object()) return;
  auto text = parsed.find("text");
  if (text == parsed.end() || !text->is_string()) return;
  std::string trimmed = trim(text->get<std::string>());
  if (!trimmed.empty()) push_dictation_event(session, json{{"t", "final"}, {"text", std::move(trimmed)}});
}

// The body of the dictation thread. Until the handshake succeeds, a failure is the answer to the
// start request and no event is queued; after that, the page can only learn of it through events.
void DictationEngine::Shared::run_dictation(const std::string& session, const std::string& folder,
                                            StartSender& sender, const std::shared_ptr<std::atomic<bool>>& stop) {
  // Open the default microphone.
  auto device = deps.audio->default_input();
  if (std::holds_alternative<AudioInput::NoDevice>(device)) {
    sender.send(std::string(kNoMicrophone));
    return;
  }
  if (auto* error = std::get_if<std::string>(&device)) {
    sender.send(cannot_open_sentence(*error));
    return;
  }
  const InputConfig config = std::get<InputConfig>(device);
  // The capture handler holds its own reference, so a buffer delivered late still finds a live
  // channel, which drops it once receiving is closed.
  auto channel = std::make_shared<BlockChannel>();
  const int channels = config.channels;
  RawCaptureHandler handler;
  // The handler gets an untyped pointer, so the cast has to match the configured format; it is
  // chosen once here, and an unsupported format is refused before a stream is opened.
  switch (config.format) {
    case SampleFormat::F32:
      handler = [channel, channels](const void* data, std::size_t frames) {
        channel->send(capture_samples_f32(static_cast<const float*>(data), frames, channels));
      };
      break;
    case SampleFormat::I16:
      handler = [channel, channels](const void* data, std::size_t frames) {
        channel->send(capture_samples_i16(static_cast<const std::int16_t*>(data), frames, channels));
      };
      break;
    case SampleFormat::U16:
      handler = [channel, channels](const void* data, std::size_t frames) {
        channel->send(capture_samples_u16(static_cast<const std::uint16_t*>(data), frames, channels));
      };
      break;
    default:
      sender.send("This microphone's format (" + std::string(sample_format_name(config.format)) + ") isn't supported.");
      return;
  }
  auto opened = deps.audio->open_input(config, std::move(handler));
  if (auto* error = std::get_if<std::string>(&opened)) {
    sender.send(cannot_open_sentence(*error));
    return;
  }
  std::unique_ptr<CaptureStream> stream = std::move(std::get<std::unique_ptr<CaptureStream>>(opened));
  if (auto error = stream->start()) {
    sender.send("The microphone could not start: " + *error);
    return;
  }
  if (!sender.send(std::nullopt)) {
    // The request gave up waiting and has told the page so: end quietly.
    stream->stop();
    channel->close_receiving();
    return;
  }

  // Load the recogniser while the microphone already listens.
  std::unique_ptr<Recognizer> recognizer = deps.recognizers(folder);
  // Blocks captured during the load wait in the channel, so early words are kept. The start
  // request has already been answered, hence an error event followed by "done".
  if (!recognizer) {
    push_dictation_error(session, std::string(kModelNotLoaded));
    push_dictation_event(session, json{{"t", "done"}});
    stream->stop();
    channel->close_receiving();
    return;
  }

  const float rate = static_cast<float>(config.sample_rate);
  Segmenter segmenter(rate);
  bool heard = false;
  // One block may complete several segments. Recognition runs on this thread, while new audio
  // gathers in the unbounded channel.
  auto feed = [&](const Samples& block) {
    for (const Samples& segment : segmenter.feed(block)) decode_segment(session, *recognizer, rate, segment);
  };
  // Each wait lasts at most one pass (100 ms by default), so the stop flag, a stream failure and
  // the polling watchdog are looked at even when no audio arrives.
  for (;;) {
    std::optional<Samples> block = channel->receive_for(deps.timings.pass);
    if (block) {
      feed(*block);
      // Only the change is reported: one "heard" when a segment opens, and another only after the
      // segmenter has left it.
      if (segmenter.in_segment() != heard) {
        heard = segmenter.in_segment();
        if (heard) push_dictation_event(session, json{{"t", "heard"}});
      }
    } else if (channel->sending_closed()) {
      break;
    }
    if (auto failure = stream->failure()) {
      push_dictation_error(session, "The microphone stopped: " + *failure);
      // Leaves through the ordinary stop path, so speech captured before the failure is still
      // decoded.
      stop->store(true);
    }
    if (stop->load()) break;
    if (deps.now() - last_poll_of(session) > deps.timings.poll_timeout) break;
  }

  // Finish: no more audio, then everything still held is decoded.
  stream->stop();
  while (std::optional<Samples> block = channel->try_receive()) feed(*block);
  // Must follow the drain above, because closing the receiving side clears the queue.
  channel->close_receiving();
  if (std::optional<Samples> last = segmenter.finish()) decode_segment(session, *recognizer, rate, *last);
  recognizer.reset();
  {
    std::lock_guard lock(active_mutex);
    // A stop request may have emptied the entry and a newer start may have replaced it; clearing
    // it unconditionally would detach the newer dictation from its stop request.
    if (active && active->stop == stop) active.reset();
  }
  // Queued after the last decode, so a page that sees "done" has every "final" of this dictation
  // before it.
  push_dictation_event(session, json{{"t", "done"}});
}

DictationEngine::DictationEngine(DictationDeps deps) : shared_(std::make_shared<Shared>(std::move(deps))) {}

// The model folder is resolved before the act is looked at, so a folder failure answers every act,
// even "poll". Only "start" waits for another thread, for at most start_wait.
BridgeResult DictationEngine::dictate(const BridgeCall& call) {
  Shared& s = *shared_;
  auto resolved = s.deps.model_folder();
  if (auto* failure = std::get_if<BridgeFailure>(&resolved)) return *failure;
  const std::string folder = std::get<std::string>(resolved);
  const std::string act = json_string_field(call.message, "act");
  const std::string session = session_of(call);

  if (act == "status") {
    return json{{"ready", model_present(folder)},
                {"downloading", s.model_downloading.load()},
                {"pct", s.model_download_pct.load()},
                {"mb", kSpeechModelMegabytes}};
  }

  if (act == "download") {
    if (model_present(folder)) return true;
    {
      // Listed before the flag is tested: a download that ends meanwhile has
      // already cleared the flag, so this request starts a new one.
      std::lock_guard lock(s.events_mutex);
      s.download_listeners.insert(session);
    }
    // exchange returns the earlier value, so of two simultaneous requests only one finds false and
    // starts the thread; the other just stays listed.
    if (s.model_downloading.exchange(true)) return true;
    s.model_download_pct.store(0);
    std::thread([shared = shared_, folder] {
      json outcome = shared->deps.download(folder, [&shared](int pct) {
        shared->model_download_pct.store(pct);
        shared->push_download_event(json{{"t", "progress"}, {"pct", pct}}, false);
      });
      // Cleared before the outcome is queued: a request that still finds the flag set is already
      // listed and so receives this outcome.
      shared->model_downloading.store(false);
      shared->push_download_event(outcome, true);
    }).detach();
    return true;
  }

  if (act == "start") {
    if (!model_present(folder)) return BridgeFailure{std::string(kModelMissing)};
    // Counts as the first poll, so the watchdog measures from the request and not from the page's
    // first fetch.
    s.note_poll(session);
    auto stop = std::make_shared<std::atomic<bool>>(false);
    {
      std::lock_guard lock(s.active_mutex);
      if (s.active) s.active->stop->store(true);  // the older dictation ends and queues its own "done"
      s.active = Shared::Active{stop, session};
    }
    auto handshake = std::make_shared<StartHandshake>();
    std::thread([shared = shared_, session, folder, handshake, stop] {
      StartSender sender(handshake);
      shared->run_dictation(session, folder, sender, stop);
    }).detach();
    std::unique_lock lock(handshake->mutex);
    // Ends on an answer, on the thread's end or on the time limit. active_mutex is already
    // released, so a stop request can get through meanwhile.
    handshake->changed.wait_for(lock, s.deps.timings.start_wait,
                                [&] { return handshake->result.has_value() || handshake->sender_gone; });
    if (!handshake->result) {
      // Set while the mutex is held, so a microphone that starts later sees its send refused and
      // is stopped.
      handshake->waiter_gone = true;
      return BridgeFailure{std::string(kMicrophoneDidNotStart)};
    }
    if (*handshake->result) return BridgeFailure{**handshake->result};
    return json{{"engine", kEngineName}};
  }

  if (act == "stop") {
    // Held while the branch below queues "done", which takes events_mutex; this nesting is why the
    // lock order is fixed.
    std::lock_guard lock(s.active_mutex);
    if (s.active && s.active->session == session) {
      s.active->stop->store(true);
      s.active.reset();
    } else {
      // Nothing of this page runs: its "done" comes at once, so a page
      // waiting for the end always gets one. Another page's dictation goes on.
      s.push_dictation_event(session, json{{"t", "done"}});
    }
    return true;
  }

  if (act == "poll") {
    s.note_poll(session);
    std::vector<json> taken;
    {
      std::lock_guard lock(s.events_mutex);
      auto it = s.events.find(session);
      if (it != s.events.end()) {
        // The whole queue is taken and its entry erased, so each event is delivered once; with
        // nothing queued the answer is an empty array.
        taken = std::move(it->second);
        s.events.erase(it);
      }
    }
    return json(std::move(taken));
  }

  return BridgeFailure{std::string(kBadMessage)};
}

void add_dictate_command(BridgeDispatcher& dispatcher, std::shared_ptr<DictationEngine> engine) {
  dispatcher.add("dictate", [engine](const BridgeCall& call) { return engine->dictate(call); });
}

}  // namespace orvel
