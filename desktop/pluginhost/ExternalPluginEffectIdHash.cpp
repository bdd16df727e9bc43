/*
 * Runs an effect id's bytes through FNV-1a in one pass and maps a zero result to 1.
 */
#include "desktop/pluginhost/ExternalPluginEffectIdHash.h"

#include "audio/waveform/Fnv1a64.h"

namespace nolk::desktop
{

std::uint64_t effectIdHash(std::string_view effectId) noexcept
{
    audio::Fnv1a64 hash(effectIdHashStartValue);
    hash.add(effectId.data(), effectId.size());
    return nonZeroEffectIdHash(hash.value());
}

} // namespace nolk::desktop
