/*
 * Runs the selected insert effect over one block at a time. A block first moves the five
 * parameters towards their targets, then goes to the algorithm of the current type, and finally
 * has the state it left behind checked for values that are not finite. prepare() has to come
 * first, because process(), isRungOut() and skipSilence() all turn back early for a type whose
 * memory was not requested there. Dirty flags link parameter movement to the derived settings. For
 * silent stretches, isRungOut() says whether a block may be skipped and skipSilence() then moves
 * the running positions on in its place.
 */
#include "audio/effects/kvist/KvistEffectProcessor.h"

#include "audio/effects/NonFiniteSamples.h"
#include "audio/effects/kvist/KvistDsp.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio::kvist
{

using domain::InsertEffectType;

namespace
{
// Time constant in seconds of the per-block glide in smoothParamsForBlock().
constexpr double paramSmoothingSeconds = 0.024;
// Within this distance of its target a parameter is set equal to it. isSmoothingActive() uses the
// same distance, so a glide it reports as finished ends exactly on its target in the next block.
constexpr float paramSnapDistance = 0.0005f;
constexpr double minimumTempo = 40.0;
constexpr double maximumTempo = 280.0;
// Below this the reverb's shortest lines round to no samples at all.
constexpr double minimumReverbSampleRate = 1000.0;
} // namespace

KvistEffectProcessor::KvistEffectProcessor() = default;

// Memory from an earlier call is dropped first, so the processor ends up holding just the kinds
// asked for now. Calling this again with fewer kinds therefore takes effects away: their types
// pass audio through until they are prepared again.
void KvistEffectProcessor::prepare(double newSampleRate, int newMaxBlockSize, int newNumChannels,
                                   KvistEffectMemory memory)
{
    // NaN and rates below 1 Hz both become 1 Hz.
    sampleRate = newSampleRate >= 1.0 ? std::min(newSampleRate, maximumSampleRate) : 1.0;
    // At least 1, because isPrepared() reads a positive block size as the sign that this method
    // has run.
    maxBlockSize = std::max(newMaxBlockSize, 1);
    numChannels = std::clamp(newNumChannels, 1, 2);
    preparedMemory = memory;
    // Tests one flag in the requested set: all (7) & delay (2) gives 2, so delay is present, while
    // reverb (1) & delay (2) gives 0.
    const auto has = [memory](KvistEffectMemory kind) {
        return (static_cast<std::uint8_t>(memory) & static_cast<std::uint8_t>(kind)) != 0;
    };

    // Also lowers delayHistoryHoldsSignal, which the reset() further down reads to decide whether
    // the delays start as rung out.
    releaseDelayHistory();

    modulators.reset();
    if (has(KvistEffectMemory::modulation))
    {
        modulators = std::make_unique<Modulators>();
        for (std::size_t index = 0; index < 2; ++index)
        {
            const juce::dsp::ProcessSpec spec { sampleRate, static_cast<juce::uint32>(maxBlockSize),
                                                static_cast<juce::uint32>(index + 1) };
            modulators->choruses[index].prepare(spec);
            modulators->phasers[index].prepare(spec);
        }
    }

    reverb.reset();
    if (has(KvistEffectMemory::reverb))
    {
        reverb = std::make_unique<KvistReverb>();
        // The reverb scales its dry level by two; 0.5 is unity. Setting it before the sample
        // rate makes its ramps start there.
        KvistReverb::Parameters silentWet;
        silentWet.wetLevel = 0.0f;
        silentWet.dryLevel = 0.5f;
        reverb->setParameters(silentWet);
        // Below 1000 Hz the reverb is still set up, but for 1000 Hz; isRungOut() treats such rates
        // separately.
        reverb->setSampleRate(std::max(sampleRate, minimumReverbSampleRate));
    }

    reset();

    if (has(KvistEffectMemory::delay))
    {
        // At 44100 Hz this is ceil(2.5 x 44100) + 1 = 110251 samples for each of the two channels.
        // Both get a history even when numChannels is 1.
        const int historyLength = getDelayHistoryLength();
        for (auto& state : channelStates)
            growHistory(state, historyLength);
    }
}

// Types that fall to the default need no prepared memory, so hasMemoryFor() accepts them whatever
// prepare() was given. A new type that uses the reverb, the histories or the modulators must be
// listed here, or process() would run it without them.
KvistEffectMemory KvistEffectProcessor::memoryNeededBy(InsertEffectType effectType) noexcept
{
    switch (effectType)
    {
        case InsertEffectType::reverb: return KvistEffectMemory::reverb;
        case InsertEffectType::delay:
        case InsertEffectType::tapeDelay: return KvistEffectMemory::delay;
        case InsertEffectType::flanger:
        case InsertEffectType::phaser:
        case InsertEffectType::vinylSim: return KvistEffectMemory::modulation;
        default: return KvistEffectMemory::none;
    }
}

bool KvistEffectProcessor::hasMemoryFor(InsertEffectType effectType) const noexcept
{
    const auto needed = static_cast<std::uint8_t>(memoryNeededBy(effectType));
    // Comparing with needed, rather than with zero, makes a type that needs nothing pass: 0 & 0 ==
    // 0.
    return (static_cast<std::uint8_t>(preparedMemory) & needed) == needed;
}

// Allocates nothing, so setType() and the recovery from a bad block can call it during processing.
// Clearing smoothingPrimed makes the next block copy the targets instead of gliding from old
// values.
void KvistEffectProcessor::reset()
{
    smoothingPrimed = false;

    // From here to the dirty flags, each member takes the value it has in a newly constructed
    // processor.
    lastCutoff = lastResonance = -1.0f;
    smoothedCutoff = smoothedResonance = -1.0f;
    lastHighPassCutoff = lastHighPassResonance = -1.0f;
    lastBodyCutoff = lastDrive = -1.0f;
    lastVinylHighPassCutoff = lastVinylLowPassCutoff = -1.0f;
    lastEqGainDb = 1000.0f;
    filterGlideAtRest = false;
    raiseDirtyFlags();

    compressorGain = { 1.0f, 1.0f };
    compressorParams = drumCompressorParams = limiterParams = SmoothedDynamicsParams {};
    drumMeanSquare = 0.0f;
    drumGain = 1.0f;
    limiterGain = { 1.0f, 1.0f };
    ringModPhase = 0.0;
    flutterPhase = 0.0;

    for (auto* pair : { &filterLowPass, &filterBandPass, &highPassFilter, &filterBody, &vinylHighPass, &vinylLowPass })
        pair->fill({});
    eqFilter.fill({});

    // Unprepared framework modulation processors have no buffers to clear yet.
    if (isPrepared() && modulators != nullptr)
    {
        for (auto& instance : modulators->choruses)
            instance.reset();
        for (auto& instance : modulators->phasers)
            instance.reset();
    }
    invalidateModulationParameterCache();
    if (reverb != nullptr)
        reverb->reset();

    for (auto& state : channelStates)
        resetChannelState(state);
    // The histories keep their samples, which the fill counts gate: only clear ones ring out at once.
    delayQuietSamples = 0;
    // Whoever zeroes the histories must lower delayHistoryHoldsSignal before calling reset(), as
    // this line derives the rung-out state from it.
    delaysRungOut = ! delayHistoryHoldsSignal;
}

void KvistEffectProcessor::setType(InsertEffectType newType)
{
    // Selecting the current type again must not reset, or a repeated call would cut off delay and
    // reverb tails.
    if (newType == type)
        return;
    type = newType;
    reset();
}

void KvistEffectProcessor::setParam(int index, float value)
{
    // NaN is refused before it can become a target: the glide would carry it into currentParams,
    // and a NaN never compares equal, so the parameters would never come to rest.
    if (index < 0 || index >= paramCount || std::isnan(value))
        return;

    const float clamped = dsp::clamp01(value);
    auto& target = targetParams[static_cast<std::size_t>(index)];
    // A change no larger than rounding keeps the old target and leaves the dirty flags down, so
    // repeating a value causes no recalculation.
    if (! dsp::differsBeyondRounding(clamped, target))
        return;

    target = clamped;
    raiseDirtyFlags();
}

float KvistEffectProcessor::getTargetParam(int index) const noexcept
{
    return index >= 0 && index < paramCount ? targetParams[static_cast<std::size_t>(index)] : 0.0f;
}

float KvistEffectProcessor::getCurrentParam(int index) const noexcept
{
    return index >= 0 && index < paramCount ? currentParams[static_cast<std::size_t>(index)] : 0.0f;
}

void KvistEffectProcessor::setTempo(double bpm)
{
    // std::clamp hands a NaN back unchanged, as every comparison with it is false. Infinities need
    // no such test: they end at 40 or 280.
    if (std::isnan(bpm))
        return;
    tempoBpm = std::clamp(bpm, minimumTempo, maximumTempo);
}

bool KvistEffectProcessor::usesDelayHistory(InsertEffectType effectType) noexcept
{
    return effectType == InsertEffectType::delay || effectType == InsertEffectType::tapeDelay;
}

int KvistEffectProcessor::getRequiredDelayHistorySamples() const noexcept
{
    if (! usesDelayHistory(type))
        return 0;
    return std::max(0, static_cast<int>(std::ceil(delayHistorySeconds * sampleRate))) + 1;
}

int KvistEffectProcessor::getDelayHistoryLength() const noexcept
{
    // The minimum of 26 decides only at very low rates: at 1 Hz, ceil(2.5) + 1 is 4, so the length
    // becomes 26.
    return std::max(minimumDelayHistorySamples, static_cast<int>(std::ceil(delayHistorySeconds * sampleRate)) + 1);
}

int KvistEffectProcessor::getAllocatedDelayHistorySamples(int channel) const noexcept
{
    if (channel < 0 || channel > 1)
        return 0;
    return static_cast<int>(channelStates[static_cast<std::size_t>(channel)].history.size());
}

void KvistEffectProcessor::primeDelayHistory()
{
    if (usesDelayHistory(type) && hasMemoryFor(type))
        ensureDelayHistoryCapacity(getDelayHistoryLength());
}

// Histories only ever grow here. One that is already long enough keeps its samples and positions,
// while one that is too short is replaced by silence.
void KvistEffectProcessor::ensureDelayHistoryCapacity(int samples)
{
    const int length = std::max(samples, minimumDelayHistorySamples);
    for (auto& state : channelStates)
        if (static_cast<int>(state.history.size()) < length)
            growHistory(state, length);
}

void KvistEffectProcessor::releaseDelayHistory()
{
    for (auto& state : channelStates)
    {
        // Swapping with an empty temporary gives the memory back when the temporary is destroyed;
        // clear() would keep the capacity.
        std::vector<float>().swap(state.history);
        resetChannelState(state);
    }
    delayHistoryHoldsSignal = false;
}

void KvistEffectProcessor::growHistory(ChannelState& state, int length)
{
    // assign() overwrites the old samples as well as resizing, so the positions must restart with
    // them.
    state.history.assign(static_cast<std::size_t>(length), 0.0f);
    resetChannelState(state);
}

void KvistEffectProcessor::resetChannelState(ChannelState& state) noexcept
{
    state.writeIndex = 0;
    state.filledSamples = 0;
    state.delaySamples = -1.0;
    state.toneState = 0.0f;
    state.crackleState = 0.0f;
}

// Looser than paramsAtRest(), which wants exact equality. After a target moves by 0.0003 this
// still answers false, yet the parameters are not at rest until the next block has snapped them.
bool KvistEffectProcessor::isSmoothingActive() const noexcept
{
    if (! smoothingPrimed)
        return true;
    for (std::size_t k = 0; k < currentParams.size(); ++k)
        if (std::fabs(currentParams[k] - targetParams[k]) > paramSnapDistance)
            return true;
    return false;
}

const SmoothedDynamicsParams* KvistEffectProcessor::getDynamicsSettings(InsertEffectType effectType) const noexcept
{
    switch (effectType)
    {
        case InsertEffectType::comp: return &compressorParams;
        case InsertEffectType::limit: return &limiterParams;
        case InsertEffectType::drumCompressor: return &drumCompressorParams;
        default: return nullptr;
    }
}

void KvistEffectProcessor::raiseDirtyFlags() noexcept
{
    lowPassFilterDirty = highPassFilterDirty = vinylFiltersDirty = reverbDirty = eqDirty = true;
}

// Called once per block before the algorithm runs, so the parameters stay constant within a block.
// The step depends on the block's length, which keeps the glide's duration tied to time and not to
// the number of blocks.
void KvistEffectProcessor::smoothParamsForBlock(int numSamples)
{
    if (! smoothingPrimed)
    {
        currentParams = targetParams;
        control = currentParams[0];
        smoothingPrimed = true;
        raiseDirtyFlags();
        return;
    }

    const double step = dsp::onePoleStep(static_cast<double>(numSamples), paramSmoothingSeconds, sampleRate);
    bool moved = false;
    for (std::size_t k = 0; k < currentParams.size(); ++k)
    {
        const float current = currentParams[k];
        const float target = targetParams[k];
        // Moves by a fraction of the remaining distance: with a step of 0.5, going from 0.2 to 0.8
        // gives 0.5, then 0.65.
        float next = static_cast<float>(current + (target - current) * step);
        // A glide by fractions only creeps up on its target. Without the snap, paramsAtRest()
        // could stay false long after the change became inaudible, and silent blocks could not be
        // skipped. With a target of 0.8, 0.7996 becomes 0.8.
        if (std::fabs(target - next) <= paramSnapDistance)
            next = target;
        moved = moved || dsp::differsBeyondRounding(next, current);
        currentParams[k] = next;
    }
    control = currentParams[0];
    if (moved)
        raiseDirtyFlags();
}

// A second glide, for settings derived from parameters that have already been smoothed. The first
// call after a reset takes the values as they are and sets primed. There is no snap at the end, so
// these values may stay slightly short of their goals.
void KvistEffectProcessor::smoothDynamicsParams(SmoothedDynamicsParams& params, float thresholdDb, float ratio,
                                                float attackMs, float releaseMs, float makeupDb,
                                                int numSamples) const noexcept
{
    if (! params.primed)
    {
        params = SmoothedDynamicsParams { thresholdDb, ratio, attackMs, releaseMs, makeupDb, true };
        return;
    }

    const auto step = static_cast<float>(dsp::onePoleStep(static_cast<double>(numSamples), 0.09, sampleRate));
    params.thresholdDb += (thresholdDb - params.thresholdDb) * step;
    params.ratio += (ratio - params.ratio) * step;
    params.attackMs += (attackMs - params.attackMs) * step;
    params.releaseMs += (releaseMs - params.releaseMs) * step;
    params.makeupDb += (makeupDb - params.makeupDb) * step;
}

// Caps at 0.49 of the sample rate: at 48000 Hz, 30000 Hz becomes 23520 Hz and 1000 Hz is left
// alone.
float KvistEffectProcessor::belowNyquist(float frequencyHz) const noexcept
{
    return std::min(frequencyHz, static_cast<float>(0.49 * sampleRate));
}

// Returns true for a block passed through untouched as well as for a processed one; false means
// that the buffer has been silenced and the state reset.
bool KvistEffectProcessor::process(juce::AudioBuffer<float>& buffer)
{
    // Without `prepare` nothing is sized; growing memory here would allocate on the audio thread.
    if (! isPrepared() || ! hasMemoryFor(type))
        return true;

    juce::ScopedNoDenormals noDenormals;
    // Must precede the switch, since the algorithms work from currentParams.
    smoothParamsForBlock(buffer.getNumSamples());

    switch (type)
    {
        case InsertEffectType::reverb: processReverb(buffer); break;
        case InsertEffectType::delay: processDelay(buffer); break;
        case InsertEffectType::tapeDelay: processTapeDelay(buffer); break;
        case InsertEffectType::flanger: processFlanger(buffer); break;
        case InsertEffectType::phaser: processPhaser(buffer); break;
        case InsertEffectType::ringMod: processRingMod(buffer); break;
        case InsertEffectType::vinylSim: processVinylSim(buffer); break;
        case InsertEffectType::filterLowPass: processFilter(buffer, false); break;
        case InsertEffectType::filterBandPass: processFilter(buffer, true); break;
        case InsertEffectType::filterHighPass: processFilterHighPass(buffer); break;
        case InsertEffectType::eqLow:
        case InsertEffectType::eqMid:
        case InsertEffectType::eqHigh: processEq(buffer, type); break;
        case InsertEffectType::comp: processCompressor(buffer); break;
        case InsertEffectType::limit: processLimiter(buffer); break;
        case InsertEffectType::drumCompressor: processDrumCompressor(buffer); break;
        // These types have no algorithm here and leave the buffer as it is, though their
        // parameters still glide.
        case InsertEffectType::pitch:
        case InsertEffectType::pitchFree:
        case InsertEffectType::timeStretch:
        case InsertEffectType::stutter:
        default: break;
    }

    if (blockLeftStateFinite(buffer))
        return true;
    recoverFromNonFiniteBlock(buffer);
    return false;
}

namespace
{
bool stateVariablesFinite(const std::array<StateVariableState, 2>& pair) noexcept
{
    return std::all_of(pair.begin(), pair.end(),
                       [](const auto& state) { return std::isfinite(state.s1) && std::isfinite(state.s2); });
}
} // namespace

// Mostly looks at what outlives the block, because a bad value kept in a feedback path would spoil
// every later block. process() has already confirmed the type's memory, so the reverb pointer is
// set when its case is reached.
bool KvistEffectProcessor::blockLeftStateFinite(const juce::AudioBuffer<float>& buffer) const noexcept
{
    const auto outputFinite = [&buffer] {
        return allSamplesFinite(buffer.getArrayOfReadPointers(), buffer.getNumChannels(), buffer.getNumSamples());
    };
    switch (type)
    {
        case InsertEffectType::reverb: return ! reverb->lastBlockHadNonFiniteInput();
        case InsertEffectType::delay: return ! delayWroteNonFinite;
        case InsertEffectType::tapeDelay:
            return ! delayWroteNonFinite && std::isfinite(channelStates[0].toneState)
                   && std::isfinite(channelStates[1].toneState);
        case InsertEffectType::flanger:
        case InsertEffectType::phaser:
        case InsertEffectType::vinylSim: return outputFinite();
        case InsertEffectType::filterLowPass: return stateVariablesFinite(filterLowPass) && stateVariablesFinite(filterBody);
        case InsertEffectType::filterBandPass: return stateVariablesFinite(filterBandPass);
        case InsertEffectType::filterHighPass: return stateVariablesFinite(highPassFilter);
        case InsertEffectType::eqLow:
        case InsertEffectType::eqMid:
        case InsertEffectType::eqHigh: return eqFilter[0].isFinite() && eqFilter[1].isFinite();
        case InsertEffectType::comp: return std::isfinite(compressorGain[0]) && std::isfinite(compressorGain[1]);
        case InsertEffectType::limit: return std::isfinite(limiterGain[0]) && std::isfinite(limiterGain[1]);
        case InsertEffectType::drumCompressor: return std::isfinite(drumGain) && std::isfinite(drumMeanSquare);
        default: return true; // the ring modulator keeps only its phase
    }
}

void KvistEffectProcessor::recoverFromNonFiniteBlock(juce::AudioBuffer<float>& buffer) noexcept
{
    // A reset leaves the histories' samples behind its fill counts; after a fault they may not
    // be numbers, and a wobbling read can reach past those counts.
    for (auto& state : channelStates)
        std::fill(state.history.begin(), state.history.end(), 0.0f);
    // Has to come before reset(), which would otherwise mark the freshly cleared delays as still
    // sounding.
    delayHistoryHoldsSignal = false;
    reset();
    buffer.clear();
}

bool KvistEffectProcessor::paramsAtRest() const noexcept
{
    // Exact comparison works because smoothParamsForBlock() ends each glide by copying the target.
    return smoothingPrimed && currentParams == targetParams;
}

// Only the dynamics types use numSamples; for the others the answer does not depend on the block's
// length. Parameters still gliding give false even when the tails are gone, since skipSilence()
// does not move them.
bool KvistEffectProcessor::isRungOut(int numSamples) const noexcept
{
    if (! isPrepared() || ! hasMemoryFor(type))
        return true; // passes every block through
    if (! paramsAtRest())
        return false;

    switch (type)
    {
        case InsertEffectType::reverb: return sampleRate < minimumReverbSampleRate || reverb->isRungOut();
        case InsertEffectType::delay:
        case InsertEffectType::tapeDelay: return delaysRungOut;
        case InsertEffectType::filterLowPass:
        case InsertEffectType::filterBandPass:
            // Low-pass and band-pass share their glide and dirty flag, so both types ask for all
            // three filter pairs to be clear. Comparing with exactly zero relies on decayed state
            // being set to zero and not left tiny.
            return filterGlideAtRest && ! lowPassFilterDirty
                   && std::all_of(filterLowPass.begin(), filterLowPass.end(), [](const auto& s) { return s.s1 == 0.0f && s.s2 == 0.0f; })
                   && std::all_of(filterBandPass.begin(), filterBandPass.end(), [](const auto& s) { return s.s1 == 0.0f && s.s2 == 0.0f; })
                   && std::all_of(filterBody.begin(), filterBody.end(), [](const auto& s) { return s.s1 == 0.0f && s.s2 == 0.0f; });
        case InsertEffectType::filterHighPass:
            return ! highPassFilterDirty
                   && std::all_of(highPassFilter.begin(), highPassFilter.end(), [](const auto& s) { return s.s1 == 0.0f && s.s2 == 0.0f; });
        case InsertEffectType::eqLow:
        case InsertEffectType::eqMid:
        case InsertEffectType::eqHigh:
            return std::all_of(eqFilter.begin(), eqFilter.end(), [](const auto& s) { return s.isClear(); });
        case InsertEffectType::comp:
        case InsertEffectType::limit:
        case InsertEffectType::drumCompressor: return dynamicsRungOut(numSamples);
        case InsertEffectType::ringMod: return true;
        case InsertEffectType::flanger:
        case InsertEffectType::phaser:
        case InsertEffectType::vinylSim: return false; // their oscillators and noise run on
        default: return true;
    }
}

// Does not check isRungOut() itself, so the caller must have had true from it for the same length.
// Skipping while a tail still sounds would move the positions without producing the tail.
void KvistEffectProcessor::skipSilence(int numSamples) noexcept
{
    if (numSamples <= 0 || ! isPrepared() || ! hasMemoryFor(type))
        return;
    switch (type)
    {
        case InsertEffectType::delay:
        case InsertEffectType::tapeDelay:
            for (auto& state : channelStates)
            {
                const int length = static_cast<int>(state.history.size());
                // An empty history has no position to move, and the remainder below would divide
                // by zero.
                if (length == 0)
                    continue;
                // The sum is made in 64 bits so that a large count cannot overflow before it is
                // capped. With a length of 110251, a fill of 110000 plus 512 samples stops at
                // 110251, and a write index of 110000 wraps to 261.
                state.filledSamples = static_cast<std::int32_t>(std::min<std::int64_t>(
                    static_cast<std::int64_t>(state.filledSamples) + numSamples, length));
                state.writeIndex = static_cast<std::int32_t>((static_cast<std::int64_t>(state.writeIndex) + numSamples) % length);
            }
            if (type == InsertEffectType::tapeDelay)
            {
                const float flutterRate = dsp::mapRange(0.15f, 1.6f, currentParams[4]);
                // Phase advance per sample in radians: a rate of 1 Hz at 48000 Hz gives about
                // 0.00013. One step serves the whole stretch because the parameters are at rest.
                const double flutterStep = dsp::twoPi * static_cast<double>(flutterRate) / sampleRate;
                advanceFlutter(flutterStep, numSamples);
            }
            break;
        case InsertEffectType::ringMod: advanceRingModPhase(numSamples); break;
        case InsertEffectType::eqLow:
        case InsertEffectType::eqMid:
        case InsertEffectType::eqHigh:
            // Both channels' filters advance, whatever the buffer's channel count.
            for (auto& state : eqFilter)
                state.skip(numSamples);
            break;
        default: break;
    }
}

} // namespace nolk::audio::kvist
