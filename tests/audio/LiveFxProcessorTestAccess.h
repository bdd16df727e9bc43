#pragma once

#include "audio/effects/live/LiveFxProcessor.h"

#include <cstdint>
#include <limits>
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
    // How many of the slot's effects have their memory.
    static int effectsWithMemory(const LiveFxProcessor& rack, int slot)
    {
        const auto s = static_cast<std::size_t>(slot);
        const auto made = [](const auto& memory) { return memory.get() != nullptr ? 1 : 0; };
        return made(rack.tapeStops.at(s)) + made(rack.beatRepeats.at(s)) + made(rack.grainScatters.at(s))
               + made(rack.vinylWarps.at(s)) + made(rack.resonators.at(s)) + made(rack.pitchDives.at(s))
               + made(rack.dubDelayLines.at(s)) + made(rack.freezeLines.at(s));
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

    // Leaves a NaN in the phaser's feedback of the slot, as an effect gone wrong would.
    static void poisonPhaserFeedback(LiveFxProcessor& rack, int slot)
    {
        rack.builtIn.at(static_cast<std::size_t>(slot)).phaserFeedback.fill(std::numeric_limits<float>::quiet_NaN());
    }

    // One slot's effect on its own, without the slot gain, the dry/wet mix or the output stage.
    static void applySlotEffect(LiveFxProcessor& rack, int slot, LiveEffectType type, juce::AudioBuffer<float>& work,
                                int numSamples, const SlotControlRamp& ramp, const LiveTransportInfo& info, bool active)
    {
        rack.provideMemory(slot, type);
        rack.applySlotEffect(slot, type, work, work.getNumChannels(), numSamples, ramp, info,
                             rack.builtIn.at(static_cast<std::size_t>(slot)).rhythmicSync, active);
    }
};

// A prepared rack whose slots have the memory of every effect, as one whose user has tried
// them all. The rack is large: tests keep it on the heap.
inline std::unique_ptr<LiveFxProcessor> makePreparedRack(double sampleRate, int blockSize, int channels = 2)
{
    auto rack = std::make_unique<LiveFxProcessor>();
    rack->prepare(sampleRate, blockSize, channels);
    for (int slot = 0; slot < LiveFxProcessor::slotCount; ++slot)
        for (int type = 0; type < liveEffectTypeCount; ++type)
            rack->provideMemory(slot, static_cast<LiveEffectType>(type));
    return rack;
}

} // namespace nolk::audio::live
