#pragma once

#include "audio/engine/PadAuditionVoice.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <functional>
#include <memory>

namespace nolk::audio::test
{

constexpr double testPi = 3.14159265358979323846;

// A sample in memory, as preparation would share it.
inline SharedSampleBuffer makeSample(int channels, int frames, const std::function<float(int, int)>& value)
{
    auto buffer = std::make_shared<juce::AudioBuffer<float>>(channels, frames);
    for (int channel = 0; channel < channels; ++channel)
        for (int frame = 0; frame < frames; ++frame)
            buffer->setSample(channel, frame, value(channel, frame));
    return buffer;
}

inline SharedSampleBuffer constantSample(int frames, float value = 1.0f, int channels = 1)
{
    return makeSample(channels, frames, [value](int, int) { return value; });
}

// Sample n of every channel holds n, so the output shows which samples were read.
inline SharedSampleBuffer rampSample(int frames, int channels = 1)
{
    return makeSample(channels, frames, [](int, int frame) { return static_cast<float>(frame); });
}

// A plain one-shot of the whole sample at 48 kHz on a 48 kHz output.
inline PadVoiceStart oneShot(int regionLength)
{
    PadVoiceStart start;
    start.sourceSampleRate = 48000.0;
    start.hostSampleRate = 48000.0;
    start.regionLength = regionLength;
    start.gateRelease = false;
    return start;
}

// Renders `frames` output samples in blocks of blockSize into a new buffer.
inline juce::AudioBuffer<float> renderVoice(PadAuditionVoice& voice, int frames, int outputChannels = 2,
                                            int blockSize = 64)
{
    juce::AudioBuffer<float> output(outputChannels, frames);
    output.clear();
    MixerStereoPeak peak;
    for (int start = 0; start < frames; start += blockSize)
        voice.render(output, start, std::min(blockSize, frames - start), MixerChannelRoute {}, false, peak);
    return output;
}

// Positive-going zero crossings, located by linear interpolation, give the frequency.
inline double measuredFrequency(const float* samples, int count, double sampleRate)
{
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    for (int n = 1; n < count; ++n)
    {
        const float before = samples[n - 1];
        const float after = samples[n];
        if (before <= 0.0f && after > 0.0f)
        {
            const double at = (n - 1) + static_cast<double>(-before) / static_cast<double>(after - before);
            if (first < 0.0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    return (crossings - 1) * sampleRate / (last - first);
}

} // namespace nolk::audio::test
