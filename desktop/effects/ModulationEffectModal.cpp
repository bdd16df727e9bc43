#include "desktop/effects/ModulationEffectModal.h"

#include "audio/effects/kvist/KvistInsertParamReadout.h"

namespace nolk::desktop::effects
{

bool ModulationEffectModal::handlesEffect(domain::InsertEffectType type) noexcept
{
    switch (type)
    {
    case domain::InsertEffectType::ringMod:
    case domain::InsertEffectType::flanger:
    case domain::InsertEffectType::phaser:
        return true;
    default:
        return false;
    }
}

void ModulationEffectModal::configure(domain::InsertEffectType type, const Values& values)
{
    // The engine's own readout law, so the knob and an agent's readout never disagree.
    configureKnobs(type, values, &audio::kvist::formatInsertParamValue);
}

} // namespace nolk::desktop::effects
