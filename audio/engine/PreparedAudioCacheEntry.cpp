/*
 * Compares preparation keys at two strengths: the file version alone, which lets several regions
 * share one decode, or the version together with stated length and region.
 */
#include "audio/engine/PreparedAudioCacheEntry.h"

namespace nolk::audio
{

bool PreparedAudioCacheKey::sameFileVersion(const PreparedAudioCacheKey& other) const noexcept
{
    // The integers go first, sparing most string comparisons.
    return fileSize == other.fileSize && modificationTime == other.modificationTime && path == other.path;
}

bool PreparedAudioCacheKey::matches(const PreparedAudioCacheKey& other) const noexcept
{
    return sameFileVersion(other) && lengthInSamples == other.lengthInSamples && regionStart == other.regionStart
           && regionEnd == other.regionEnd;
}

} // namespace nolk::audio
