/*
 * Plays the input back from memory at a falling speed. process records each sample, reads it back
 * at the current lag, then updates the lag and the speed for the next one. setStopControls may be
 * called repeatedly to change time and depth during a stop; fastReset is what allows a new stop to
 * begin.
 */
#include "audio/effects/live/TapeStopProcessor.h"

#include "audio/effects/live/LiveRamp.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio::live
{

void TapeStopProcessor::prepare(double newSampleRate, int, int channels)
{
    sampleRate = validLiveSampleRate(newSampleRate);
    numChannels = validLiveChannelCount(channels);
    prepareLiveLine(history, static_cast<int>(std::ceil(4.0 * sampleRate)) + 4);
    fastReset();
}

void TapeStopProcessor::fastReset() noexcept
{
    writePosition = 0;
    fillCount = 0;
    lag = 0.0;
    speed = 1.0f;
    engaged = false;
}

void TapeStopProcessor::setStopControls(float x, float y) noexcept
{
    const double stopSeconds = x < 0.0f ? 0.06 : 0.06 + 2.44 * std::min(x, 1.0f);
    // This is the share of the remaining distance to the floor covered per sample, so stopSeconds
    // is a time constant: after it the speed has gone about 63 percent of the way. At 44100 and x
    // = 0 the rate is 1/2646.
    slowdownRate = static_cast<float>(std::min(1.0 / std::max(sampleRate * stopSeconds, 1.0), 1.0));
    floorSpeed = y < 0.0f ? 0.85f : 0.85f - 0.83f * std::min(y, 1.0f);
    // process moves the lag and speed even before a stop is engaged, so the first call puts the
    // read head back at the write head.
    if (! engaged)
    {
        lag = 0.0;
        speed = 1.0f;
    }
    engaged = true;
}

void TapeStopProcessor::process(juce::AudioBuffer<float>& buffer, int channelsToProcess, int numSamples) noexcept
{
    const int length = history.getNumSamples();
    const int channels = std::min({ channelsToProcess, numChannels, buffer.getNumChannels() });
    const int samples = std::min(numSamples, buffer.getNumSamples());
    if (length < 3 || channels < 1 || samples < 1)
        return;

    float* const* data = buffer.getArrayOfWritePointers();
    float* const* memory = history.getArrayOfWritePointers();
    for (int i = 0; i < samples; ++i)
    {
        for (int c = 0; c < channels; ++c)
            memory[c][writePosition] = data[c][i];
        fillCount = std::min(fillCount + 1, length);

        double read = writePosition - lag;
        if (read < 0.0)
            read += length;
        const double whole = std::floor(read);
        const int i0 = static_cast<int>(whole) % length;
        const int i1 = (i0 + 1) % length;
        const auto fraction = static_cast<float>(read - whole);
        if (fillCount >= lag + 1.0)
            for (int c = 0; c < channels; ++c)
                data[c][i] = memory[c][i0] * (1.0f - fraction) + memory[c][i1] * fraction;

        // At speed 0.5 the lag grows by half a sample per sample. Once it reaches the limit it
        // stays there, and the delayed signal plays at normal speed again.
        lag = std::clamp(lag + (1.0 - speed), 0.0, static_cast<double>(length - 2));
        speed += (floorSpeed - speed) * slowdownRate;
        writePosition = (writePosition + 1) % length;
    }
}

} // namespace nolk::audio::live
