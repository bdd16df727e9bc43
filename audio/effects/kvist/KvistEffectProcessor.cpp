#include "audio/effects/kvist/KvistEffectProcessor.h"

#include "audio/effects/kvist/KvistDsp.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio::kvist
{

using domain::InsertEffectType;

namespace
{
constexpr double paramSmoothingSeconds = 0.024;
constexpr float paramSnapDistance = 0.0005f;
constexpr double minimumTempo = 40.0;
constexpr double maximumTempo = 280.0;
} // namespace

KvistEffectProcessor::KvistEffectProcessor() = default;

void KvistEffectProcessor::prepare(double newSampleRate, int newMaxBlockSize, int newNumChannels)
{
    // NaN and rates below 1 Hz both become 1 Hz.
    sampleRate = newSampleRate >= 1.0 ? std::min(newSampleRate, maximumSampleRate) : 1.0;
    maxBlockSize = std::max(newMaxBlockSize, 1);
    numChannels = std::clamp(newNumChannels, 1, 2);

    releaseDelayHistory();

    const juce::dsp::ProcessSpec monoSpec { sampleRate, static_cast<juce::uint32>(maxBlockSize), 1 };
    const auto prepareFilter = [&monoSpec] (StateVariableFilter& filter, juce::dsp::StateVariableTPTFilterType filterType) {
        filter.reset();
        filter.prepare(monoSpec);
        filter.setType(filterType);
    };

    // The biquads get second-order coefficients now, so they size their state here and never
    // again: later coefficient changes are written into these same objects.
    if (eqLowShelfCoefficients == nullptr)
    {
        eqLowShelfCoefficients = new BiquadCoefficients(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
        eqPeakCoefficients = new BiquadCoefficients(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
        eqHighShelfCoefficients = new BiquadCoefficients(1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    }

    using FilterType = juce::dsp::StateVariableTPTFilterType;
    for (std::size_t channel = 0; channel < 2; ++channel)
    {
        prepareFilter(filterLowPass[channel], FilterType::lowpass);
        prepareFilter(filterBandPass[channel], FilterType::bandpass);
        prepareFilter(highPassFilter[channel], FilterType::highpass);
        prepareFilter(filterBody[channel], FilterType::lowpass);
        prepareFilter(vinylHighPass[channel], FilterType::highpass);
        prepareFilter(vinylLowPass[channel], FilterType::lowpass);

        eqLowShelf[channel].coefficients = eqLowShelfCoefficients;
        eqPeak[channel].coefficients = eqPeakCoefficients;
        eqHighShelf[channel].coefficients = eqHighShelfCoefficients;
        for (auto* biquad : { &eqLowShelf[channel], &eqPeak[channel], &eqHighShelf[channel] })
            biquad->prepare(monoSpec);
    }

    for (std::size_t index = 0; index < 2; ++index)
    {
        const juce::dsp::ProcessSpec spec { sampleRate, static_cast<juce::uint32>(maxBlockSize),
                                            static_cast<juce::uint32>(index + 1) };
        choruses[index].prepare(spec);
        phasers[index].prepare(spec);
    }

    // The framework reverb scales its dry level by two; 0.5 is unity. Setting it before the
    // sample rate makes its gain smoothers start there rather than at the framework defaults.
    juce::Reverb::Parameters silentWet;
    silentWet.wetLevel = 0.0f;
    silentWet.dryLevel = 0.5f;
    reverb.setParameters(silentWet);
    reverb.setSampleRate(sampleRate);

    reset();

    const int historyLength = getDelayHistoryLength();
    for (auto& state : channelStates)
        growHistory(state, historyLength);
}

void KvistEffectProcessor::reset()
{
    smoothingPrimed = false;

    lastCutoff = lastResonance = -1.0f;
    smoothedCutoff = smoothedResonance = -1.0f;
    lastHighPassCutoff = lastHighPassResonance = -1.0f;
    lastBodyCutoff = lastDrive = -1.0f;
    lastVinylHighPassCutoff = lastVinylLowPassCutoff = -1.0f;
    lastEqGainDb = 1000.0f;
    raiseDirtyFlags();

    compressorGain = { 1.0f, 1.0f };
    compressorParams = drumCompressorParams = limiterParams = SmoothedDynamicsParams {};
    drumMeanSquare = 0.0f;
    drumGain = 1.0f;
    limiterGain = { 1.0f, 1.0f };
    ringModPhase = 0.0;
    flutterPhase = 0.0;

    for (auto* pair : { &filterLowPass, &filterBandPass, &highPassFilter, &filterBody, &vinylHighPass, &vinylLowPass })
        for (auto& filter : *pair)
            filter.reset();
    for (auto* pair : { &eqLowShelf, &eqPeak, &eqHighShelf })
        for (auto& biquad : *pair)
            biquad.reset();

    // Unprepared framework modulation processors have no buffers to clear yet.
    if (isPrepared())
    {
        for (auto& instance : choruses)
            instance.reset();
        for (auto& instance : phasers)
            instance.reset();
    }
    invalidateModulationParameterCache();
    reverb.reset();

    for (auto& state : channelStates)
        resetChannelState(state);
}

void KvistEffectProcessor::setType(InsertEffectType newType)
{
    if (newType == type)
        return;
    type = newType;
    reset();
}

void KvistEffectProcessor::setParam(int index, float value)
{
    if (index < 0 || index >= paramCount || std::isnan(value))
        return;

    const float clamped = dsp::clamp01(value);
    auto& target = targetParams[static_cast<std::size_t>(index)];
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
    if (usesDelayHistory(type))
        ensureDelayHistoryCapacity(getDelayHistoryLength());
}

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
        std::vector<float>().swap(state.history);
        resetChannelState(state);
    }
}

void KvistEffectProcessor::growHistory(ChannelState& state, int length)
{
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
        float next = static_cast<float>(current + (target - current) * step);
        if (std::fabs(target - next) <= paramSnapDistance)
            next = target;
        moved = moved || dsp::differsBeyondRounding(next, current);
        currentParams[k] = next;
    }
    control = currentParams[0];
    if (moved)
        raiseDirtyFlags();
}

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

float KvistEffectProcessor::readInterpolated(const std::vector<float>& history, double position) const noexcept
{
    const auto length = static_cast<double>(history.size());
    if (history.empty() || ! std::isfinite(position))
        return 0.0f;

    while (position >= length)
        position -= length;
    while (position < 0.0)
        position += length;

    const int i0 = std::min(static_cast<int>(position), static_cast<int>(history.size()) - 1);
    const int i1 = (i0 + 1) % static_cast<int>(history.size());
    const float h0 = history[static_cast<std::size_t>(i0)];
    const float h1 = history[static_cast<std::size_t>(i1)];
    return h0 + (h1 - h0) * static_cast<float>(position - i0);
}

int KvistEffectProcessor::wrapIndex(int index, int size) const noexcept
{
    if (size <= 0)
        return 0;
    const int remainder = index % size;
    return remainder < 0 ? remainder + size : remainder;
}

float KvistEffectProcessor::belowNyquist(float frequencyHz) const noexcept
{
    return std::min(frequencyHz, static_cast<float>(0.49 * sampleRate));
}

void KvistEffectProcessor::process(juce::AudioBuffer<float>& buffer)
{
    // Without `prepare` nothing is sized; growing memory here would allocate on the audio thread.
    if (! isPrepared())
        return;

    juce::ScopedNoDenormals noDenormals;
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
        case InsertEffectType::pitch:
        case InsertEffectType::pitchFree:
        case InsertEffectType::timeStretch:
        case InsertEffectType::stutter:
        default: break;
    }
}

} // namespace nolk::audio::kvist
