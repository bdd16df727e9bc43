/*
 * Words the reasons for turning down a file's header, and decides the two that depend on limits:
 * rate and channel count. An empty string means acceptable; the functions for width, encoding and
 * damage return their text without testing anything.
 */
#include "audio/samples/headers/AudioHeaderBounds.h"

#include <cmath>

namespace nolk::audio
{

namespace
{

juce::String rateText(double sampleRate)
{
    // Whole rates print without decimals, as 44100. The 1.0e15 limit keeps the cast inside the
    // integer's range, and infinity and NaN skip it.
    if (std::isfinite(sampleRate) && std::abs(sampleRate) < 1.0e15 && sampleRate == std::floor(sampleRate))
        return juce::String(static_cast<juce::int64>(sampleRate));
    return juce::String(sampleRate);
}

} // namespace

juce::String refusalOfSampleRate(double sampleRate)
{
    // NaN fails the comparisons and is refused; the limits themselves pass.
    if (sampleRate >= lowestAudioFileSampleRate && sampleRate <= highestAudioFileSampleRate)
        return {};
    return "The audio file declares a sample rate of " + rateText(sampleRate) + " Hz, which no audio file has.";
}

juce::String refusalOfChannelCount(std::int64_t channels)
{
    if (channels <= 0)
        return "The audio file declares no channels, so it holds no audio.";
    if (channels > mostAudioFileChannels)
        return "The audio file declares " + juce::String(channels) + " channels; at most "
               + juce::String(mostAudioFileChannels) + " can be read.";
    return {};
}

juce::String refusalOfRateAndChannels(double sampleRate, std::int64_t channels)
{
    // The rate is judged first, so a file with both values wrong is refused for its rate.
    if (auto refusal = refusalOfSampleRate(sampleRate); refusal.isNotEmpty())
        return refusal;
    return refusalOfChannelCount(channels);
}

juce::String refusalOfSampleWidth(std::int64_t bitsPerSample)
{
    return "The audio file declares " + juce::String(bitsPerSample)
           + " bits per sample, which its format does not define.";
}

juce::String refusalOfEncoding(const juce::String& encoding)
{
    return "The audio file holds " + encoding + ", which cannot be decoded.";
}

juce::String refusalOfDamagedHeader(const juce::String& what)
{
    return "The audio file is damaged: " + what + ".";
}

} // namespace nolk::audio
