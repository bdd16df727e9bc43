// The master live effects as the engine's facade gives them; the rack and the user's controls
// live in MasterLiveEffects.

#include "audio/engine/PadAuditionEngine.h"

namespace nolk::audio
{

void PadAuditionEngine::setLiveEffectType(int slot, live::LiveEffectType type)
{
    liveEffects.setType(slot, type);
}

void PadAuditionEngine::setLiveEffectValue(int slot, float x, float y)
{
    liveEffects.setValue(slot, x, y);
}

void PadAuditionEngine::setLiveEffectActive(int slot, bool active)
{
    liveEffects.setActive(slot, active);
}

void PadAuditionEngine::setLiveDryWet(float dryWet)
{
    liveEffects.setDryWet(dryWet);
}

void PadAuditionEngine::resetLiveEffects()
{
    liveEffects.reset();
}

live::LiveEffectsSnapshot PadAuditionEngine::currentLiveEffectsSnapshot() const
{
    return liveEffects.controls();
}

} // namespace nolk::audio
