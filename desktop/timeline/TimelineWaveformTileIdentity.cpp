/*
 * Hashes a tile identity by folding its fields one after another into a single seed, starting from
 * the asset id's hash, for use as an unordered map's hasher.
 */
#include "desktop/timeline/TimelineWaveformTileIdentity.h"

#include <functional>

namespace nolk::desktop
{

namespace
{
void fold(std::uint64_t& seed, std::uint64_t value) noexcept
{
    // The result depends on the order of the folds, and a zero value still changes a zero seed.
    seed ^= value + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2);
}

// 32-bit fields enter sign-extended.
std::uint64_t widened(std::int32_t value) noexcept
{
    // A bucket of -1 becomes 64 one bits.
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(value));
}
} // namespace

// Hash only fields that the identity's equality compares, otherwise equal identities could land in
// different buckets and lookups would miss.
std::size_t TimelineWaveformTileIdentityHash::operator()(const TimelineWaveformTileIdentity& identity) const noexcept
{
    std::uint64_t seed = std::hash<std::string> {}(identity.assetId);
    fold(seed, static_cast<std::uint64_t>(identity.sourceStartSample));
    fold(seed, static_cast<std::uint64_t>(identity.sourceLengthSamples));
    fold(seed, static_cast<std::uint64_t>(identity.assetLengthSamples));
    fold(seed, widened(identity.zoomBucket));
    fold(seed, widened(identity.contentWidth));
    fold(seed, widened(identity.tileIndex));
    fold(seed, widened(identity.tileWidth));
    fold(seed, widened(identity.tileHeight));
    fold(seed, identity.reversed ? 1u : 0u);
    fold(seed, widened(identity.gainHundredthsDb));
    fold(seed, static_cast<std::uint64_t>(identity.fadeInLength));
    fold(seed, static_cast<std::uint64_t>(identity.fadeOutLength));
    fold(seed, static_cast<std::uint64_t>(identity.clipLength));
    return static_cast<std::size_t>(seed);
}

} // namespace nolk::desktop
