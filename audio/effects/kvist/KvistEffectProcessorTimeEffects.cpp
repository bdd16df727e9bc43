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
// Below this the reverb's shortest lines round to no samples at all.
constexpr double lowestReverbSampleRate = 1000.0;

// The history's sample at a fractional position in 0..length, linearly interpolated with the
// sample after it (the first one after the last).
inline float readHistory(const float* history, int length, double position) noexcept
{
    const int first = std::min(static_cast<int>(position), length - 1);
    const int second = first + 1 == length ? 0 : first + 1;
    const float h0 = history[first];
    return h0 + (history[second] - h0) * static_cast<float>(position - first);
}

// A sine that turns by a fixed step per sample: one library call per block to start it, then
// a rotation per sample.
class SineRotor
{
public:
    SineRotor(double phase, double step) noexcept
        : sine(std::sin(phase)), cosine(std::cos(phase)), stepSine(std::sin(step)), stepCosine(std::cos(step))
    {
    }

    double value() const noexcept { return sine; }
    void advance() noexcept
    {
        const double nextSine = sine * stepCosine + cosine * stepSine;
        cosine = cosine * stepCosine - sine * stepSine;
        sine = nextSine;
    }

private:
    double sine, cosine, stepSine, stepCosine;
};
} // namespace

void KvistEffectProcessor::updateReverbParameters()
{
    reverbParameters.roomSize = dsp::mapRange(0.22f, 0.90f, dsp::clamp01(currentParams[1]));
    reverbParameters.damping = dsp::mapRange(0.10f, 0.90f, dsp::clamp01(currentParams[2]));
    reverbParameters.wetLevel = 0.6f * dsp::clamp01(currentParams[0]);
    // The reverb doubles its dry level; 0.5 lets the dry signal through at unity.
    reverbParameters.dryLevel = 0.5f;
    reverbParameters.width = dsp::clamp01(currentParams[3]);
    reverb->setParameters(reverbParameters);
    reverbDirty = false;
}

void KvistEffectProcessor::processReverb(juce::AudioBuffer<float>& buffer)
{
    if (reverbDirty)
        updateReverbParameters();

    const int numSamples = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    if (channels == 0 || numSamples == 0 || sampleRate < lowestReverbSampleRate)
        return;

    if (channels == 1)
        reverb->processMono(buffer.getWritePointer(0), numSamples);
    else
        reverb->processStereo(buffer.getWritePointer(0), buffer.getWritePointer(1), numSamples);
}

int KvistEffectProcessor::targetDelaySamples(float timeParam) const noexcept
{
    const float milliseconds = 1000.0f * dsp::clamp01(timeParam);
    int delay = static_cast<int>(static_cast<double>(milliseconds) / 1000.0 * sampleRate);
    delay = std::min(delay, static_cast<int>(maximumDelaySeconds * sampleRate));
    return delay <= 0 ? 1 : delay;
}

void KvistEffectProcessor::ringOutDelays(bool silentInput, bool quietWrites, int numSamples) noexcept
{
    // Once every sample of the histories was written below the ring-out level, they are cleared.
    const int length = static_cast<int>(channelStates[0].history.size());
    delayQuietSamples = quietWrites ? std::min(delayQuietSamples + numSamples, length) : 0;
    delayHistoryHoldsSignal = delayHistoryHoldsSignal || ! quietWrites;
    if (! silentInput)
    {
        delaysRungOut = false;
        return;
    }
    if (delaysRungOut || (delayHistoryHoldsSignal && delayQuietSamples < length))
        return;

    const double targetDelay = targetDelaySamples(currentParams[1]);
    const double approach = 1.0 - std::exp(-1.0 / (delayGlideSeconds * sampleRate));
    for (const auto& state : channelStates)
        if (! state.history.empty() && state.delaySamples + (targetDelay - state.delaySamples) * approach != state.delaySamples)
            return; // still gliding

    for (auto& state : channelStates)
    {
        if (delayHistoryHoldsSignal)
            std::fill(state.history.begin(), state.history.end(), 0.0f);
        state.toneState = 0.0f;
    }
    delayHistoryHoldsSignal = false;
    delaysRungOut = true;
}

void KvistEffectProcessor::processDelay(juce::AudioBuffer<float>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    const bool silent = dsp::isSilent(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numSamples);
    if (silent && isRungOut(numSamples))
    {
        skipSilence(numSamples);
        return;
    }

    const double targetDelay = targetDelaySamples(currentParams[1]);
    const double approach = 1.0 - std::exp(-1.0 / (delayGlideSeconds * sampleRate));
    const float feedbackGain = 0.9f * currentParams[2];
    const float wetGain = 0.7f * currentParams[0];
    bool quiet = true;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto& state = channelStates[static_cast<std::size_t>(channelStateIndex(channel))];
        float* history = state.history.data();
        const int length = static_cast<int>(state.history.size());
        if (length == 0)
            continue;
        if (state.delaySamples < 0.0)
            state.delaySamples = targetDelay;

        double delay = state.delaySamples;
        int writeIndex = state.writeIndex;
        int filled = state.filledSamples;
        float loudestWrite = 0.0f;
        float* samples = buffer.getWritePointer(channel);
        for (int i = 0; i < numSamples; ++i)
        {
            delay += (targetDelay - delay) * approach;
            double readPosition = writeIndex - delay;
            if (readPosition < 0.0)
                readPosition += length;

            // Only what was written since the last reset may be heard.
            const float delayed = filled >= delay ? readHistory(history, length, readPosition) : 0.0f;
            const float input = samples[i];
            const float written = input + delayed * feedbackGain;
            history[writeIndex] = written;
            loudestWrite = std::max(loudestWrite, std::fabs(written));
            samples[i] = input + delayed * wetGain;

            filled = std::min(filled + 1, length);
            writeIndex = writeIndex + 1 == length ? 0 : writeIndex + 1;
        }
        state.delaySamples = delay;
        state.writeIndex = writeIndex;
        state.filledSamples = filled;
        quiet = quiet && loudestWrite < ringOutLevel;
    }
    ringOutDelays(silent, quiet, numSamples);
}

void KvistEffectProcessor::processTapeDelay(juce::AudioBuffer<float>& buffer)
{
    const int numSamples = buffer.getNumSamples();
    const bool silent = dsp::isSilent(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), numSamples);
    if (silent && isRungOut(numSamples))
    {
        skipSilence(numSamples);
        return;
    }

    const double targetDelay = targetDelaySamples(currentParams[1]);
    const double approach = 1.0 - std::exp(-1.0 / (delayGlideSeconds * sampleRate));
    const float feedbackGain = 0.85f * currentParams[2];
    const float wetGain = 0.6f * currentParams[0];
    const float toneFactor = dsp::mapRange(0.08f, 0.5f, currentParams[3]);
    const float flutterRate = dsp::mapRange(0.15f, 1.6f, currentParams[4]);
    const double flutterStep = dsp::twoPi * static_cast<double>(flutterRate) / sampleRate;
    const double flutterDepth = 9.0 * static_cast<double>(currentParams[4]);
    bool quiet = true;

    for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
    {
        auto& state = channelStates[static_cast<std::size_t>(channelStateIndex(channel))];
        float* history = state.history.data();
        const int length = static_cast<int>(state.history.size());
        if (length == 0)
            continue;
        if (state.delaySamples < 0.0)
            state.delaySamples = targetDelay;

        // Channels wobble slightly out of step, as the two tracks of a worn tape do.
        SineRotor flutter(flutterPhase + 0.7 * channel, flutterStep);
        double delay = state.delaySamples;
        int writeIndex = state.writeIndex;
        int filled = state.filledSamples;
        float tone = state.toneState;
        float loudestWrite = 0.0f;
        const auto wholeLength = static_cast<double>(length);
        float* samples = buffer.getWritePointer(channel);
        for (int i = 0; i < numSamples; ++i)
        {
            delay += (targetDelay - delay) * approach;
            double readPosition = writeIndex - delay + flutterDepth * flutter.value();
            flutter.advance();
            // The flutter moves the position by at most 9 samples and the delay is shorter
            // than the history, so one turn either way brings it back into range.
            if (readPosition < 0.0)
                readPosition += wholeLength;
            else if (readPosition >= wholeLength)
                readPosition -= wholeLength;

            const float delayed = filled >= delay ? readHistory(history, length, readPosition) : 0.0f;
            tone += (delayed - tone) * toneFactor;

            const float input = samples[i];
            const float written = input + tone * feedbackGain;
            history[writeIndex] = written;
            loudestWrite = std::max(loudestWrite, std::fabs(written));
            samples[i] = input + tone * wetGain;

            filled = std::min(filled + 1, length);
            writeIndex = writeIndex + 1 == length ? 0 : writeIndex + 1;
        }
        state.delaySamples = delay;
        state.writeIndex = writeIndex;
        state.filledSamples = filled;
        state.toneState = tone;
        quiet = quiet && loudestWrite < ringOutLevel && std::fabs(tone) < ringOutLevel;
    }

    flutterPhase += flutterStep * numSamples;
    while (flutterPhase >= dsp::twoPi)
        flutterPhase -= dsp::twoPi;
    ringOutDelays(silent, quiet, numSamples);
}

} // namespace nolk::audio::kvist
