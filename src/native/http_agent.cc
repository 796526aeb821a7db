#include "native/http_agent.h"

#include <cstdlib>
#include <mutex>

namespace orvel {
namespace {

// Fewer bytes per second than this, for the whole read time-out, counts as a
// stalled read: curl has no per-read time-out of its own.
constexpr long kStalledBytesPerSecond = 1;

void init_curl_once() {
  static std::once_flag once;
  std::call_once(once, [] {
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) std::abort();
  });
}

}  // namespace

CurlEasy make_http_client(const HttpLimits& limits) {
  init_curl_once();
  CurlEasy handle(curl_easy_init());
  if (!handle) std::abort();
  CURL* h = handle.get();
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // many request threads; no SIGALRM
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, limits.connect_timeout_s);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, 0L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, kStalledBytesPerSecond);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, limits.read_timeout_s);
  // An empty proxy name turns proxies off, including http_proxy and friends
  // from the environment.
  curl_easy_setopt(h, CURLOPT_PROXY, "");
  curl_easy_setopt(h, CURLOPT_NOPROXY, "*");
  // Target addresses come from pages: curl's other protocols (file, ftp,
  // smb, ...) would reach what an HTTP client must not, redirects included.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, limits.max_redirects);
  curl_easy_setopt(h, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2));
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  return handle;
}

CurlEasy http_agent() { return make_http_client(HttpLimits{}); }

}  // namespace orvel
