#pragma once

#include <string>

namespace nolk::domain
{

// Where a sample's audio file lives inside the project package.
struct AudioAssetReference
{
    std::string assetId;
    std::string packageRelativeAssetPath; // under "assets/"
    std::string displayName;
    std::string fileExtension;
    std::string contentHash;              // may be empty

    bool operator==(const AudioAssetReference&) const = default;
};

} // namespace nolk::domain
