#pragma once

#include "audio/effects/live/BeatRepeatProcessor.h"
#include "audio/effects/live/GrainScatterProcessor.h"
#include "audio/effects/live/LiveBuiltInSlotState.h"
#include "audio/effects/live/LiveEffectType.h"
#include "audio/effects/live/LiveEffectsSnapshot.h"
#include "audio/effects/live/LiveRamp.h"
#include "audio/effects/live/LiveSlotMemory.h"
#include "audio/effects/live/LiveTransportInfo.h"
#include "audio/effects/live/OutputSafetyProcessor.h"
#include "audio/effects/live/PitchDiveProcessor.h"
#include "audio/effects/live/ResonatorProcessor.h"
#include "audio/effects/live/RhythmicSyncState.h"
#include "audio/effects/live/RingModProcessor.h"
#include "audio/effects/live/SlotControlRamp.h"
#include "audio/effects/live/StereoSpinProcessor.h"
#include "audio/effects/live/TapeStopProcessor.h"
#include "audio/effects/live/VinylWarpProcessor.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace nolk::audio::live
{

class LiveFxProcessorTestAccess;

// The live performance rack on the master output: eight effect slots in series, each with an
// effect type, an on flag and two performance controls X and Y, then a dry/wet blend with the
// input and an output safety stage. Controls glide over 20 ms, slots fade in and out over
// 12 ms, and a type change fades the old effect out before the new one starts from a reset
// state. While isIdle() the caller skips process() altogether.
//
// An effect that keeps seconds of audio (tape stop, beat repeat, grain scatter, vinyl warp,
// resonator, pitch dive, dub delay, space freeze) runs in a slot only once the slot was given
// that effect's memory with provideMemory; without it the slot passes its input through.
// Memory is given per slot and effect, kept until the next prepare(), and never made on the
// audio thread, so a rack whose slots are off holds almost nothing.
//
// Threads: prepare() while nothing processes; process() and isIdle() on the audio thread;
// provideMemory off the audio thread, from one thread at a time. The control setters may be
// called from any thread at any time: each control is one atomic that the rack reads once per
// chunk, and its ramps smooth whatever it sees. Nothing allocates after prepare() but
// provideMemory.
class LiveFxProcessor
{
public:
    static constexpr int slotCount = LiveEffectsSnapshot::slotCount;

    using VinylWarpProcessor = live::VinylWarpProcessor;
    using ResonatorProcessor = live::ResonatorProcessor;
    using RingModProcessor = live::RingModProcessor;
    using PitchDiveProcessor = live::PitchDiveProcessor;
    using StereoSpinProcessor = live::StereoSpinProcessor;
    using OutputSafetyProcessor = live::OutputSafetyProcessor;

    LiveFxProcessor();

    // Sizes the chunk buffers for the rate and chunk length, frees every slot's effect memory
    // and restarts every effect from silence. The slots return to the types TAPE STOP, FILTER,
    // ..., CRUSHER with X and Y at 0.5; the on flags and the dry/wet mix keep their values, and
    // the slots that are on get the memory of their new type.
    void prepare(double sampleRate, int maxBlockSize, int numChannels);
    // Off the audio thread, on a prepared rack: gives the slot what the effect type needs to
    // run, unless it has it. Call it before a slot may be heard with the type: before switching
    // it on, or before giving a slot that is on a new type.
    void provideMemory(int slot, LiveEffectType type);
    // The same for every slot the controls switch on, with its type.
    void provideMemoryFor(const LiveEffectsSnapshot& controls);
    // Processes samples 0..numSamples-1 of the first one or two channels in place.
    void process(juce::AudioBuffer<float>& buffer, int numSamples, int numChannels, const LiveTransportInfo& info);
    // Nothing can be heard: every slot off, faded out and reset, no delay tail.
    bool isIdle() const noexcept;

    // Audio thread: what process has met of samples that are not numbers or infinite since the
    // last take (the input's replaced by silence, and the slots that came out with one and
    // started again from silence).
    struct NonFiniteCounts
    {
        std::uint64_t samplesReplaced { 0 };
        std::uint64_t slotResets { 0 };
    };
    NonFiniteCounts takeNonFiniteCounts() noexcept { return std::exchange(nonFiniteCounts, {}); }

    // Controls. A slot outside 0..7 is ignored; X, Y and dry/wet are clamped to 0..1; a type that
    // names no effect becomes NO EFFECT.
    void setSlotType(int slot, LiveEffectType type) noexcept;
    void setSlotValues(int slot, float x, float y) noexcept;
    void setSlotActive(int slot, bool active) noexcept;
    void setDryWet(float value) noexcept;
    void applyControls(const LiveEffectsSnapshot& controls) noexcept;
    LiveEffectsSnapshot controls() const noexcept;

    // The built-in effects' control mappings.
    static float filterCutoffFor(float x, double sampleRate) noexcept;
    static float compressorTimeCoefficient(double milliseconds, double sampleRate) noexcept;
    static float isolatorLowPassCutoffFor(float x, double sampleRate) noexcept;
    static float isolatorHighPassCutoffFor(float x, double sampleRate) noexcept;
    static float crusherLevelsFor(float x) noexcept;

private:
    friend class LiveFxProcessorTestAccess;
    using SlotFilter = juce::dsp::StateVariableTPTFilter<float>;

    void processChunk(juce::AudioBuffer<float>& buffer, int startSample, int numSamples, int numChannels,
                      const LiveTransportInfo& info);
    void applySlotEffect(int slot, LiveEffectType type, juce::AudioBuffer<float>& work, int numChannels,
                         int numSamples, const SlotControlRamp& ramp, const LiveTransportInfo& info,
                         RhythmicSyncState& sync, bool active);
    void fastResetSlotDspState(std::size_t slot) noexcept;
    void recoverSlotFromNonFiniteChunk(std::size_t slot, int numSamples) noexcept;
    void hardInitializeForPrepare();
    void releaseSlotMemory(std::size_t slot) noexcept;
    bool isPrepared() const noexcept { return dryBuffer.getNumSamples() >= maxBlockSize; }

    void applyFilter(std::size_t slot, juce::AudioBuffer<float>& work, int numChannels, int numSamples,
                     const SlotControlRamp& ramp) noexcept;
    void applyCompressor(std::size_t slot, juce::AudioBuffer<float>& work, int numChannels, int numSamples,
                         const SlotControlRamp& ramp) noexcept;
    void applyIsolator(std::size_t slot, juce::AudioBuffer<float>& work, int numChannels, int numSamples,
                       const SlotControlRamp& ramp) noexcept;
    void applyCrusher(std::size_t slot, juce::AudioBuffer<float>& work, int numChannels, int numSamples,
                      const SlotControlRamp& ramp) noexcept;
    void applyDubDelay(std::size_t slot, juce::AudioBuffer<float>& work, int numChannels, int numSamples,
                       const SlotControlRamp& ramp, const LiveTransportInfo& info, RhythmicSyncState& sync) noexcept;
    void applySpaceFreeze(std::size_t slot, juce::AudioBuffer<float>& work, int numChannels, int numSamples,
                          const SlotControlRamp& ramp) noexcept;
    void applyTranceGate(std::size_t slot, juce::AudioBuffer<float>& work, int numChannels, int numSamples,
                         const SlotControlRamp& ramp, const LiveTransportInfo& info, RhythmicSyncState& sync,
                         bool active) noexcept;
    void applyPhaser(std::size_t slot, juce::AudioBuffer<float>& work, int numChannels, int numSamples,
                     const SlotControlRamp& ramp) noexcept;

    template <typename Value>
    using PerSlot = std::array<Value, slotCount>;

    double sampleRate { 44100.0 };
    int maxBlockSize { 512 };
    int numChannels { 2 };
    PerSlot<std::atomic<float>> slotX {};
    PerSlot<std::atomic<float>> slotY {};
    PerSlot<std::atomic<bool>> slotActive {};
    PerSlot<std::atomic<std::int32_t>> slotTypes {};
    PerSlot<LiveEffectType> runningSlotTypes {};
    std::atomic<float> dryWet { 1.0f };
    PerSlot<LiveRamp> xRamps;
    PerSlot<LiveRamp> yRamps;
    PerSlot<LiveRamp> slotGain;
    LiveRamp dryWetRamp;
    juce::AudioBuffer<float> dryBuffer;
    juce::AudioBuffer<float> workBuffer;
    PerSlot<SlotFilter> filters;
    PerSlot<SlotFilter> isolatorLowPass;
    PerSlot<SlotFilter> isolatorHighPass;
    using Line = juce::AudioBuffer<float>;
    PerSlot<LiveSlotMemory<TapeStopProcessor>> tapeStops;
    PerSlot<LiveSlotMemory<BeatRepeatProcessor>> beatRepeats;
    PerSlot<LiveSlotMemory<GrainScatterProcessor>> grainScatters;
    PerSlot<LiveSlotMemory<VinylWarpProcessor>> vinylWarps;
    PerSlot<LiveSlotMemory<ResonatorProcessor>> resonators;
    PerSlot<RingModProcessor> ringMods;
    PerSlot<LiveSlotMemory<PitchDiveProcessor>> pitchDives;
    PerSlot<StereoSpinProcessor> stereoSpins;
    PerSlot<LiveSlotMemory<Line>> dubDelayLines;
    PerSlot<LiveSlotMemory<Line>> freezeLines;
    PerSlot<LiveBuiltInSlotState> builtIn;
    PerSlot<bool> pendingSwitch {};
    PerSlot<bool> dspClean {};
    OutputSafetyProcessor outputSafety;
    NonFiniteCounts nonFiniteCounts;
};

} // namespace nolk::audio::live
