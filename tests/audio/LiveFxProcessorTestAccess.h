#pragma once

#include "audio/effects/live/LiveFxProcessor.h"

#include <cstdint>
#include <memory>

namespace nolk::audio::live
{

// Tests' view of the rack's insides; only while nothing else processes.
class LiveFxProcessorTestAccess
{
public:
    static float slotGain(const LiveFxProcessor& rack, int slot) { return rack.slotGain.at(static_cast<std::size_t>(slot)).getCurrentValue(); }
    static LiveEffectType runningType(const LiveFxProcessor& rack, int slot)
    {
        return rack.runningSlotTypes.at(static_cast<std::size_t>(slot));
    }
    static bool stateIsClean(const LiveFxProcessor& rack, int slot) { return rack.dspClean.at(static_cast<std::size_t>(slot)); }
    static std::int32_t dubFillCount(const LiveFxProcessor& rack, int slot)
    {
        return rack.builtIn.at(static_cast<std::size_t>(slot)).dubFillCount;
    }
    // Stores a raw type value, as a torn or foreign write could leave it.
    static void storeRawType(LiveFxProcessor& rack, int slot, std::int32_t value)
    {
        rack.slotTypes.at(static_cast<std::size_t>(slot)).store(value);
    }
    static float filterCutoff(const LiveFxProcessor& rack, int slot)
    {
        return rack.filters.at(static_cast<std::size_t>(slot)).getCutoffFrequency();
    }
    static float isolatorLowPassCutoff(const LiveFxProcessor& rack, int slot)
    {
        return rack.isolatorLowPass.at(static_cast<std::size_t>(slot)).getCutoffFrequency();
    }
    static float isolatorHighPassCutoff(const LiveFxProcessor& rack, int slot)
    {
        return rack.isolatorHighPass.at(static_cast<std::size_t>(slot)).getCutoffFrequency();
    }

    // One slot's effect on its own, without the slot gain, the dry/wet mix or the output stage.
    static void applySlotEffect(LiveFxProcessor& rack, int slot, LiveEffectType type, juce::AudioBuffer<float>& work,
                                int numSamples, const SlotControlRamp& ramp, const LiveTransportInfo& info, bool active)
    {
        rack.applySlotEffect(slot, type, work, work.getNumChannels(), numSamples, ramp, info,
                             rack.builtIn.at(static_cast<std::size_t>(slot)).rhythmicSync, active);
    }
};

// The rack holds seconds of memory per slot: tests keep it on the heap.
inline std::unique_ptr<LiveFxProcessor> makePreparedRack(double sampleRate, int blockSize, int channels = 2)
{
    auto rack = std::make_unique<LiveFxProcessor>();
    rack->prepare(sampleRate, blockSize, channels);
    return rack;
}

} // namespace nolk::audio::live
