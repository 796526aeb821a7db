#pragma once
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "main/asset_table.h"
#include "main/file_tokens.h"
#include "main/scheme_answer.h"

namespace orvel {

// The origin pages of the application present in their requests.
inline constexpr std::string_view kAppOrigin = "orvelapp://localhost";

// What the router reads besides the request; the program uses the real ones,
// tests their own.
struct RouterDeps {
  const AssetSource& assets;
  const FileTokenRegistry& tokens;
  std::function<Answer(std::string_view label, std::string_view body)> bridge;
  std::function<const std::string&()> icon_png;
};

// Answers one request of the web view in window `label`. Never fails: every
// outcome, refusals included, is an answer.
Answer handle_app_request(std::string_view label, const AppRequest& request);
Answer route_app_request(const RouterDeps& deps, std::string_view label, const AppRequest& request);

// The decoded path of a request target, or none when decoding it would reach
// outside the scheme root or smuggle a separator (.., %2F, backslash, NUL).
std::optional<std::string> decoded_request_path(std::string_view target);

// One byte range of a file, both ends included.
struct ByteRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
};

// The range a "Range: bytes=..." header asks of a file of `size` bytes (an
// end past the file is cut to it), or none when the header is malformed,
// asks for several ranges or for none that the file holds.
std::optional<ByteRange> parse_byte_range(std::string_view header, std::uint64_t size);

}  // namespace orvel
