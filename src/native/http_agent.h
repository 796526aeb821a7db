#pragma once
#include "platform/curl_handle.h"

namespace orvel {

// Limits of the host's HTTP client.
struct HttpLimits {
  long connect_timeout_s = 20;
  long read_timeout_s = 300;  // longest wait for the next byte
  long max_redirects = 5;
};

// A new HTTP client for the proxy and the updater: http and https only,
// direct (no proxy, none taken from the environment), up to 5 redirects,
// TLS 1.2 or newer with certificate and host-name verification, connect
// time-out 20 s, per-read time-out 300 s, no overall deadline.
CurlEasy http_agent();

// The same client with other limits (tests shorten them).
CurlEasy make_http_client(const HttpLimits& limits);

}  // namespace orvel
