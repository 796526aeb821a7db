/*
 * Turns the text a page posts into one JSON reply. handle checks the nesting, parses, finds the
 * command named by cmd and wraps its result as a value or an error; the field readers give
 * commands a default where a member is absent or of another type. Requests reach the dispatcher
 * through one atomic pointer, but its command map has no lock, so commands must be added before
 * install_bridge publishes it.
 */
#include "native/bridge.h"

#include <atomic>
#include <cmath>
#include <limits>

namespace orvel {
namespace {

constexpr std::string_view kUnknownCommand = "unknown command";

std::atomic<const BridgeDispatcher*> g_installed{nullptr};

Answer reply(const nlohmann::json& reply_object) {
  // Replies carry page text (titles, paths); never fail on odd UTF-8.
  return make_response(200, "application/json", reply_object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// The returned pointer leads into message and is good only as long as that object is unchanged.
// Null covers both a missing key and a message that is not an object.
const nlohmann::json* member(const nlohmann::json& message, std::string_view key) {
  if (!message.is_object()) return nullptr;
  auto it = message.find(key);
  return it == message.end() ? nullptr : &*it;
}

// Bridge messages are flat objects with a value or two nested in them;
// deeper is hostile (100 MB of brackets took gigabytes as a JSON tree) and
// is refused before parsing.
constexpr int kMaxMessageDepth = 16;
constexpr std::string_view kTooDeep = "the message is nested too deeply";

}  // namespace

bool nested_deeper_than(std::string_view json, int limit) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < json.size(); i++) {
    char c = json[i];
    if (in_string) {
      if (c == '\\') i++;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      depth--;
    }
  }
  return false;
}

void BridgeDispatcher::add(std::string name, BridgeCommand command) { commands_[std::move(name)] = std::move(command); }

Answer BridgeDispatcher::handle(std::string_view label, std::string_view body) const {
  if (nested_deeper_than(body, kMaxMessageDepth)) return bridge_error_reply(kTooDeep);
  // Parsing without exceptions yields a discarded value for bad text. It becomes null, whose cmd
  // reads as "", so the page gets the unknown command reply.
  nlohmann::json message = nlohmann::json::parse(body, nullptr, false);
  if (message.is_discarded()) message = nullptr;
  auto it = commands_.find(json_string_field(message, "cmd"));
  if (it == commands_.end()) return bridge_error_reply(kUnknownCommand);
  // The call only refers to label and message, so a command that works on after returning must
  // copy what it needs.
  BridgeResult result = it->second(BridgeCall{label, message});
  if (auto* failure = std::get_if<BridgeFailure>(&result)) return bridge_error_reply(failure->sentence);
  return reply(nlohmann::json{{"value", std::move(std::get<nlohmann::json>(result))}});
}

std::string json_string_field(const nlohmann::json& message, std::string_view key) {
  const nlohmann::json* value = member(message, key);
  return value && value->is_string() ? value->get<std::string>() : std::string();
}

std::int64_t json_number_field(const nlohmann::json& message, std::string_view key) {
  using Limits = std::numeric_limits<std::int64_t>;
  const nlohmann::json* value = member(message, key);
  if (!value) return 0;
  // is_number_integer is also true for unsigned values, which need the range check below.
  if (value->is_number_integer() && !value->is_number_unsigned()) return value->get<std::int64_t>();
  if (value->is_number_unsigned()) {
    auto u = value->get<std::uint64_t>();
    return u > static_cast<std::uint64_t>(Limits::max()) ? Limits::max() : static_cast<std::int64_t>(u);
  }
  if (value->is_number_float()) {
    double d = std::trunc(value->get<double>());
    if (std::isnan(d)) return 0;
    // 2^63 is exact as a double while the largest int64 is not, hence >= here. -2^63 is exact and
    // still fits, hence < below. Casting a value outside the range would be undefined.
    if (d >= 9223372036854775808.0) return Limits::max();
    if (d < -9223372036854775808.0) return Limits::min();
    return static_cast<std::int64_t>(d);
  }
  return 0;
}

void install_bridge(std::unique_ptr<BridgeDispatcher> dispatcher) {
  // Request threads may still run while the process ends, so the dispatcher
  // is never destroyed.
  g_installed.store(dispatcher.release());
}

Answer handle_bridge_message(std::string_view label, std::string_view body) {
  static const BridgeDispatcher empty;
  const BridgeDispatcher* dispatcher = g_installed.load();
  return (dispatcher ? dispatcher : &empty)->handle(label, body);
}

Answer bridge_error_reply(std::string_view sentence) {
  return reply(nlohmann::json{{"error", sentence}});
}

}  // namespace orvel
