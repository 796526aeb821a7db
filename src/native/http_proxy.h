#pragma once
#include <string_view>

#include "main/scheme_answer.h"
#include "native/http_agent.h"

namespace orvel {

// The User-Agent of every proxied request.
inline constexpr std::string_view kProxyUserAgent = "OrvelDicomViewer (Linux)";

// Answers a `/__proxy?u=<target>` request of a page: fetches the target with
// the host's HTTP client and passes the server's status, content type and
// body on, the body streamed as it arrives. `limits` lets tests shorten the
// time-outs.
Answer proxy_request(const AppRequest& request, const HttpLimits& limits = {});

}  // namespace orvel
