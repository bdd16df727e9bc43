/*
 * Delays audio in place through a circular buffer whose read position trails the write position by
 * the delay. Preparing sets the length that processing wraps around, so it must come first; until
 * then audio passes unchanged. A countdown of pending samples, renewed by each block with active
 * input, tells callers how long the tail still sounds.
 */
#include "audio/engine/MixerPdcDelayLine.h"

#include <algorithm>

namespace nolk::audio
{

void MixerPdcDelayLine::prepare(int channelCount, int maximumDelay, int blockSize)
{
    // Only the first 16 channels are ever delayed, so more would be memory never read.
    channels = std::clamp(channelCount, 0, maximumChannels);
    if (channels == 0)
    {
        // Length 0 makes process return early, before it touches the empty storage.
        length = 0;
        storage.setSize(0, 0); // a line not in use holds no memory
    }
    else
    {
        length = std::max(maximumDelay, 0) + std::max(blockSize, 1) + 1;
        if (storage.getNumChannels() != channels || storage.getNumSamples() != length)
            storage.setSize(channels, length, false, true, true);
        if (! storage.hasBeenCleared())
            storage.clear();
    }
    writeIndex = 0;
    pendingSamples = 0;
}

void MixerPdcDelayLine::reset() noexcept
{
    // The buffer remembers that it is already clear, so resetting an unused line skips the memory
    // fill.
    if (! storage.hasBeenCleared())
        storage.clear();
    writeIndex = 0;
    pendingSamples = 0;
}

bool MixerPdcDelayLine::process(juce::AudioBuffer<float>& buffer, int startSample, int numSamples, int delay,
                                bool inputActive) noexcept
{
    if (delay <= 0 || length < 2 || channels <= 0 || numSamples <= 0)
    {
        pendingSamples = 0;
        return false;
    }
    if (startSample < 0 || startSample >= buffer.getNumSamples())
        return pendingSamples > 0;

    const int count = std::min(numSamples, buffer.getNumSamples() - startSample);
    // At most length - 1, because a delay of the full length would wrap the read position onto the
    // write position.
    const int lineDelay = std::min(delay, length - 1);
    const int channelCount =
        std::min({ buffer.getNumChannels(), storage.getNumChannels(), static_cast<int>(channels), maximumChannels });
    if (count <= 0 || channelCount <= 0)
        return pendingSamples > 0;

    for (int channel = 0; channel < channelCount; ++channel)
    {
        ioChannels[static_cast<std::size_t>(channel)] = buffer.getWritePointer(channel, startSample);
        delayChannels[static_cast<std::size_t>(channel)] = storage.getWritePointer(channel);
    }

    for (int index = 0; index < count; ++index)
    {
        // With length 8, writeIndex 2 and delay 5, this gives -3, which wraps to 5.
        int readIndex = writeIndex - lineDelay;
        if (readIndex < 0)
            readIndex += length;
        for (int channel = 0; channel < channelCount; ++channel)
        {
            float* io = ioChannels[static_cast<std::size_t>(channel)];
            float* line = delayChannels[static_cast<std::size_t>(channel)];
            // Saved first, since the next line overwrites the input with the delayed sample.
            const float incoming = io[index];
            io[index] = line[readIndex];
            line[writeIndex] = incoming;
        }
        writeIndex = writeIndex + 1 == length ? 0 : writeIndex + 1;
    }

    // Taken before the countdown changes, so the block that plays the last of the tail still
    // reports signal.
    const bool mayCarrySignal = inputActive || pendingSamples > 0;
    // With delay 300 and blocks of 128, silent input counts 300, 172, 44, 0: three blocks report
    // signal, the fourth does not.
    pendingSamples = inputActive ? lineDelay : std::max(0, pendingSamples - count);
    return mayCarrySignal;
}

} // namespace nolk::audio
