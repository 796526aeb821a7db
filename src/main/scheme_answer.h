#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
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
  bool body_too_large = false;  // the body was longer than kMaxRequestBody and is not kept
};

// The longest request body read: the bridge's largest message is a file saved
// as Base64 (a report with its pictures, a film sheet). Longer ones are
// refused (413) without being held in memory.
inline constexpr std::size_t kMaxRequestBody = 256u * 1024 * 1024;

// An open regular file sent as the answer body, read in pieces by the sender.
struct FileBody {
  UniqueFd fd;
  std::uint64_t size = 0;
};

// A body of unknown length produced while it is sent (the proxy's upstream
// answer). `read` blocks until bytes are there and returns how many it put
// in `buffer`, 0 at the end and below 0 when the body broke off: the sender
// must then fail the answer rather than end it as complete. Dropping the
// source tells its producer that nobody reads any more.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::ptrdiff_t read(char* buffer, std::size_t size) = 0;
};
struct StreamBody {
  std::shared_ptr<ByteSource> source;
};

struct Answer {
  int status = 200;
  HeaderList headers;
  std::variant<std::string, FileBody, StreamBody> body;

  std::optional<std::string_view> header(std::string_view name) const;
  // The body's length; none for a streamed body.
  std::optional<std::uint64_t> body_size() const;
};

// Value of the first header with this name (case-insensitive), if any.
std::optional<std::string_view> find_header(const HeaderList& headers, std::string_view name);

// Status, then exactly: Content-Type, Cache-Control "no-cache", Access-Control-Allow-Origin "*".
Answer make_response(int status, std::string_view content_type, std::string body);

// The same answer without its Access-Control-Allow-Origin header.
Answer without_cross_origin(Answer answer);

// A request body read through `read` (fills a buffer; returns the bytes read,
// 0 at the end, below 0 on failure, which ends the body there), stopping as
// soon as it is longer than `limit`: then the body is dropped and
// body_too_large set.
struct RequestBody {
  std::string bytes;
  bool too_large = false;
};
RequestBody read_request_body(const std::function<std::ptrdiff_t(char* buffer, std::size_t size)>& read,
                              std::size_t limit = kMaxRequestBody);

// Starts `work` on a detached thread of its own through `start` (std::thread
// by default); when no thread can be started, calls `refuse` on this thread
// instead, so that the caller can still answer.
using ThreadStart = std::function<void(std::function<void()>)>;
void run_detached(std::function<void()> work, const std::function<void()>& refuse, const ThreadStart& start = {});

// The 503 answer to a request no thread could be started for.
Answer busy_answer();

// Reason phrase for the statuses the router gives.
std::string_view reason_phrase(int status);

}  // namespace orvel
