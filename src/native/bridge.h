#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

#include <nlohmann/json.hpp>

#include "main/scheme_answer.h"

namespace orvel {

// A command's failure: one plain English sentence for the page.
struct BridgeFailure {
  std::string sentence;
};

// A command's answer: the reply value, or the failure sentence.
using BridgeResult = std::variant<nlohmann::json, BridgeFailure>;

// One bridge request as a command sees it.
struct BridgeCall {
  std::string_view label;          // window whose page sent it: "main", "viewer<n>", "reports", "page<n>"
  const nlohmann::json& message;   // the parsed body; null when it was not JSON
};

using BridgeCommand = std::function<BridgeResult(const BridgeCall&)>;

// Routes each BridgeMessage by its `cmd` to the command registered under
// that exact name. Commands run on the request's own thread and may block it.
class BridgeDispatcher {
 public:
  void add(std::string name, BridgeCommand command);
  // Answers exactly one BridgeReply, always with status 200 as application/json.
  Answer handle(std::string_view label, std::string_view body) const;

 private:
  std::map<std::string, BridgeCommand, std::less<>> commands_;
};

// The member's string; "" when absent or not a string.
std::string json_string_field(const nlohmann::json& message, std::string_view key);

// The member's number cut toward zero and saturated to 64 bits; 0 when absent
// or not a number.
std::int64_t json_number_field(const nlohmann::json& message, std::string_view key);

// True when the JSON text opens more than `limit` arrays or objects inside
// one another (brackets within strings do not count).
bool nested_deeper_than(std::string_view json, int limit);

// Makes `dispatcher` the one that /__native requests reach. Called once at
// start-up, before any window exists; it lives until the process ends.
void install_bridge(std::unique_ptr<BridgeDispatcher> dispatcher);

// Runs one bridge request posted by the page in window `label` through the
// installed dispatcher (none installed: every command is unknown).
Answer handle_bridge_message(std::string_view label, std::string_view body);

// {"error": sentence} as the 200 bridge reply.
Answer bridge_error_reply(std::string_view sentence);

}  // namespace orvel
