#pragma once
#include <optional>
#include <string>

namespace orvel {

// Where an address really points: https, the host in lower case, the port
// (443 when none is written) and the path after its "." and ".." segments are
// resolved, as the server will see it.
struct DownloadAddress {
  std::string host;
  std::string port;
  std::string path;
  std::string url;  // the whole address, resolved: what is fetched
};

// The address parsed and resolved; none for anything but a plain https
// address (user names, escaped dots or slashes, backslashes and unparsable
// text are refused, as a server might read them differently from us).
std::optional<DownloadAddress> parse_download_address(const std::string& url);

// The resolved `url` when it names a file below `base` (same host and port,
// path below the base's folder); none otherwise. Text is never compared as
// written: ".../download/../evil/x" lies outside ".../download/".
std::optional<DownloadAddress> address_below(const std::string& base, const std::string& url);

}  // namespace orvel
