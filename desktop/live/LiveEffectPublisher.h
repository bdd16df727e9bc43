#pragma once

// Where the LIVE page sends its slot changes: the engine's live-effect setters, in the order the
// page calls them. Tests put a recording double in the engine's place.
#include "audio/effects/live/LiveEffectType.h"

#include <memory>

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::desktop
{

class LiveEffectPublisher
{
public:
    virtual ~LiveEffectPublisher() = default;
    virtual void setLiveEffectType(int slot, audio::live::LiveEffectType type) = 0;
    virtual void setLiveEffectValue(int slot, float x, float y) = 0;
    virtual void setLiveEffectActive(int slot, bool active) = 0;
    virtual void setLiveDryWet(float dryWet) = 0;
    virtual void resetLiveEffects() = 0;
};

// Forwards every call to the engine, which must outlive the publisher.
std::unique_ptr<LiveEffectPublisher> makeEngineLiveEffectPublisher(audio::PadAuditionEngine& engine);

} // namespace nolk::desktop
