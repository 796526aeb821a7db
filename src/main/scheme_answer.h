#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/unique_fd.h"

namespace orvel {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One request of a web view on the application scheme.
struct AppRequest {
  std::string method;      // "GET", "POST", ...
  std::string target;      // path as received (percent-encoded), with any "?query"
  HeaderList headers;
  std::string body;
};

// An open regular file sent as the answer body, read in pieces by the sender.
struct FileBody {
  UniqueFd fd;
  std::uint64_t size = 0;
};

struct Answer {
  int status = 200;
  HeaderList headers;
  std::variant<std::string, FileBody> body;

  std::optional<std::string_view> header(std::string_view name) const;
  std::uint64_t body_size() const;
};

// Value of the first header with this name (case-insensitive), if any.
std::optional<std::string_view> find_header(const HeaderList& headers, std::string_view name);

// Status, then exactly: Content-Type, Cache-Control "no-cache", Access-Control-Allow-Origin "*".
Answer make_response(int status, std::string_view content_type, std::string body);

// The same answer without its Access-Control-Allow-Origin header.
Answer without_cross_origin(Answer answer);

// Reason phrase for the statuses the router gives.
std::string_view reason_phrase(int status);

}  // namespace orvel
