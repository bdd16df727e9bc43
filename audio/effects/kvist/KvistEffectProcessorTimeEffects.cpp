// Reverb, delay and tape delay of the Kvist insert processor.

#include "audio/effects/kvist/KvistDsp.h"
#include "audio/effects/kvist/KvistEffectProcessor.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio::kvist
{

namespace
{
constexpr double delayGlideSeconds = 0.06;
constexpr double maximumDelaySeconds = 2.5;
// Below this the framework reverb's shortest delay lines round to no samples at all.
constexpr double minimumReverbSampleRate = 1000.0;
} // namespace

void KvistEffectProcessor::updateReverbParameters()
{
    reverbParameters.roomSize = dsp::mapRange(0.22f, 0.90f, dsp::clamp01(currentParams[1]));
    reverbParameters.damping = dsp::mapRange(0.10f, 0.90f, dsp::clamp01(currentParams[2]));
    reverbParameters.wetLevel = 0.6f * dsp::clamp01(currentParams[0]);
    // The framework doubles its dry level; 0.5 lets the dry signal through at unity.
    reverbParameters.dryLevel = 0.5f;
    reverbParameters.width = dsp::clamp01(currentParams[3]);
    reverbParameters.freezeMode = 0.0f;
    reverb.setParameters(reverbParameters);
    reverbDirty = false;
}

void KvistEffectProcessor::processReverb(juce::AudioBuffer<float>& buffer)
{
    if (reverbDirty)
        updateReverbParameters();

    const int numSamples = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    if (channels == 0 || numSamples == 0 || sampleRate < minimumReverbSampleRate)
        return;

    if (channels == 1)
        reverb.processMono(buffer.getWritePointer(0), numSamples);
    else
        reverb.processStereo(buffer.getWritePointer(0), buffer.getWritePointer(1), numSamples);
}

int KvistEffectProcessor::targetDelaySamples(float timeParam) const noexcept
{
    const float milliseconds = 1000.0f * dsp::clamp01(timeParam);
    int delay = static_cast<int>(static_cast<double>(milliseconds) / 1000.0 * sampleRate);
    delay = std::min(delay, static_cast<int>(maximumDelaySeconds * sampleRate));
    return delay <= 0 ? 1 : delay;
}

void KvistEffectProcessor::processDelay(juce::AudioBuffer<float>& buffer)
{
    const double targetDelay = targetDelaySamples(currentParams[1]);
    const double glide = std::exp(-1.0 / (delayGlideSeconds * sampleRate));
    const float feedbackGain = 0.9f * currentParams[2];
    const float wetGain = 0.7f * currentParams[0];
    const int numSamples = buffer.getNumSamples();

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto& state = channelStates[static_cast<std::size_t>(channelStateIndex(channel))];
        auto& history = state.history;
        const int length = static_cast<int>(history.size());
        if (length == 0)
            continue;
        if (state.delaySamples < 0.0)
            state.delaySamples = targetDelay;

        float* samples = buffer.getWritePointer(channel);
        for (int i = 0; i < numSamples; ++i)
        {
            state.delaySamples += (targetDelay - state.delaySamples) * (1.0 - glide);
            double readPosition = state.writeIndex - state.delaySamples;
            if (readPosition < 0.0)
                readPosition += length;

            // Only what was written since the last reset may be heard.
            const float delayed = state.filledSamples >= state.delaySamples ? readInterpolated(history, readPosition) : 0.0f;
            const float input = samples[i];
            history[static_cast<std::size_t>(state.writeIndex)] = input + delayed * feedbackGain;
            samples[i] = input + delayed * wetGain;

            state.filledSamples = std::min(state.filledSamples + 1, length);
            state.writeIndex = state.writeIndex + 1 == length ? 0 : state.writeIndex + 1;
        }
    }
}

void KvistEffectProcessor::processTapeDelay(juce::AudioBuffer<float>& buffer)
{
    const double targetDelay = targetDelaySamples(currentParams[1]);
    const double glide = std::exp(-1.0 / (delayGlideSeconds * sampleRate));
    const float feedbackGain = 0.85f * currentParams[2];
    const float wetGain = 0.6f * currentParams[0];
    const float toneFactor = dsp::mapRange(0.08f, 0.5f, currentParams[3]);
    const float flutterRate = dsp::mapRange(0.15f, 1.6f, currentParams[4]);
    const double flutterStep = dsp::twoPi * static_cast<double>(flutterRate) / sampleRate;
    const double flutterDepth = 9.0 * static_cast<double>(currentParams[4]);
    const int numSamples = buffer.getNumSamples();

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto& state = channelStates[static_cast<std::size_t>(channelStateIndex(channel))];
        auto& history = state.history;
        const int length = static_cast<int>(history.size());
        if (length == 0)
            continue;
        if (state.delaySamples < 0.0)
            state.delaySamples = targetDelay;

        // Channels wobble slightly out of step, as the two tracks of a worn tape do.
        double phase = flutterPhase + 0.7 * channel;
        float* samples = buffer.getWritePointer(channel);
        for (int i = 0; i < numSamples; ++i)
        {
            state.delaySamples += (targetDelay - state.delaySamples) * (1.0 - glide);
            double readPosition = state.writeIndex - state.delaySamples + flutterDepth * std::sin(phase);
            while (readPosition < 0.0)
                readPosition += length;
            while (readPosition >= length)
                readPosition -= length;

            const float delayed = state.filledSamples >= state.delaySamples ? readInterpolated(history, readPosition) : 0.0f;
            state.toneState += (delayed - state.toneState) * toneFactor;

            const float input = samples[i];
            history[static_cast<std::size_t>(state.writeIndex)] = input + state.toneState * feedbackGain;
            samples[i] = input + state.toneState * wetGain;

            state.filledSamples = std::min(state.filledSamples + 1, length);
            state.writeIndex = wrapIndex(state.writeIndex + 1, length);

            phase += flutterStep;
            if (phase >= dsp::twoPi)
                phase -= dsp::twoPi;
        }
    }

    flutterPhase += flutterStep * numSamples;
    while (flutterPhase >= dsp::twoPi)
        flutterPhase -= dsp::twoPi;
}

} // namespace nolk::audio::kvist
