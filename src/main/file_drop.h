#pragma once
// Files and folders dropped on a viewer window from a file manager arrive as
// a text/uri-list of file: addresses; they open as a later launch's would.
#include <string>
#include <string_view>
#include <vector>

namespace orvel {

// The local paths a text/uri-list names, in order: file: addresses without a
// host, or with "localhost" or this computer's `host_name`, percent-decoded.
// Comment lines ("#"), other schemes, other computers' files and addresses
// that decode to a NUL are left out. Lines may end with CRLF or LF.
std::vector<std::string> paths_from_uri_list(std::string_view uri_list, std::string_view host_name = {});

// Whether the window with this label shows the viewer: "main" and "viewer<n>".
bool takes_file_drops(std::string_view label);

// The files a drop opens, as a later launch's arguments would: folders
// scanned, names of nothing dropped. May scan a whole CD: keep it off the
// main thread.
std::vector<std::string> files_from_dropped_paths(const std::vector<std::string>& paths);

}  // namespace orvel
