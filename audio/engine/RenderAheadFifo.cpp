/*
 * Passes rendered audio from one writing thread to one reading thread through a ring. The JUCE
 * fifo tracks only positions; the samples lie in a buffer reached through pointers taken in
 * prepare, which must run first. Each transfer is all or nothing, and its position moves only
 * after the copying is done, so neither side touches frames the other is still using.
 */
#include "audio/engine/RenderAheadFifo.h"

#include <algorithm>

namespace nolk::audio
{

void RenderAheadFifo::prepare(int numChannels)
{
    fifo.reset();
    const int channelCount = std::max(numChannels, 0);
    // Sized before the pointers below are taken, since resizing can move the memory they point
    // into.
    storage.setSize(channelCount, channelCount > 0 ? capacity : 0, false, true, false);
    storage.clear();
    channelData.assign(static_cast<std::size_t>(channelCount), nullptr);
    for (int channel = 0; channel < channelCount; ++channel)
        channelData[static_cast<std::size_t>(channel)] = storage.getWritePointer(channel);
}

void RenderAheadFifo::reset() noexcept
{
    fifo.reset();
}

bool RenderAheadFifo::read(juce::AudioBuffer<float>& output, int numSamples, int& fadeInSamples) noexcept
{
    const int outputChannels = output.getNumChannels();
    // A refused read leaves the remaining fade untouched too, so the fade waits for the next
    // successful read.
    if (outputChannels <= 0 || numSamples <= 0 || numSamples > output.getNumSamples() || channels() < outputChannels
        || fifo.getNumReady() < numSamples)
        return false;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    // A span that crosses the end of the ring comes back in two parts: 512 frames from position
    // 32600 are 168 there and 344 from position 0.
    fifo.prepareToRead(numSamples, start1, size1, start2, size2);
    if (size1 + size2 < numSamples)
        return false;

    for (int channel = 0; channel < outputChannels; ++channel)
    {
        const float* source = channelData[static_cast<std::size_t>(channel)];
        auto* destination = output.getWritePointer(channel);
        juce::FloatVectorOperations::copy(destination, source + start1, size1);
        if (size2 > 0)
            juce::FloatVectorOperations::copy(destination + size1, source + start2, size2);
    }

    if (fadeInSamples > 0)
    {
        const int fadeLength = std::min(numSamples, fadeInSamples);
        for (int channel = 0; channel < outputChannels; ++channel)
        {
            auto* samples = output.getWritePointer(channel);
            for (int index = 0; index < fadeLength; ++index)
                samples[index] *= static_cast<float>(index) / static_cast<float>(fadeLength);
        }
        fadeInSamples -= fadeLength;
    }

    // Hands the space back to the writer; any earlier, it could overwrite frames still being
    // copied.
    fifo.finishedRead(numSamples);
    return true;
}

void RenderAheadFifo::discardReady() noexcept
{
    // The count is taken once, so frames the writer adds after this stay in the ring.
    const int ready = fifo.getNumReady();
    if (ready > 0)
        fifo.finishedRead(ready);
}

bool RenderAheadFifo::write(const juce::AudioBuffer<float>& source, int numChannels, int numSamples) noexcept
{
    if (numChannels <= 0 || numSamples <= 0 || numSamples > source.getNumSamples() || fifo.getFreeSpace() < numSamples)
        return false;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToWrite(numSamples, start1, size1, start2, size2);
    if (size1 + size2 < numSamples)
        return false;

    // The smallest of the three counts keeps the copy inside both buffers; source channels beyond
    // it are ignored.
    const int channelCount = std::min({ source.getNumChannels(), channels(), numChannels });
    for (int channel = 0; channel < channelCount; ++channel)
    {
        float* destination = channelData[static_cast<std::size_t>(channel)];
        const float* samples = source.getReadPointer(channel);
        juce::FloatVectorOperations::copy(destination + start1, samples, size1);
        if (size2 > 0)
            juce::FloatVectorOperations::copy(destination + start2, samples + size1, size2);
    }

    // Makes the frames visible to the reader, so it must follow the last copy.
    fifo.finishedWrite(numSamples);
    return true;
}

} // namespace nolk::audio
