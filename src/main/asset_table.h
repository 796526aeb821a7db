#pragma once
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace orvel {

// One brotli-compressed file inside the compiled-in blob.
struct EmbeddedAsset {
  const char* key;  // path below web/, without the leading "/"
  std::size_t offset;
  std::size_t compressed_size;
  std::size_t size;
};

// Read-only lookup of asset bodies by key ("index.html", "js/core.js").
class AssetSource {
 public:
  virtual ~AssetSource() = default;
  virtual bool contains(std::string_view key) const = 0;
  // The decompressed body; none when the key is unknown.
  virtual std::optional<std::string> read(std::string_view key) const = 0;
};

// The web application compiled into the program.
const AssetSource& embedded_assets();
std::span<const EmbeddedAsset> embedded_asset_entries();

// The 128x128 application icon (PNG), kept apart from the served assets.
const std::string& app_icon_png();

// Brotli-decodes `compressed` into exactly `size` bytes; none on any mismatch.
std::optional<std::string> brotli_decode(std::string_view compressed, std::size_t size);

}  // namespace orvel
