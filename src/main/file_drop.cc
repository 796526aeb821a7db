/*
 * Turns a text/uri-list into local paths, and dropped paths into the files to open. A line is
 * trimmed, checked for scheme and host, cut at its query or fragment and only then
 * percent-decoded; one that fails a check is skipped and the next is read. That parsing never
 * touches the disk, while the second step does, through the launch-argument code.
 */
#include "main/file_drop.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "main/pending_open.h"
#include "main/percent_coding.h"

namespace orvel {
namespace {

// File names are bytes: no UTF-8 repair here, or a name in another encoding
// would name a file that is not there.
std::optional<std::string> decode_path(std::string_view text) {
  std::string out = percent_decode_bytes(text);
  // System calls stop at a NUL, so "/a%00b" would name "/a" instead.
  if (out.find('\0') != std::string::npos) return std::nullopt;
  return out;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
           return std::tolower(x) == std::tolower(y);
         });
}

std::optional<std::string> local_path(std::string_view uri, std::string_view host_name) {
  constexpr std::string_view kScheme = "file:";
  if (uri.size() < kScheme.size() || !equal_ignoring_case(uri.substr(0, kScheme.size()), kScheme)) return std::nullopt;
  std::string_view rest = uri.substr(kScheme.size());
  // Cut before decoding, so a "%23" in a name survives as "#".
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (rest.starts_with("//")) {
    rest.remove_prefix(2);
    std::size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    std::string_view host = rest.substr(0, slash);
    // With an empty host_name only an empty host or "localhost" passes.
    if (!host.empty() && !equal_ignoring_case(host, "localhost") &&
        (host_name.empty() || !equal_ignoring_case(host, host_name)))
      return std::nullopt;
    rest.remove_prefix(slash);
  }
  if (!rest.starts_with('/')) return std::nullopt;
  return decode_path(rest);
}

}  // namespace

std::vector<std::string> paths_from_uri_list(std::string_view uri_list, std::string_view host_name) {
  std::vector<std::string> paths;
  while (!uri_list.empty()) {
    std::size_t end = uri_list.find('\n');
    std::string_view line = uri_list.substr(0, end);
    // The last line may lack a newline; npos + 1 would wrap to 0 and repeat it forever.
    uri_list = end == std::string_view::npos ? std::string_view{} : uri_list.substr(end + 1);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    if (line.empty() || line.front() == '#') continue;
    if (auto path = local_path(line, host_name)) paths.push_back(std::move(*path));
  }
  return paths;
}

bool takes_file_drops(std::string_view label) {
  constexpr std::string_view kViewer = "viewer";
  if (label == "main") return true;
  // The size test is needed because all_of is true for no characters, which would let plain
  // "viewer" through.
  if (!label.starts_with(kViewer) || label.size() == kViewer.size()) return false;
  return std::all_of(label.begin() + kViewer.size(), label.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::vector<std::string> files_from_dropped_paths(const std::vector<std::string>& paths) {
  // paths_from_args skips the first element as the program's path, so this filler keeps the first
  // dropped path from being lost.
  std::vector<std::string> args{"drop"};
  // Absolute paths: never taken for options, never joined to a folder.
  for (const std::string& path : paths)
    if (path.starts_with('/')) args.push_back(path);
  return paths_from_args(args, std::nullopt);
}

}  // namespace orvel
