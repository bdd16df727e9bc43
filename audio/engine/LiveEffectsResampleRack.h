#pragma once

#include "audio/effects/live/LiveFxProcessor.h"
#include "audio/engine/PadResampleStages.h"

#include <memory>

namespace nolk::audio
{

// The master live effects rack as a pad resample prints it: a private LiveFxProcessor, set to
// the live engine's settings, used by the render's thread alone.
class LiveEffectsResampleRack final : public PadResampleLiveRack
{
public:
    LiveEffectsResampleRack();

    void prepare(double sampleRate, int blockSize, int channels) override;
    void setControls(const PadResampleLiveEffects& controls) override;
    void process(juce::AudioBuffer<float>& buffer, int numSamples, const PadResampleTransport& transport) override;

    static live::LiveEffectsSnapshot toSnapshot(const PadResampleLiveEffects& controls) noexcept;

private:
    std::unique_ptr<live::LiveFxProcessor> rack; // seconds of memory per slot
    int channels { 2 };
};

} // namespace nolk::audio
