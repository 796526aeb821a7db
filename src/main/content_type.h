#pragma once
#include <string>
#include <string_view>

namespace orvel {

// Content type by the text after the last "." of the path, lower-cased.
std::string mime_for_path(std::string_view path);

// Content type of an embedded asset: its signature (PNG, WebAssembly, HTML)
// first, then the asset extension table, then mime_for_path. A request path
// ending in ".wasm" is always application/wasm.
std::string asset_content_type(std::string_view request_path, std::string_view bytes);

}  // namespace orvel
