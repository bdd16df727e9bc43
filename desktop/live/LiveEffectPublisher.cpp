/*
 * Adapts the audio engine to the page's publisher interface by passing each call straight to the
 * engine method of the same name, with no stored state, range check or reordering.
 */
#include "desktop/live/LiveEffectPublisher.h"

#include "audio/engine/PadAuditionEngine.h"

namespace nolk::desktop
{
namespace
{
class EngineLiveEffectPublisher final : public LiveEffectPublisher
{
public:
    explicit EngineLiveEffectPublisher(audio::PadAuditionEngine& engineToUse) : engine(engineToUse) {}

    void setLiveEffectType(int slot, audio::live::LiveEffectType type) override { engine.setLiveEffectType(slot, type); }
    void setLiveEffectValue(int slot, float x, float y) override { engine.setLiveEffectValue(slot, x, y); }
    void setLiveEffectActive(int slot, bool active) override { engine.setLiveEffectActive(slot, active); }
    void setLiveDryWet(float dryWet) override { engine.setLiveDryWet(dryWet); }
    void resetLiveEffects() override { engine.resetLiveEffects(); }

private:
    audio::PadAuditionEngine& engine;
};
} // namespace

// The concrete class stays local to this file, so callers hold the interface alone and need no
// engine header to use it.
std::unique_ptr<LiveEffectPublisher> makeEngineLiveEffectPublisher(audio::PadAuditionEngine& engine)
{
    return std::make_unique<EngineLiveEffectPublisher>(engine);
}

} // namespace nolk::desktop
