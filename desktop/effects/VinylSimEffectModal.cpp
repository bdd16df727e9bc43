#include "desktop/effects/VinylSimEffectModal.h"

#include "audio/effects/kvist/KvistInsertParamReadout.h"

namespace nolk::desktop::effects
{

bool VinylSimEffectModal::handlesEffect(domain::InsertEffectType type) noexcept
{
    switch (type)
    {
    case domain::InsertEffectType::vinylSim:
        return true;
    default:
        return false;
    }
}

void VinylSimEffectModal::configure(domain::InsertEffectType type, const Values& values)
{
    // The engine's own readout law, so the knob and an agent's readout never disagree.
    configureKnobs(type, values, &audio::kvist::formatInsertParamValue);
}

} // namespace nolk::desktop::effects
