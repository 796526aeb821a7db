/*
 * Parses an address with libcurl's URL parser, brings it to one normal form and decides whether
 * one address lies below another. address_below() sends both texts through
 * parse_download_address() and compares only the parts that come back, so a difference in spelling
 * cannot decide the result. If either text is refused, the answer is none. Nothing is kept between
 * calls.
 */
#include "update/download_address.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace orvel {
namespace {

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct CurlTextDeleter {
  void operator()(char* text) const { curl_free(text); }
};

std::optional<std::string> part(CURLU* url, CURLUPart which, unsigned flags = 0) {
  char* raw = nullptr;
  if (curl_url_get(url, which, &raw, flags) != CURLUE_OK || !raw) return std::nullopt;
  std::unique_ptr<char, CurlTextDeleter> text(raw);
  return std::string(text.get());
}

std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// Escapes a server may decode before it resolves the path.
bool hides_a_separator(const std::string& path) {
  const std::string l = lower(path);
  return l.find('\\') != std::string::npos || l.find("%2e") != std::string::npos ||
         l.find("%2f") != std::string::npos || l.find("%5c") != std::string::npos;
}

}  // namespace

std::optional<DownloadAddress> parse_download_address(const std::string& url) {
  // Refuses control characters, spaces, DEL and bytes outside ASCII. That includes an embedded
  // NUL, at which c_str() below would cut the text short.
  if (url.empty() || std::any_of(url.begin(), url.end(), [](unsigned char c) { return c <= ' ' || c >= 0x7f; })) {
    return std::nullopt;
  }
  std::unique_ptr<CURLU, UrlDeleter> parsed(curl_url());
  if (!parsed) return std::nullopt;
  // curl resolves "." and ".." segments unless told otherwise.
  if (curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return std::nullopt;
  auto scheme = part(parsed.get(), CURLUPART_SCHEME);
  if (!scheme || lower(*scheme) != "https") return std::nullopt;
  if (part(parsed.get(), CURLUPART_USER) || part(parsed.get(), CURLUPART_PASSWORD)) return std::nullopt;
  auto host = part(parsed.get(), CURLUPART_HOST);
  // The lower-case host is written back into the handle, so the whole address read further down
  // carries it too and two results can be compared as plain strings.
  if (!host || curl_url_set(parsed.get(), CURLUPART_HOST, lower(*host).c_str(), 0) != CURLUE_OK) return std::nullopt;
  host = lower(*host);
  auto port = part(parsed.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  auto path = part(parsed.get(), CURLUPART_PATH);
  auto whole = part(parsed.get(), CURLUPART_URL);
  if (!host || host->empty() || !port || !path || !whole || hides_a_separator(*path)) return std::nullopt;
  return DownloadAddress{lower(*host), *port, *path, *whole};
}

std::optional<DownloadAddress> address_below(const std::string& base, const std::string& url) {
  auto folder = parse_download_address(base);
  auto file = parse_download_address(url);
  if (!folder || !file || !folder->path.ends_with('/')) return std::nullopt;
  if (file->host != folder->host || file->port != folder->port) return std::nullopt;
  // With the folder "/download/", "/download/a.gz" passes while "/download/" itself is too short.
  // The closing slash required above keeps "/download-old/a.gz" from matching.
  if (file->path.size() <= folder->path.size() || !file->path.starts_with(folder->path)) return std::nullopt;
  return file;
}

}  // namespace orvel
