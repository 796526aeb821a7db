/*
 * Serves files compiled into the program: a generated table gives each file's place in one blob,
 * and a lookup by key decompresses the file on demand. The key index and the icon are built on
 * first use and kept, while read decodes again on every call and returns its own copy. An entry
 * that does not decode to the size in the table ends the program instead of being served.
 */
#include "main/asset_table.h"

#include <brotli/decode.h>

#include <cstdlib>
#include <unordered_map>

#include "main/asset_table_generated.h"

namespace orvel {
namespace {

std::string_view compressed_bytes(const EmbeddedAsset& asset) {
  return {reinterpret_cast<const char*>(orvel_asset_blob) + asset.offset, asset.compressed_size};
}

class EmbeddedAssetSource final : public AssetSource {
 public:
  EmbeddedAssetSource() {
    // The map holds views of the table's key strings and pointers to its rows, not copies; this
    // works because the table lives as long as the program.
    for (const auto& asset : embedded_asset_entries()) by_key_.emplace(asset.key, &asset);
  }
  bool contains(std::string_view key) const override { return by_key_.contains(key); }
  std::optional<std::string> read(std::string_view key) const override {
    auto it = by_key_.find(key);
    if (it == by_key_.end()) return std::nullopt;
    auto body = brotli_decode(compressed_bytes(*it->second), it->second->size);
    if (!body) std::abort();  // the compiled-in table is corrupt: a build fault
    return body;
  }

 private:
  std::unordered_map<std::string_view, const EmbeddedAsset*> by_key_;
};

}  // namespace

std::span<const EmbeddedAsset> embedded_asset_entries() { return {kEmbeddedAssets, kEmbeddedAssetCount}; }

const AssetSource& embedded_assets() {
  static const EmbeddedAssetSource source;
  return source;
}

const std::string& app_icon_png() {
  static const std::string icon = [] {
    auto body = brotli_decode(compressed_bytes(kAppIconAsset), kAppIconAsset.size);
    if (!body) std::abort();
    return std::move(*body);
  }();
  return icon;
}

std::optional<std::string> brotli_decode(std::string_view compressed, std::size_t size) {
  std::string out(size, '\0');
  std::size_t decoded = size;
  auto result = BrotliDecoderDecompress(compressed.size(), reinterpret_cast<const uint8_t*>(compressed.data()),
                                        &decoded, reinterpret_cast<uint8_t*>(out.data()));
  // Success alone is not enough: a body of 8 bytes decoded for a size of 10 would leave two zero
  // bytes at the end of `out`. A body longer than `size` does not fit the buffer and fails in the
  // decoder.
  if (result != BROTLI_DECODER_RESULT_SUCCESS || decoded != size) return std::nullopt;
  return out;
}

}  // namespace orvel
