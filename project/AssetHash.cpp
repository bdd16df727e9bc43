/*
 * Stores the given hash text as it is, without checking its form.
 */
#include "project/AssetHash.h"

#include <utility>

namespace nolk::project
{

AssetHash::AssetHash(std::string hash)
    : text(std::move(hash))
{
}

} // namespace nolk::project
