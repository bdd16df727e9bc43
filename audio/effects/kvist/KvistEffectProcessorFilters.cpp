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
constexpr float filterGlidePerBlock = 0.35f;
constexpr float eqInaudibleGainDb = 0.05f;

float eqGainDb(float gainParam)
{
    return 30.0f * gainParam - 15.0f;
}
} // namespace

void KvistEffectProcessor::processFilter(juce::AudioBuffer<float>& buffer, bool bandPass)
{
    const float cutoffParam = currentParams[0];
    const float resonanceParam = currentParams[1];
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
        smoothedCutoff = targetCutoff;
        smoothedResonance = targetResonance;
    }

    const float cutoff = smoothedCutoff;
    const float resonance = smoothedResonance;
    const float bodyCutoff = std::clamp(0.42f * cutoff, 70.0f, 240.0f);
    const float drive = bandPass ? 0.0f : 1.2f * currentParams[2];

    if (lowPassFilterDirty || lastFilterBandPass != bandPass || dsp::differsBeyondRounding(cutoff, lastCutoff)
        || dsp::differsBeyondRounding(resonance, lastResonance) || dsp::differsBeyondRounding(bodyCutoff, lastBodyCutoff)
        || dsp::differsBeyondRounding(drive, lastDrive))
    {
        for (auto* pair : { &filterLowPass, &filterBandPass })
            for (auto& filter : *pair)
            {
                filter.setCutoffFrequency(belowNyquist(cutoff));
                filter.setResonance(resonance);
            }
        for (auto& filter : filterBody)
        {
            filter.setCutoffFrequency(belowNyquist(bodyCutoff));
            filter.setResonance(0.62f);
        }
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

    for (int channel = 0; channel < channels; ++channel)
    {
        const auto index = static_cast<std::size_t>(channelStateIndex(channel));
        float* samples = buffer.getWritePointer(channel);
        if (bandPass)
        {
            auto& filter = filterBandPass[index];
            for (int i = 0; i < numSamples; ++i)
                samples[i] = filter.processSample(0, samples[i]);
        }
        else
        {
            // Drive adds the low body of the signal back on top; it does not saturate.
            auto& lowPass = filterLowPass[index];
            auto& body = filterBody[index];
            for (int i = 0; i < numSamples; ++i)
            {
                const float input = samples[i];
                samples[i] = lowPass.processSample(0, input) + drive * body.processSample(0, input);
            }
        }
    }
}

void KvistEffectProcessor::processFilterHighPass(juce::AudioBuffer<float>& buffer)
{
    const float cutoff = 24.0f + 8176.0f * std::pow(currentParams[0], 1.7f);
    const float resonance = dsp::mapRange(0.55f, 1.18f, currentParams[1]);

    if (highPassFilterDirty || cutoff != lastHighPassCutoff || resonance != lastHighPassResonance)
    {
        for (auto& filter : highPassFilter)
        {
            filter.setCutoffFrequency(belowNyquist(cutoff));
            filter.setResonance(resonance);
        }
        lastHighPassCutoff = cutoff;
        lastHighPassResonance = resonance;
        highPassFilterDirty = false;
    }

    const int numSamples = buffer.getNumSamples();
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto& filter = highPassFilter[static_cast<std::size_t>(channelStateIndex(channel))];
        float* samples = buffer.getWritePointer(channel);
        for (int i = 0; i < numSamples; ++i)
            samples[i] = filter.processSample(0, samples[i]);
    }
}

void KvistEffectProcessor::processEq(juce::AudioBuffer<float>& buffer, InsertEffectType eqType)
{
    if (std::fabs(eqGainDb(currentParams[0])) < eqInaudibleGainDb)
        return;

    updateEqParameters(eqType);

    BiquadPair* band = nullptr;
    switch (eqType)
    {
        case InsertEffectType::eqLow: band = &eqLowShelf; break;
        case InsertEffectType::eqMid: band = &eqPeak; break;
        case InsertEffectType::eqHigh: band = &eqHighShelf; break;
        default: return;
    }

    const int numSamples = buffer.getNumSamples();
    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto& biquad = (*band)[static_cast<std::size_t>(channelStateIndex(channel))];
        float* samples = buffer.getWritePointer(channel);
        for (int i = 0; i < numSamples; ++i)
            samples[i] = biquad.processSample(samples[i]);
    }
}

void KvistEffectProcessor::updateEqParameters(InsertEffectType eqType)
{
    const float gainDb = eqGainDb(currentParams[0]);
    if (! eqDirty && lastEqType == eqType && ! dsp::differsBeyondRounding(gainDb, lastEqGainDb))
        return;

    const float q = 0.3f + 1.7f * currentParams[2];
    const float gain = dsp::decibelsToGain(gainDb);
    const float frequencyParam = currentParams[1];
    using Design = juce::dsp::IIR::ArrayCoefficients<float>;

    // Written into the coefficient objects made by `prepare`: the framework's factory
    // functions would allocate new ones on the audio thread.
    switch (eqType)
    {
        case InsertEffectType::eqLow:
            *eqLowShelfCoefficients = Design::makeLowShelf(sampleRate, belowNyquist(40.0f + 160.0f * frequencyParam), q, gain);
            break;
        case InsertEffectType::eqMid:
            *eqPeakCoefficients = Design::makePeakFilter(sampleRate, belowNyquist(400.0f + 1600.0f * frequencyParam), q, gain);
            break;
        case InsertEffectType::eqHigh:
            *eqHighShelfCoefficients
                = Design::makeHighShelf(sampleRate, belowNyquist(4000.0f + 5000.0f * frequencyParam), q, gain);
            break;
        default: break;
    }

    lastEqType = eqType;
    lastEqGainDb = gainDb;
    eqDirty = false;
}

} // namespace nolk::audio::kvist
