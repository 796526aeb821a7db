#pragma once
// Declarations of the table the build generates from web/.
#include <cstddef>

#include "main/asset_table.h"

extern "C" const unsigned char orvel_asset_blob[];

namespace orvel {
extern const EmbeddedAsset kEmbeddedAssets[];
extern const std::size_t kEmbeddedAssetCount;
extern const EmbeddedAsset kAppIconAsset;
}  // namespace orvel
