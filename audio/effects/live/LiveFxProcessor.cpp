/*
 * Runs the live effect slots in series over a buffer, then blends the result with the untouched
 * input. Control setters only store atomics; process picks them up once per chunk and moves
 * towards them with ramps, so a slot switched on, off or to another type fades instead of jumping.
 * A type change waits until the slot has faded to silence, and only then is its state reset and
 * the new effect started. Larger memories are made per slot by provideMemory, which has to run
 * before the type and on flag that need them are set.
 */
#include "audio/effects/live/LiveFxProcessor.h"

#include "audio/effects/NonFiniteSamples.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio::live
{

namespace
{
// -80 dB. At or below this a slot counts as faded out, so its type may change and its processing
// may stop.
constexpr float silentGain = 0.0001f;
constexpr auto relaxed = std::memory_order_relaxed;
// A slot's type and on flag are released after the memory they may need was provided, and
// acquired before the slot runs, so the audio thread sees that memory with them.
constexpr auto published = std::memory_order_release;
constexpr auto seen = std::memory_order_acquire;

int rampLength(double seconds, double sampleRate) noexcept
{
    return samplesIn(seconds, sampleRate);
}

void setRampLength(LiveRamp& ramp, double seconds, double sampleRate) noexcept
{
    ramp.reset(rampLength(seconds, sampleRate)); // also lands it on its target
}

// Copies n samples of the first channels of source from start, or clears them when the source
// is marked clear.
void copyChunk(juce::AudioBuffer<float>& destination, const juce::AudioBuffer<float>& source, int start, int n,
               int channels) noexcept
{
    // Reading begins at start, but writing begins at sample 0 of the destination, which must hold
    // n samples.
    for (int c = 0; c < channels; ++c)
    {
        if (source.hasBeenCleared())
            juce::FloatVectorOperations::clear(destination.getWritePointer(c), n);
        else
            juce::FloatVectorOperations::copy(destination.getWritePointer(c), source.getReadPointer(c, start), n);
    }
}
} // namespace

LiveFxProcessor::LiveFxProcessor()
{
    for (int slot = 0; slot < slotCount; ++slot)
    {
        const auto s = static_cast<std::size_t>(slot);
        slotX[s].store(0.0f, relaxed);
        slotY[s].store(0.0f, relaxed);
        slotActive[s].store(false, relaxed);
        slotTypes[s].store(0, relaxed);
        runningSlotTypes[s] = LiveEffectType::NoEffect;
    }
}

// Sizes everything for the new format and puts types and pad values back to defaults, so controls
// set earlier have to be applied again afterwards. The on flags and the dry/wet value survive. It
// replaces buffers that process uses, so the two must not overlap.
void LiveFxProcessor::prepare(double newSampleRate, int newMaxBlockSize, int newNumChannels)
{
    sampleRate = validLiveSampleRate(newSampleRate);
    maxBlockSize = std::max(newMaxBlockSize, 1);
    numChannels = validLiveChannelCount(newNumChannels);

    outputSafety.prepare(sampleRate);
    for (auto* buffer : { &dryBuffer, &workBuffer })
        if (buffer->getNumChannels() != 2 || buffer->getNumSamples() != maxBlockSize)
            buffer->setSize(2, maxBlockSize, false, false, false);

    // The filters are prepared for two channels even when the rack runs in mono.
    const juce::dsp::ProcessSpec spec { sampleRate, static_cast<juce::uint32>(maxBlockSize), 2 };
    for (std::size_t s = 0; s < slotCount; ++s)
    {
        filters[s].prepare(spec);
        filters[s].setType(juce::dsp::StateVariableTPTFilterType::lowpass);
        isolatorLowPass[s].prepare(spec);
        isolatorLowPass[s].setType(juce::dsp::StateVariableTPTFilterType::lowpass);
        isolatorHighPass[s].prepare(spec);
        isolatorHighPass[s].setType(juce::dsp::StateVariableTPTFilterType::highpass);

        // This memory was sized for the previous rate. The end of prepare makes it again, for the
        // slots that are on.
        releaseSlotMemory(s);
        ringMods[s].prepare(sampleRate, maxBlockSize, 2);
        stereoSpins[s].prepare(sampleRate, maxBlockSize, 2);

        auto& state = builtIn[s];
        setRampLength(xRamps[s], 0.02, sampleRate);
        setRampLength(yRamps[s], 0.02, sampleRate);
        setRampLength(slotGain[s], 0.012, sampleRate);
        setRampLength(state.dubTimeRamp, 0.025, sampleRate);
        setRampLength(state.dubFeedbackRamp, 0.025, sampleRate);
        setRampLength(state.freezeSizeRamp, 0.04, sampleRate);
        setRampLength(state.freezeFeedbackRamp, 0.04, sampleRate);
        setRampLength(state.phaserRateRamp, 0.035, sampleRate);
        setRampLength(state.phaserFeedbackRamp, 0.035, sampleRate);
    }
    setRampLength(dryWetRamp, 0.02, sampleRate);

    // Lands at once, so the first block after preparation doesn't glide in from an older mix.
    dryWetRamp.setCurrentAndTargetValue(std::clamp(dryWet.load(relaxed), 0.0f, 1.0f));
    for (std::size_t s = 0; s < slotCount; ++s)
    {
        xRamps[s].setCurrentAndTargetValue(0.5f);
        yRamps[s].setCurrentAndTargetValue(0.5f);
        slotX[s].store(0.5f, relaxed);
        slotY[s].store(0.5f, relaxed);
        // Slot 0 starts as type 1, TapeStop, slot 1 as type 2, Filter, and so on. The running type
        // is set along with it, so the first chunk sees no type change.
        const auto defaultType = static_cast<std::int32_t>(s + 1);
        slotTypes[s].store(defaultType, relaxed);
        runningSlotTypes[s] = static_cast<LiveEffectType>(defaultType);
        slotGain[s].setCurrentAndTargetValue(0.0f);
        builtIn[s].dubSyncedTime = 0.25f;
    }

    hardInitializeForPrepare();
    // A slot that was on before is still on, now with its default type, and needs that type's
    // memory before process runs.
    for (int slot = 0; slot < slotCount; ++slot)
        if (slotActive[static_cast<std::size_t>(slot)].load(relaxed))
            provideMemory(slot, liveEffectTypeFromValue(slotTypes[static_cast<std::size_t>(slot)].load(relaxed)));
}

void LiveFxProcessor::releaseSlotMemory(std::size_t s) noexcept
{
    tapeStops[s].release();
    beatRepeats[s].release();
    grainScatters[s].release();
    vinylWarps[s].release();
    resonators[s].release();
    pitchDives[s].release();
    dubDelayLines[s].release();
    freezeLines[s].release();
}

// Makes the memory one effect type needs in one slot. It allocates, so it belongs off the audio
// thread and ahead of setSlotType and setSlotActive, whose release stores make the memory visible
// there.
void LiveFxProcessor::provideMemory(int slot, LiveEffectType type)
{
    if (slot < 0 || slot >= slotCount || ! isPrepared())
        return;
    const auto s = static_cast<std::size_t>(slot);
    // Each processor's preparation sizes its memory and leaves it reset, as the rack's own
    // preparation would have.
    const auto prepareProcessor = [this](auto& processor) { processor.prepare(sampleRate, maxBlockSize, 2); };
    // Builds the callback that sizes a line. The length is captured by value because the outer
    // call has returned by the time the callback runs.
    const auto lineOf = [](int length) { return [length](Line& line) { prepareLiveLine(line, length); }; };
    switch (sanitisedLiveEffectType(type))
    {
        case LiveEffectType::TapeStop: tapeStops[s].provide(prepareProcessor); break;
        case LiveEffectType::BeatRepeat: beatRepeats[s].provide(prepareProcessor); break;
        case LiveEffectType::GrainScatter: grainScatters[s].provide(prepareProcessor); break;
        case LiveEffectType::VinylWarp: vinylWarps[s].provide(prepareProcessor); break;
        case LiveEffectType::Resonator: resonators[s].provide(prepareProcessor); break;
        case LiveEffectType::PitchDive: pitchDives[s].provide(prepareProcessor); break;
        case LiveEffectType::DubDelay:
            // At 48 kHz this is 60008 samples, and the freeze line below has 72008.
            dubDelayLines[s].provide(lineOf(static_cast<int>(std::ceil(1.25 * sampleRate)) + 8));
            break;
        case LiveEffectType::SpaceFreeze:
            freezeLines[s].provide(lineOf(static_cast<int>(std::ceil(1.5 * sampleRate)) + 8));
            break;
        default: break; // the others keep no more than a few values
    }
}

// Call with the same snapshot before applyControls. Slots that are off get nothing here, so
// switching one on later needs its own provideMemory first.
void LiveFxProcessor::provideMemoryFor(const LiveEffectsSnapshot& controls)
{
    for (int slot = 0; slot < slotCount; ++slot)
    {
        const auto& settings = controls.slots[static_cast<std::size_t>(slot)];
        if (settings.active)
            provideMemory(slot, settings.type);
    }
}

void LiveFxProcessor::hardInitializeForPrepare()
{
    for (std::size_t s = 0; s < slotCount; ++s)
    {
        filters[s].reset();
        isolatorLowPass[s].reset();
        isolatorHighPass[s].reset();
        // Slot memory is made reset; these return the rest to the start.
        ringMods[s].fastReset();
        stereoSpins[s].fastReset();
        builtIn[s].resetKeepingRamps();
        // With nothing pending and the state marked clean, the first chunk doesn't reset the slots
        // that are off a second time.
        pendingSwitch[s] = false;
        dspClean[s] = true;
    }
    outputSafety.reset();
}

// Resets the state of all effects in the slot, not just the running one, so whichever type comes
// next starts from idle. It runs on the audio thread, where it frees and allocates nothing.
void LiveFxProcessor::fastResetSlotDspState(std::size_t slot) noexcept
{
    if (slot >= slotCount)
        return;
    // A slot has only the memories it was given, so get() may return null.
    const auto resetIfMade = [](auto& memory) {
        if (auto* processor = memory.get())
            processor->fastReset();
    };
    resetIfMade(tapeStops[slot]);
    resetIfMade(beatRepeats[slot]);
    resetIfMade(grainScatters[slot]);
    resetIfMade(vinylWarps[slot]);
    resetIfMade(resonators[slot]);
    ringMods[slot].fastReset();
    resetIfMade(pitchDives[slot]);
    stereoSpins[slot].fastReset();
    filters[slot].reset();
    isolatorLowPass[slot].reset();
    isolatorHighPass[slot].reset();
    builtIn[slot].resetKeepingRamps();
}

// A slot whose effect came out with a NaN or an infinity starts again from silence, its lines
// cleared (the fast reset only gates their samples), and gives silence for the chunk.
void LiveFxProcessor::recoverSlotFromNonFiniteChunk(std::size_t slot, int numSamples) noexcept
{
    fastResetSlotDspState(slot);
    for (auto* memory : { &dubDelayLines[slot], &freezeLines[slot] })
        if (auto* line = memory->get())
            line->clear();
    // Only the wet chunk is silenced. The slot's gain is untouched, so the effect carries on with
    // the next chunk.
    workBuffer.clear(0, numSamples);
    ++nonFiniteCounts.slotResets;
}

void LiveFxProcessor::process(juce::AudioBuffer<float>& buffer, int numSamples, int channelsToProcess,
                              const LiveTransportInfo& info)
{
    const juce::ScopedNoDenormals noDenormals;
    // At most two channels, the size of the pointer arrays and chunk buffers used below.
    const int channels = std::min({ channelsToProcess, numChannels, buffer.getNumChannels(), 2 });
    const int samples = std::min(numSamples, buffer.getNumSamples());
    // Unprepared, the chunk buffers have no room: nothing may be processed.
    if (channels < 1 || samples < 1 || dryBuffer.getNumSamples() < maxBlockSize)
        return;

    // What the rack is given is the mix: a sample that is not a number there would stay in every
    // slot's lines, so it enters as silence.
    if (! buffer.hasBeenCleared())
        for (int channel = 0; channel < channels; ++channel)
            nonFiniteCounts.samplesReplaced += static_cast<std::uint64_t>(
                replaceNonFiniteSamples(buffer.getWritePointer(channel), samples));

    // Blocks longer than the prepared size are split: 1200 samples with a maximum of 512 run as
    // 512, 512 and 176.
    for (int offset = 0; offset < samples; offset += maxBlockSize)
    {
        const int chunk = std::min(samples - offset, maxBlockSize);
        LiveTransportInfo chunkInfo = info;
        // Moves the beat on to the chunk's first sample. At 120 bpm and 48 kHz, offset 512 adds
        // 512 * 120 / 2880000, about 0.021 beats.
        chunkInfo.beatPosition = info.beatPosition + offset * info.bpm / (sampleRate * 60.0);
        processChunk(buffer, offset, chunk, channels, chunkInfo);
    }
    // Runs once over the whole block, after the last chunk has been mixed.
    outputSafety.process(buffer, samples, channels);
}

void LiveFxProcessor::processChunk(juce::AudioBuffer<float>& buffer, int start, int n, int channels,
                                   const LiveTransportInfo& info)
{
    // Kept for the final dry/wet blend, since the slots overwrite the buffer in place.
    copyChunk(dryBuffer, buffer, start, n, channels);

    for (int slot = 0; slot < slotCount; ++slot)
    {
        const auto s = static_cast<std::size_t>(slot);
        const LiveEffectType requested = liveEffectTypeFromValue(slotTypes[s].load(seen));
        const bool active = slotActive[s].load(seen);
        auto& gain = slotGain[s];

        // The old effect keeps running while its gain falls. With a 12 ms fade at 48 kHz, about
        // 576 samples, and chunks of 256, it sounds for three more chunks and the switch happens
        // at the start of the fourth. Asking for the old type again before then simply lets the
        // gain rise back.
        if (requested != runningSlotTypes[s])
        {
            gain.setTargetValue(0.0f);
            if (gain.getCurrentValue() <= silentGain)
            {
                fastResetSlotDspState(s);
                runningSlotTypes[s] = requested;
                gain.setCurrentAndTargetValue(0.0f);
                pendingSwitch[s] = false;
                dspClean[s] = true;
            }
            else
            {
                pendingSwitch[s] = true;
                dspClean[s] = false;
            }
        }
        // Read after the switch above, so a new effect already runs in the chunk that switched to
        // it.
        const LiveEffectType running = runningSlotTypes[s];

        // The buffer passes through unchanged, and the sync state is dropped so that a later
        // effect starts without it.
        if (running == LiveEffectType::NoEffect)
        {
            gain.setTargetValue(0.0f);
            builtIn[s].rhythmicSync = {};
            continue;
        }
        // Off and faded out: the state is reset once, and dspClean spares the later chunks from
        // repeating it. The pad ramps stand still meanwhile, so a pad moved while the slot is off
        // glides to its place when the slot comes on.
        if (! active && requested == running && gain.getCurrentValue() <= silentGain)
        {
            if (! dspClean[s])
                fastResetSlotDspState(s);
            dspClean[s] = true;
            pendingSwitch[s] = false;
            builtIn[s].rhythmicSync = {};
            continue;
        }
        if (active)
        {
            // The effect is about to leave state behind, so a reset is due once the slot has faded
            // out.
            dspClean[s] = false;
            pendingSwitch[s] = false;
        }

        // The effect gets the pad values at both ends of the chunk. On a 20 ms ramp from 0 to 1 at
        // 48 kHz, a chunk of 480 samples runs from 0 to 0.5.
        SlotControlRamp ramp;
        xRamps[s].setTargetValue(slotX[s].load(relaxed));
        yRamps[s].setTargetValue(slotY[s].load(relaxed));
        ramp.startX = xRamps[s].getCurrentValue();
        ramp.startY = yRamps[s].getCurrentValue();
        xRamps[s].skip(n);
        yRamps[s].skip(n);
        ramp.endX = xRamps[s].getCurrentValue();
        ramp.endY = yRamps[s].getCurrentValue();

        // During a type change the target has to stay at 0; without this check a slot that is on
        // would fade the old effect back up and never switch.
        if (requested == running)
            gain.setTargetValue(active ? 1.0f : 0.0f);

        // The buffer already carries the output of the slots before this one, which is what puts
        // them in series.
        copyChunk(workBuffer, buffer, start, n, channels);
        // Capture comes before the effect runs, so an anchor taken in this chunk lies behind its
        // samples. It also runs while a change to or from the grain effect is fading.
        if (requested == LiveEffectType::GrainScatter || running == LiveEffectType::GrainScatter)
            if (auto* grains = grainScatters[s].get())
                grains->captureInput(workBuffer, channels, n);

        applySlotEffect(slot, running, workBuffer, channels, n, ramp, info, builtIn[s].rhythmicSync, active);
        // Has to precede the mix: a NaN times a gain of 0 is still a NaN, and it would spread to
        // the following slots.
        if (! allSamplesFinite(workBuffer.getArrayOfReadPointers(), channels, n))
            recoverSlotFromNonFiniteChunk(s, n);

        std::array<float*, 2> out {};
        for (int c = 0; c < channels; ++c)
            out[static_cast<std::size_t>(c)] = buffer.getWritePointer(c, start);
        const float* const* wet = workBuffer.getArrayOfReadPointers();
        for (int i = 0; i < n; ++i)
        {
            // One gain step per sample, shared by the channels. At 0 the input stays as it is, and
            // at 1 only the effect is heard.
            const float g = gain.getNextValue();
            for (int c = 0; c < channels; ++c)
            {
                float& sample = out[static_cast<std::size_t>(c)][i];
                sample = sample * (1.0f - g) + wet[c][i] * g;
            }
        }
    }

    dryWetRamp.setTargetValue(std::clamp(dryWet.load(relaxed), 0.0f, 1.0f));
    std::array<float*, 2> out {};
    for (int c = 0; c < channels; ++c)
        out[static_cast<std::size_t>(c)] = buffer.getWritePointer(c, start);
    const float* const* dry = dryBuffer.getArrayOfReadPointers();
    for (int i = 0; i < n; ++i)
    {
        // 1 gives the slots' output and 0 the dry copy.
        const float d = dryWetRamp.getNextValue();
        for (int c = 0; c < channels; ++c)
        {
            float& sample = out[static_cast<std::size_t>(c)][i];
            sample = sample * d + dry[c][i] * (1.0f - d);
        }
    }
}

// True only when every slot is off, its fade has ended, its reset is done and its delay and freeze
// lines count as empty. After the fade, one more chunk must run to do that reset. It reads plain
// fields that process writes, so it must not run alongside it.
bool LiveFxProcessor::isIdle() const noexcept
{
    for (std::size_t s = 0; s < slotCount; ++s)
    {
        const auto& gain = slotGain[s];
        if (slotActive[s].load(relaxed) || gain.isSmoothing() || gain.getCurrentValue() > silentGain
            || pendingSwitch[s] || ! dspClean[s] || builtIn[s].dubFillCount != 0 || builtIn[s].freezeFillCount != 0)
            return false;
    }
    return true;
}

// Only files the request; the audio thread changes over once the slot is silent. A slot number out
// of range is ignored, and an unknown type is stored as NoEffect.
void LiveFxProcessor::setSlotType(int slot, LiveEffectType type) noexcept
{
    if (slot >= 0 && slot < slotCount)
        slotTypes[static_cast<std::size_t>(slot)].store(static_cast<std::int32_t>(sanitisedLiveEffectType(type)),
                                                         published);
}

void LiveFxProcessor::setSlotValues(int slot, float x, float y) noexcept
{
    if (slot < 0 || slot >= slotCount)
        return;
    // A NaN control would poison the ramps for good; it counts as 0.
    const auto clamped = [](float value) { return value > 0.0f ? std::min(value, 1.0f) : 0.0f; };
    // Two separate stores, so a chunk may see the new x with the old y; the ramps soften the
    // difference.
    slotX[static_cast<std::size_t>(slot)].store(clamped(x), relaxed);
    slotY[static_cast<std::size_t>(slot)].store(clamped(y), relaxed);
}

void LiveFxProcessor::setSlotActive(int slot, bool active) noexcept
{
    if (slot >= 0 && slot < slotCount)
        slotActive[static_cast<std::size_t>(slot)].store(active, published);
}

void LiveFxProcessor::setDryWet(float value) noexcept
{
    // A NaN fails the comparison and is stored as 0, while 1.5 is stored as 1.
    dryWet.store(value > 0.0f ? std::min(value, 1.0f) : 0.0f, relaxed);
}

// Stores value by value, so a chunk running meanwhile may see some slots changed and others not.
// It makes no memory.
void LiveFxProcessor::applyControls(const LiveEffectsSnapshot& controls) noexcept
{
    for (int slot = 0; slot < slotCount; ++slot)
    {
        const auto& settings = controls.slots[static_cast<std::size_t>(slot)];
        setSlotType(slot, settings.type);
        setSlotValues(slot, settings.x, settings.y);
        setSlotActive(slot, settings.active);
    }
    setDryWet(controls.dryWet);
}

// Returns the requested values, not the ramped ones, so a type may be reported while the slot is
// still fading out its old effect. Pad values come back as clamped by the setters.
LiveEffectsSnapshot LiveFxProcessor::controls() const noexcept
{
    LiveEffectsSnapshot snapshot;
    for (std::size_t s = 0; s < slotCount; ++s)
    {
        snapshot.slots[s].type = liveEffectTypeFromValue(slotTypes[s].load(relaxed));
        snapshot.slots[s].x = slotX[s].load(relaxed);
        snapshot.slots[s].y = slotY[s].load(relaxed);
        snapshot.slots[s].active = slotActive[s].load(relaxed);
    }
    snapshot.dryWet = dryWet.load(relaxed);
    return snapshot;
}

} // namespace nolk::audio::live
