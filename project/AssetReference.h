#pragma once

#include "project/AssetHash.h"

#include <string>

namespace nolk::project
{

// A project-relative asset path with the content hash of the file it names.
class AssetReference
{
public:
    AssetReference(std::string projectRelativePath, AssetHash hash);

    const std::string& projectRelativePath() const noexcept { return path; }
    const AssetHash& hash() const noexcept { return contentHash; }

    bool operator==(const AssetReference&) const = default;

private:
    std::string path;
    AssetHash contentHash;
};

} // namespace nolk::project
