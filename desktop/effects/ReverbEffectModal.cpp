#include "desktop/effects/ReverbEffectModal.h"

#include "audio/effects/kvist/KvistInsertParamReadout.h"

namespace nolk::desktop::effects
{

bool ReverbEffectModal::handlesEffect(domain::InsertEffectType type) noexcept
{
    switch (type)
    {
    case domain::InsertEffectType::reverb:
        return true;
    default:
        return false;
    }
}

void ReverbEffectModal::configure(domain::InsertEffectType type, const Values& values)
{
    // The engine's own readout law, so the knob and an agent's readout never disagree.
    configureKnobs(type, values, &audio::kvist::formatInsertParamValue);
}

} // namespace nolk::desktop::effects
