#include "main/router.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <charconv>

#include <nlohmann/json.hpp>

#include "main/content_type.h"
#include "main/percent_coding.h"
#include "native/bridge.h"
#include "native/http_proxy.h"

namespace orvel {
namespace {

constexpr std::string_view kBridgeRoute = "/__native";
constexpr std::string_view kProxyRoute = "/__proxy";
constexpr std::string_view kIconRoute = "/__icon.png";
constexpr std::string_view kFileRoutePrefix = "/__file/";

Answer not_found() { return make_response(404, "text/plain", "Not found"); }

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
  return out;
}

Answer bridge_refusal(int status, std::string_view sentence) {
  return without_cross_origin(make_response(status, "application/json", nlohmann::json{{"error", sentence}}.dump()));
}

// The bridge route runs native commands, so only a POST of JSON from a page
// of the application itself may reach it. What the web view sends (measured):
// a same-origin fetch or XHR carries no Origin header; a cross-origin CORS
// request always carries the page's origin ("null" for sandboxed and data:
// frames) and is not preflighted on this scheme; a no-cors request carries no
// Origin but cannot carry the JSON content type. So: an Origin, when present,
// must be the application's, and the body must be declared JSON.
bool from_application(const HeaderList& headers) {
  auto origin = find_header(headers, "Origin");
  return !origin || *origin == kAppOrigin;
}

std::optional<Answer> refuse_bridge_request(const AppRequest& request) {
  if (request.method != "POST") return bridge_refusal(405, "The bridge accepts only POST requests.");
  if (!from_application(request.headers)) return bridge_refusal(403, "The bridge answers only pages of the application.");
  auto type = find_header(request.headers, "Content-Type");
  std::string media = lower(type ? type->substr(0, type->find(';')) : std::string_view());
  media.erase(media.find_last_not_of(" \t") + 1);
  if (media != "application/json") return bridge_refusal(415, "The bridge accepts only JSON bodies.");
  if (request.body_too_large) return bridge_refusal(413, "The message is too large for the bridge.");
  return std::nullopt;
}

// A decimal number that fills `text` exactly.
std::optional<std::uint64_t> whole_number(std::string_view text) {
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<ByteRange> parse_byte_range(std::string_view header, std::uint64_t size) {
  constexpr std::string_view kUnit = "bytes=";
  if (header.size() < kUnit.size() || lower(header.substr(0, kUnit.size())) != kUnit) return std::nullopt;
  std::string_view spec = header.substr(kUnit.size());
  while (!spec.empty() && (spec.front() == ' ' || spec.front() == '\t')) spec.remove_prefix(1);
  while (!spec.empty() && (spec.back() == ' ' || spec.back() == '\t')) spec.remove_suffix(1);
  auto dash = spec.find('-');
  if (dash == std::string_view::npos) return std::nullopt;  // also refuses lists: "a-b,c-d" fails below
  std::string_view first_text = spec.substr(0, dash), last_text = spec.substr(dash + 1);
  if (first_text.empty()) {  // suffix: the last N bytes
    auto count = whole_number(last_text);
    if (!count || *count == 0 || size == 0) return std::nullopt;
    return ByteRange{size - std::min(*count, size), size - 1};
  }
  auto first = whole_number(first_text);
  if (!first || *first >= size) return std::nullopt;
  if (last_text.empty()) return ByteRange{*first, size - 1};
  auto last = whole_number(last_text);
  if (!last || *last < *first) return std::nullopt;
  return ByteRange{*first, std::min(*last, size - 1)};
}

namespace {

Answer range_refused(std::uint64_t size) {
  Answer answer = without_cross_origin(make_response(416, "text/plain", "Range Not Satisfiable"));
  answer.headers.emplace_back("Content-Range", "bytes */" + std::to_string(size));
  return answer;
}

// A range that runs to the end of the file streams from the descriptor; one
// that stops before it is read here, so the answer never runs past its end.
// A file that shrinks under the read answers with what it still holds.
Answer serve_range(FileBody file, std::string type, std::string_view header) {
  const std::uint64_t size = file.size;
  auto range = parse_byte_range(header, size);
  if (!range) return range_refused(size);
  Answer answer = without_cross_origin(make_response(206, type, {}));
  std::uint64_t last = range->last;
  if (last + 1 == size) {
    if (::lseek(file.fd.get(), static_cast<off_t>(range->first), SEEK_SET) < 0) return range_refused(size);
    file.size = size - range->first;
    answer.body = std::move(file);
  } else {
    std::string bytes(last - range->first + 1, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
      ssize_t n = ::pread(file.fd.get(), bytes.data() + got, bytes.size() - got, static_cast<off_t>(range->first + got));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    if (got == 0) {
      struct stat info {};
      return range_refused(::fstat(file.fd.get(), &info) == 0 ? static_cast<std::uint64_t>(info.st_size) : 0);
    }
    bytes.resize(got);
    last = range->first + got - 1;
    answer.body = std::move(bytes);
  }
  answer.headers.emplace_back("Content-Range", "bytes " + std::to_string(range->first) + "-" + std::to_string(last) + "/" +
                                                   std::to_string(size));
  answer.headers.emplace_back("Accept-Ranges", "bytes");
  return answer;
}

Answer serve_file(const RouterDeps& deps, std::string_view rest, const HeaderList& headers) {
  std::string_view token = rest.substr(0, rest.find('/'));
  auto path = deps.tokens.path_of(token);  // lock released before any file work
  if (!path) return not_found();
  auto file = open_regular_file(*path);
  if (!file) return not_found();
  std::string type = mime_for_path(*path);
  if (auto range = find_header(headers, "Range")) return serve_range(std::move(*file), std::move(type), *range);
  Answer answer = without_cross_origin(make_response(200, type, {}));
  answer.headers.emplace_back("Accept-Ranges", "bytes");
  answer.body = std::move(*file);
  return answer;
}

Answer serve_asset(const RouterDeps& deps, std::string path) {
  if (path.ends_with('/')) path += "index.html";
  std::string key = path.substr(1);
  if (key.ends_with('/')) key.pop_back();
  if (key.empty()) key = "index.html";
  for (const std::string& candidate : {key, key + ".html", key + "/index.html", std::string("index.html")}) {
    if (!deps.assets.contains(candidate)) continue;
    auto body = deps.assets.read(candidate);
    if (!body) break;
    std::string type = asset_content_type(path, *body);
    return make_response(200, type, std::move(*body));
  }
  return not_found();
}

}  // namespace

std::optional<std::string> decoded_request_path(std::string_view target) {
  std::string_view raw = target.substr(0, target.find_first_of("?#"));
  if (raw.empty()) raw = "/";
  std::string lowered = lower(raw);
  if (lowered.find("%2f") != std::string::npos) return std::nullopt;
  std::string path = percent_decode(raw);
  if (path.front() != '/') return std::nullopt;
  if (path.find('\\') != std::string::npos || path.find('\0') != std::string::npos) return std::nullopt;
  std::string_view rest(path);
  while (!rest.empty()) {
    auto slash = rest.find('/');
    if (rest.substr(0, slash) == "..") return std::nullopt;
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  }
  return path;
}

Answer route_app_request(const RouterDeps& deps, std::string_view label, const AppRequest& request) {
  auto path = decoded_request_path(request.target);
  if (!path) return not_found();
  if (*path == kBridgeRoute) {
    if (auto refusal = refuse_bridge_request(request)) return std::move(*refusal);
    return without_cross_origin(deps.bridge(label, request.body));
  }
  if (*path == kProxyRoute) return proxy_request(request);
  if (*path == kIconRoute) return make_response(200, "image/png", deps.icon_png());
  if (path->starts_with(kFileRoutePrefix)) return serve_file(deps, std::string_view(*path).substr(kFileRoutePrefix.size()), request.headers);
  return serve_asset(deps, std::move(*path));
}

Answer handle_app_request(std::string_view label, const AppRequest& request) {
  static const RouterDeps deps{embedded_assets(), FILE_TOKENS, handle_bridge_message, app_icon_png};
  return route_app_request(deps, label, request);
}

}  // namespace orvel
