#include "desktop/effects/CompressorEffectModal.h"

#include "audio/effects/kvist/KvistInsertParamReadout.h"

namespace nolk::desktop::effects
{

bool CompressorEffectModal::handlesEffect(domain::InsertEffectType type) noexcept
{
    switch (type)
    {
    case domain::InsertEffectType::comp:
    case domain::InsertEffectType::limit:
    case domain::InsertEffectType::drumCompressor:
        return true;
    default:
        return false;
    }
}

void CompressorEffectModal::configure(domain::InsertEffectType type, const Values& values)
{
    // The engine's own readout law, so the knob and an agent's readout never disagree.
    configureKnobs(type, values, &audio::kvist::formatInsertParamValue);
}

} // namespace nolk::desktop::effects
