#include "desktop/pluginhost/ExternalPluginEffectIdHash.h"

#include "audio/waveform/Fnv1a64.h"

namespace nolk::desktop
{

std::uint64_t effectIdHash(std::string_view effectId) noexcept
{
    return nonZeroEffectIdHash(audio::Fnv1a64::of(effectId, effectIdHashStartValue));
}

} // namespace nolk::desktop
