/*
 * Moves path and hash into the reference unchecked; neither is compared with a file.
 */
#include "project/AssetReference.h"

#include <utility>

namespace nolk::project
{

AssetReference::AssetReference(std::string projectRelativePath, AssetHash hash)
    : path(std::move(projectRelativePath)),
      contentHash(std::move(hash))
{
}

} // namespace nolk::project
