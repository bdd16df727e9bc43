// Low-, band- and high-pass filters and the three equaliser bands of the Kvist insert processor.

#include "audio/effects/kvist/KvistDsp.h"
#include "audio/effects/kvist/KvistEffectProcessor.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio::kvist
{

using domain::InsertEffectType;

namespace
{
// Each block covers 35% of the distance still left: a cutoff of 1000 Hz heading for 2000 Hz goes
// to 1350, then 1577.5. The step is per block whatever its length, so longer blocks make the glide
// slower in time.
constexpr float filterGlidePerBlock = 0.35f;
constexpr float eqInaudibleGainDb = 0.05f;

float eqGainDb(float gainParam)
{
    return 30.0f * gainParam - 15.0f;
}
} // namespace

// Low-pass or band-pass over the whole buffer, in place. The glide comes first, then new
// coefficients if the glided values call for them, then the filters. Both kinds share the glide
// values, and lastFilterBandPass must still hold the earlier kind when the glide looks at it.
void KvistEffectProcessor::processFilter(juce::AudioBuffer<float>& buffer, bool bandPass)
{
    const float cutoffParam = currentParams[0];
    const float resonanceParam = currentParams[1];
    // Band-pass runs linearly from 180 to 4500 Hz. Low-pass runs from 220 to 9000 Hz along a power
    // curve that gives the low end more travel: 0.5 lands near 2573 Hz, not halfway at 4610.
    const float targetCutoff = bandPass ? 180.0f + 4320.0f * cutoffParam
                                        : 220.0f + 8780.0f * std::pow(cutoffParam, 1.9f);
    const float targetResonance = bandPass ? 0.3f + 2.9f * resonanceParam : 0.2f + 2.8f * resonanceParam;

    // The cutoff glides a little further every block, so sweeps do not zipper.
    if (smoothedCutoff >= 0.0f && lastFilterBandPass == bandPass)
    {
        smoothedCutoff += (targetCutoff - smoothedCutoff) * filterGlidePerBlock;
        smoothedResonance += (targetResonance - smoothedResonance) * filterGlidePerBlock;
    }
    else
    {
        // A negative smoothedCutoff means there is nothing to glide from. A change of kind also
        // jumps, because the two kinds map the same parameters onto different ranges.
        smoothedCutoff = targetCutoff;
        smoothedResonance = targetResonance;
    }
    // Tries the next block's step and asks whether it would change either float. Comparing with
    // the target would not do, as rounding can stop the glide just short of it.
    filterGlideAtRest = smoothedCutoff + (targetCutoff - smoothedCutoff) * filterGlidePerBlock == smoothedCutoff
                        && smoothedResonance + (targetResonance - smoothedResonance) * filterGlidePerBlock
                               == smoothedResonance;

    const float cutoff = smoothedCutoff;
    const float resonance = smoothedResonance;
    const float bodyCutoff = std::clamp(0.42f * cutoff, 70.0f, 240.0f);
    const float drive = bandPass ? 0.0f : 1.2f * currentParams[2];

    // Compares with the values of the last design, not of the last block, so that steps too small
    // to count on their own add up until they bring a new design.
    if (lowPassFilterDirty || lastFilterBandPass != bandPass || dsp::differsBeyondRounding(cutoff, lastCutoff)
        || dsp::differsBeyondRounding(resonance, lastResonance) || dsp::differsBeyondRounding(bodyCutoff, lastBodyCutoff)
        || dsp::differsBeyondRounding(drive, lastDrive))
    {
        lowPassCoefficients = StateVariableCoefficients::make(sampleRate, belowNyquist(cutoff), resonance);
        bodyCoefficients = StateVariableCoefficients::make(sampleRate, belowNyquist(bodyCutoff), 0.62f);
        lastCutoff = cutoff;
        lastResonance = resonance;
        lastBodyCutoff = bodyCutoff;
        lastDrive = drive;
        lastFilterBandPass = bandPass;
        lowPassFilterDirty = false;
    }

    const int channels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    if (channels == 0)
        return;

    // Taken before filtering, because the filters overwrite the buffer and their tail would hide
    // that the input was silent.
    const bool silent = dsp::isSilent(buffer.getArrayOfWritePointers(), channels, numSamples);
    // The first two channels side by side; further ones follow the second's state in turn.
    int first = 0;
    if (channels >= 2)
    {
        float* left = buffer.getWritePointer(0);
        float* right = buffer.getWritePointer(1);
        if (bandPass)
            processStateVariablePair<StateVariableOutput::bandPass>(lowPassCoefficients, filterBandPass[0],
                                                                    filterBandPass[1], left, right, numSamples);
        else
            processDrivenLowPassPair(left, right, numSamples, drive);
        first = 2;
    }
    for (int channel = first; channel < channels; ++channel)
    {
        const auto index = static_cast<std::size_t>(channelStateIndex(channel));
        float* samples = buffer.getWritePointer(channel);
        if (bandPass)
        {
            processStateVariable<StateVariableOutput::bandPass>(lowPassCoefficients, filterBandPass[index], samples,
                                                                numSamples);
        }
        else
        {
            processDrivenLowPass(samples, index, numSamples, drive);
        }
    }
    ringOutFilters(silent);
}

// Drive adds the low body of the signal back on top; it does not saturate.
void KvistEffectProcessor::processDrivenLowPass(float* samples, std::size_t index, int numSamples, float drive) noexcept
{
    // The states live in locals during the loop and are written back after it, so a further
    // channel that shares a state continues from where the previous one ended.
    float s1 = filterLowPass[index].s1, s2 = filterLowPass[index].s2;
    float bodyS1 = filterBody[index].s1, bodyS2 = filterBody[index].s2;
    for (int i = 0; i < numSamples; ++i)
    {
        const float input = samples[i];
        const float lowPass = stepStateVariable(lowPassCoefficients, s1, s2, input).lowPass;
        // Both filters take the dry input, side by side rather than in series. With drive 0 the
        // body adds nothing, but its state still advances, ready for when drive rises.
        samples[i] = lowPass + drive * stepStateVariable(bodyCoefficients, bodyS1, bodyS2, input).lowPass;
    }
    filterLowPass[index] = { s1, s2 };
    filterBody[index] = { bodyS1, bodyS2 };
}

// Does for channels 0 and 1 what processDrivenLowPass does for one. Lanes 0 and 1 hold the left
// and right low-pass, lanes 2 and 3 the left and right body filter, so the input pair is doubled
// to left, right, left, right.
void KvistEffectProcessor::processDrivenLowPassPair(float* left, float* right, int numSamples, float drive) noexcept
{
#if defined(__SSE2__)
    // The low-pass and the body filter of both channels, four filters in the lanes of a vector.
    StateVariableLanes lanes({ &lowPassCoefficients, &lowPassCoefficients, &bodyCoefficients, &bodyCoefficients },
                             { &filterLowPass[0], &filterLowPass[1], &filterBody[0], &filterBody[1] });
    const __m128 drives = _mm_set1_ps(drive);
    for (int i = 0; i < numSamples; ++i)
    {
        const __m128 pair = loadChannelPair(left, right, i);
        const __m128 lowPass = lanes.step(_mm_movelh_ps(pair, pair)).lowPass;
        const __m128 body = _mm_movehl_ps(lowPass, lowPass);
        storeChannelPair(left, right, i, _mm_add_ps(lowPass, _mm_mul_ps(drives, body)));
    }
    lanes.storeStates(4);
#else
    processDrivenLowPass(left, 0, numSamples, drive);
    processDrivenLowPass(right, 1, numSamples, drive);
#endif
}

// Ends a filter's tail on silence by zeroing states that have become small enough. It covers the
// low-, band- and high-pass, body and equaliser states alike, whichever effect ran, and must be
// told about the input's silence, not the output's.
void KvistEffectProcessor::ringOutFilters(bool silentInput) noexcept
{
    if (! silentInput)
        return;
    const auto ringOut = [](auto& pair) {
        // Both states of a pair must be small before either is cleared: one channel still ringing
        // keeps the other.
        if (std::all_of(pair.begin(), pair.end(), [](const auto& state) { return state.isBelow(ringOutLevel); }))
            pair.fill({});
    };
    for (auto* pair : { &filterLowPass, &filterBandPass, &highPassFilter, &filterBody })
        ringOut(*pair);
    // The section keeps its count of samples, so that its pairs stay where they were.
    if (std::all_of(eqFilter.begin(), eqFilter.end(), [](const auto& state) { return state.isInaudible(); }))
        for (auto& state : eqFilter)
            state.clear();
}

void KvistEffectProcessor::processFilterHighPass(juce::AudioBuffer<float>& buffer)
{
    const float cutoff = 24.0f + 8176.0f * std::pow(currentParams[0], 1.7f);
    const float resonance = dsp::mapRange(0.55f, 1.18f, currentParams[1]);

    // Exact comparison is enough: without a glide, unchanged parameters give the very same floats.
    if (highPassFilterDirty || cutoff != lastHighPassCutoff || resonance != lastHighPassResonance)
    {
        highPassCoefficients = StateVariableCoefficients::make(sampleRate, belowNyquist(cutoff), resonance);
        lastHighPassCutoff = cutoff;
        lastHighPassResonance = resonance;
        highPassFilterDirty = false;
    }

    const int numSamples = buffer.getNumSamples();
    const bool silent = dsp::isSilent(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numSamples);
    int first = 0;
    if (buffer.getNumChannels() >= 2)
    {
        processStateVariablePair<StateVariableOutput::highPass>(highPassCoefficients, highPassFilter[0],
                                                                highPassFilter[1], buffer.getWritePointer(0),
                                                                buffer.getWritePointer(1), numSamples);
        first = 2;
    }
    for (int channel = first; channel < buffer.getNumChannels(); ++channel)
        processStateVariable<StateVariableOutput::highPass>(
            highPassCoefficients, highPassFilter[static_cast<std::size_t>(channelStateIndex(channel))],
            buffer.getWritePointer(channel), numSamples);
    ringOutFilters(silent);
}

void KvistEffectProcessor::processEq(juce::AudioBuffer<float>& buffer, InsertEffectType eqType)
{
    if (std::fabs(eqGainDb(currentParams[0])) < eqInaudibleGainDb)
    {
        // The states still hear how many samples passed, so their sample count stays in step with
        // the audio while the band is bypassed.
        for (auto& state : eqFilter)
            state.skip(buffer.getNumSamples());
        return;
    }

    // Copied before the update overwrites them, because restartAfter needs the coefficients the
    // states have been running with.
    const auto before = eqCoefficients;
    if (updateEqParameters(eqType))
        for (auto& state : eqFilter)
            state.restartAfter(before);

    const int numSamples = buffer.getNumSamples();
    const bool silent = dsp::isSilent(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numSamples);
    // The first two channels side by side; further ones follow the second's state in turn.
    const int channels = buffer.getNumChannels();
    int channel = 0;
    if (channels >= 2)
    {
        processBiquadPair(eqCoefficients, eqFilter[0], eqFilter[1], buffer.getWritePointer(0),
                          buffer.getWritePointer(1), numSamples);
        channel = 2;
    }
    for (; channel < channels; ++channel)
        processBiquad(eqCoefficients, eqFilter[static_cast<std::size_t>(channelStateIndex(channel))],
                      buffer.getWritePointer(channel), numSamples);
    ringOutFilters(silent);
}

// Returns false when the last design still stands; a true result makes processEq restart the
// filter states.
bool KvistEffectProcessor::updateEqParameters(InsertEffectType eqType)
{
    const float gainDb = eqGainDb(currentParams[0]);
    if (! eqDirty && lastEqType == eqType && ! dsp::differsBeyondRounding(gainDb, lastEqGainDb))
        return false;

    const float q = 0.3f + 1.7f * currentParams[2];
    // The designs take the gain as a factor, not in decibels: 6 dB is about 2, and -15 dB about
    // 0.18.
    const float gain = dsp::decibelsToGain(gainDb);
    const float frequencyParam = currentParams[1];
    using Design = juce::dsp::IIR::ArrayCoefficients<float>;

    // The framework's array designs allocate nothing.
    switch (eqType)
    {
        case InsertEffectType::eqLow:
            eqCoefficients = BiquadCoefficients::fromDesign(
                Design::makeLowShelf(sampleRate, belowNyquist(40.0f + 160.0f * frequencyParam), q, gain));
            break;
        case InsertEffectType::eqMid:
            eqCoefficients = BiquadCoefficients::fromDesign(
                Design::makePeakFilter(sampleRate, belowNyquist(400.0f + 1600.0f * frequencyParam), q, gain));
            break;
        case InsertEffectType::eqHigh:
            eqCoefficients = BiquadCoefficients::fromDesign(
                Design::makeHighShelf(sampleRate, belowNyquist(4000.0f + 5000.0f * frequencyParam), q, gain));
            break;
        default: break;
    }

    lastEqType = eqType;
    lastEqGainDb = gainDb;
    eqDirty = false;
    return true;
}

} // namespace nolk::audio::kvist
