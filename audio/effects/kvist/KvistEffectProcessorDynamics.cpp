// Compressor, limiter and drum compressor of the Kvist insert processor.

#include "audio/effects/kvist/KvistDsp.h"
#include "audio/effects/kvist/KvistEffectProcessor.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio::kvist
{

namespace
{
constexpr float dynamicsOffControl = 0.001f;
constexpr float silenceDb = -96.0f;
constexpr double drumDetectorSeconds = 0.018;
constexpr float drumKneeHalfWidthDb = 2.0f;

// Per-sample factor of a one-pole follower with the given time constant.
double followerFactor(double milliseconds, double sampleRate)
{
    return std::exp(-1.0 / (milliseconds / 1000.0 * sampleRate));
}
} // namespace

void KvistEffectProcessor::processCompressor(juce::AudioBuffer<float>& buffer)
{
    if (currentParams[0] <= dynamicsOffControl)
        return;

    const auto p = [this] (std::size_t index) { return dsp::clamp01(currentParams[index]); };
    smoothDynamicsParams(compressorParams, -40.0f * p(0), 1.5f + 8.5f * p(1), 1.0f + 79.0f * p(2),
                         30.0f + 470.0f * p(3), 12.0f * p(4), buffer.getNumSamples());
    const auto& s = compressorParams;
    processDynamics(buffer, compressorGain, s.thresholdDb, s.ratio, s.attackMs, s.releaseMs, s.makeupDb);
}

void KvistEffectProcessor::processLimiter(juce::AudioBuffer<float>& buffer)
{
    if (currentParams[0] <= dynamicsOffControl)
        return;

    constexpr float limiterRatio = 20.0f;
    constexpr float limiterAttackMs = 0.2f;
    const auto p = [this] (std::size_t index) { return dsp::clamp01(currentParams[index]); };
    smoothDynamicsParams(limiterParams, -20.0f * p(0), limiterRatio, limiterAttackMs, 10.0f + 190.0f * p(1),
                         20.0f * p(2), buffer.getNumSamples());
    const auto& s = limiterParams;
    processDynamics(buffer, limiterGain, s.thresholdDb, s.ratio, s.attackMs, s.releaseMs, s.makeupDb);
}

void KvistEffectProcessor::processDynamics(juce::AudioBuffer<float>& buffer, std::array<float, 2>& gains,
                                           float thresholdDb, float ratio, float attackMs, float releaseMs,
                                           float makeupDb)
{
    if (ratio <= 1.0f)
        return;

    const float makeup = dsp::decibelsToGain(makeupDb);
    const float threshold = dsp::decibelsToGain(thresholdDb);
    const auto attack = static_cast<float>(followerFactor(attackMs, sampleRate));
    const auto release = static_cast<float>(followerFactor(releaseMs, sampleRate));
    // Above the threshold the gain is makeup x (magnitude / threshold)^(1 / ratio - 1), taken
    // in base-2 logarithms; below -100 dB of gain it is silence, as the decibel form has it.
    const float slope = 1.0f / ratio - 1.0f;
    const float thresholdLog2 = thresholdDb * dsp::log2GainPerDecibel;
    const float silenceLog2 = silenceDb * dsp::log2GainPerDecibel;
    const float quietestLog2 = -100.0f * dsp::log2GainPerDecibel;
    const int numSamples = buffer.getNumSamples();

    const auto step = [&](float& gain, float& sample) {
        const float magnitude = std::fabs(sample);
        float target = makeup;
        if (magnitude > threshold)
        {
            const float levelLog2 = std::max(dsp::fastLog2(magnitude), silenceLog2);
            const float gainLog2 = (levelLog2 - thresholdLog2) * slope;
            target = gainLog2 <= quietestLog2 ? 0.0f : dsp::fastExp2(gainLog2) * makeup;
        }
        const float factor = gain > target ? attack : release;
        gain = factor * gain + (1.0f - factor) * target;
        sample *= gain;
    };

    // Each channel keeps its own gain: a loud left side does not duck the right. The first two
    // run side by side, as each gain is a chain of dependent steps the processor can overlap;
    // further channels follow the second's gain, one after another.
    const int channels = buffer.getNumChannels();
    int channel = 0;
    if (channels >= 2)
    {
        float left = gains[0];
        float right = gains[1];
        float* leftSamples = buffer.getWritePointer(0);
        float* rightSamples = buffer.getWritePointer(1);
        for (int i = 0; i < numSamples; ++i)
        {
            step(left, leftSamples[i]);
            step(right, rightSamples[i]);
        }
        gains[0] = left;
        gains[1] = right;
        channel = 2;
    }
    for (; channel < channels; ++channel)
    {
        float& gainState = gains[static_cast<std::size_t>(channelStateIndex(channel))];
        float gain = gainState;
        float* samples = buffer.getWritePointer(channel);
        for (int i = 0; i < numSamples; ++i)
            step(gain, samples[i]);
        gainState = gain;
    }
}

bool KvistEffectProcessor::dynamicsRungOut(int numSamples) const noexcept
{
    // Silence only lets the gain recover toward the make-up gain: rung out once neither the
    // gain nor the glided settings would move in a block of this length.
    const auto p = [this](std::size_t index) { return dsp::clamp01(currentParams[index]); };
    const auto settled = [this, numSamples](const SmoothedDynamicsParams& params, float thresholdDb, float ratio,
                                            float attackMs, float releaseMs, float makeupDb) {
        SmoothedDynamicsParams next = params;
        smoothDynamicsParams(next, thresholdDb, ratio, attackMs, releaseMs, makeupDb, numSamples);
        return params.primed && next.thresholdDb == params.thresholdDb && next.ratio == params.ratio
               && next.attackMs == params.attackMs && next.releaseMs == params.releaseMs
               && next.makeupDb == params.makeupDb;
    };
    const auto recovered = [this](float gain, const SmoothedDynamicsParams& params) {
        const float makeup = dsp::decibelsToGain(params.makeupDb);
        const auto factor = static_cast<float>(
            followerFactor(gain > makeup ? params.attackMs : params.releaseMs, sampleRate));
        return factor * gain + (1.0f - factor) * makeup == gain;
    };

    switch (type)
    {
        case domain::InsertEffectType::comp:
            if (currentParams[0] <= dynamicsOffControl)
                return true;
            return settled(compressorParams, -40.0f * p(0), 1.5f + 8.5f * p(1), 1.0f + 79.0f * p(2),
                           30.0f + 470.0f * p(3), 12.0f * p(4))
                   && (compressorParams.ratio <= 1.0f
                       || (recovered(compressorGain[0], compressorParams) && recovered(compressorGain[1], compressorParams)));
        case domain::InsertEffectType::limit:
            if (currentParams[0] <= dynamicsOffControl)
                return true;
            return settled(limiterParams, -20.0f * p(0), 20.0f, 0.2f, 10.0f + 190.0f * p(1), 20.0f * p(2))
                   && recovered(limiterGain[0], limiterParams) && recovered(limiterGain[1], limiterParams);
        case domain::InsertEffectType::drumCompressor:
            return drumMeanSquare == 0.0f
                   && settled(drumCompressorParams, 40.0f * p(0) - 40.0f, 1.5f + 6.5f * p(1), 0.5f + 39.5f * p(2),
                              40.0f + 260.0f * p(3), 12.0f * p(4))
                   && recovered(drumGain, drumCompressorParams);
        default: return true;
    }
}

void KvistEffectProcessor::processDrumCompressor(juce::AudioBuffer<float>& buffer)
{
    const int channels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();
    if (channels == 0 || numSamples == 0)
        return;

    const auto p = [this] (std::size_t index) { return dsp::clamp01(currentParams[index]); };
    smoothDynamicsParams(drumCompressorParams, 40.0f * p(0) - 40.0f, 1.5f + 6.5f * p(1), 0.5f + 39.5f * p(2),
                         40.0f + 260.0f * p(3), 12.0f * p(4), numSamples);
    const auto& s = drumCompressorParams;

    const auto detector = static_cast<float>(std::exp(-1.0 / (drumDetectorSeconds * sampleRate)));
    const float makeup = dsp::decibelsToGain(s.makeupDb);
    const float kneeStartLevel = dsp::decibelsToGain(s.thresholdDb - drumKneeHalfWidthDb);
    const float kneeStart = kneeStartLevel * kneeStartLevel;
    const float slope = 1.0f / s.ratio - 1.0f;
    const auto attack = static_cast<float>(followerFactor(s.attackMs, sampleRate));
    const auto release = static_cast<float>(followerFactor(s.releaseMs, sampleRate));
    const float inverseChannels = 1.0f / static_cast<float>(channels);
    // The level of a mean square in decibels is 10 log10 of it: half its base-2 logarithm in
    // units of 6.02 dB.
    const float decibelsPerLog2MeanSquare = 0.5f * dsp::decibelsPerLog2Gain;
    const float quietestGainDb = -100.0f;
    float* const* channelData = buffer.getArrayOfWritePointers();
    const bool silent = dsp::isSilent(channelData, channels, numSamples);

    float meanSquare = drumMeanSquare;
    float gain = drumGain;
    for (int i = 0; i < numSamples; ++i)
    {
        // One detector over the mean of the channels keeps the stereo image in place.
        float energy = 0.0f;
        for (int channel = 0; channel < channels; ++channel)
            energy += channelData[channel][i] * channelData[channel][i];
        meanSquare = meanSquare * detector + energy * inverseChannels * (1.0f - detector);

        float target = makeup;
        if (kneeStart < meanSquare)
        {
            const float level = std::max(dsp::fastLog2(meanSquare) * decibelsPerLog2MeanSquare, silenceDb);
            const float over = level - s.thresholdDb;
            // A soft knee 4 dB wide around the threshold, meeting the straight line at +2 dB.
            const float gainDb = over >= drumKneeHalfWidthDb
                                     ? slope * over
                                     : slope * (over + drumKneeHalfWidthDb) * (over + drumKneeHalfWidthDb) * 0.125f;
            target = gainDb <= quietestGainDb ? 0.0f : dsp::fastExp2(gainDb * dsp::log2GainPerDecibel) * makeup;
        }

        const float factor = gain > target ? attack : release;
        gain = factor * gain + (1.0f - factor) * target;
        for (int channel = 0; channel < channels; ++channel)
            channelData[channel][i] *= gain;
    }
    // A detector that has decayed below the ring-out level on silence is cleared.
    drumMeanSquare = silent && meanSquare < ringOutLevel * ringOutLevel ? 0.0f : meanSquare;
    drumGain = gain;
}

} // namespace nolk::audio::kvist
