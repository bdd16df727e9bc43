#include "desktop/effects/FilterEffectModal.h"

#include "audio/effects/kvist/KvistInsertParamReadout.h"

namespace nolk::desktop::effects
{

bool FilterEffectModal::handlesEffect(domain::InsertEffectType type) noexcept
{
    switch (type)
    {
    case domain::InsertEffectType::filterLowPass:
    case domain::InsertEffectType::filterBandPass:
    case domain::InsertEffectType::filterHighPass:
        return true;
    default:
        return false;
    }
}

void FilterEffectModal::configure(domain::InsertEffectType type, const Values& values)
{
    // The engine's own readout law, so the knob and an agent's readout never disagree.
    configureKnobs(type, values, &audio::kvist::formatInsertParamValue);
}

} // namespace nolk::desktop::effects
