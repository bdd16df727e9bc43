#pragma once

#include <string>
#include <string_view>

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

// The rule every stored asset path must meet: below "assets/" with a name of at least two
// characters, and no "..", backslash or NUL that could lead anywhere else. Checked wherever a
// reference is validated or read from a file.
bool isPackageRelativeAssetPath(std::string_view path) noexcept;

} // namespace nolk::domain
