#include "audio/engine/TimelineInputCapture.h"

#include <algorithm>

namespace nolk::audio
{

TimelineInputCapture::TimelineInputCapture() = default;

void TimelineInputCapture::start(bool waitForTransport)
{
    requested.store(false);
    // The FIFO's 8 MB are made by the first capture, not by every engine: the audio thread
    // touches them only once a capture was requested, which the store below publishes.
    if (storage.getNumSamples() != fifoCapacity)
    {
        storage.setSize(capturedChannels, fifoCapacity);
        storage.clear();
        // Taken once: the buffer's own accessors write its "is clear" flag, which both threads
        // would then share without synchronisation. The storage starts as zeros.
        for (int channel = 0; channel < capturedChannels; ++channel)
            channelData[static_cast<std::size_t>(channel)] = storage.getWritePointer(channel);
    }
    waitsForPlayback.store(waitForTransport);
    active.store(false);
    firstStartTick.store(0);
    written.store(0);
    fifo.reset();
    stretchesRead.store(stretchesWritten.load());
    framesRead = 0;
    requested.store(true);
}

void TimelineInputCapture::stop() noexcept
{
    requested.store(false);
}

bool TimelineInputCapture::markStretch(std::int64_t startTickOfBlock) noexcept
{
    const auto next = stretchesWritten.load(std::memory_order_relaxed);
    if (next - stretchesRead.load(std::memory_order_acquire) >= stretchCapacity)
        return false;
    stretchMarks[static_cast<std::size_t>(next % stretchCapacity)] = { written.load(std::memory_order_relaxed),
                                                                       startTickOfBlock };
    stretchesWritten.store(next + 1, std::memory_order_release);
    return true;
}

void TimelineInputCapture::capture(const float* const* inputs, int numInputs, int numSamples,
                                   const sequencer::TransportBlockInfo& block) noexcept
{
    if (numSamples <= 0 || ! requested.load(std::memory_order_acquire))
        return;
    if (waitsForPlayback.load(std::memory_order_relaxed) && ! block.playing)
        return;
    deviceInputs.store(std::max(numInputs, 0), std::memory_order_relaxed);

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToWrite(numSamples, start1, size1, start2, size2);
    if (size1 + size2 <= 0)
    {
        framesLost = true;
        return;
    }

    // Frames lost to a full FIFO break the continuity too: what follows opens a stretch of
    // its own rather than sliding back over the gap.
    const bool first = ! active.load(std::memory_order_relaxed);
    if (first || block.generation != lastGeneration || framesLost)
    {
        // Without room for the mark the frames would be placed wrongly: they are lost instead.
        if (! markStretch(block.startTick))
        {
            framesLost = true;
            return;
        }
        lastGeneration = block.generation;
        if (first)
        {
            firstStartTick.store(block.startTick, std::memory_order_relaxed);
            active.store(true, std::memory_order_release);
        }
    }
    framesLost = size1 + size2 < numSamples;
    for (int channel = 0; channel < capturedChannels; ++channel)
    {
        float* destination = channelData[static_cast<std::size_t>(channel)];
        const float* source = inputs != nullptr && channel < numInputs ? inputs[channel] : nullptr;
        if (source != nullptr)
        {
            juce::FloatVectorOperations::copy(destination + start1, source, size1);
            if (size2 > 0)
                juce::FloatVectorOperations::copy(destination + start2, source + size1, size2);
        }
        else
        {
            juce::FloatVectorOperations::clear(destination + start1, size1);
            if (size2 > 0)
                juce::FloatVectorOperations::clear(destination + start2, size2);
        }
    }
    fifo.finishedWrite(size1 + size2);
    written.fetch_add(size1 + size2, std::memory_order_relaxed);
}

int TimelineInputCapture::read(juce::AudioBuffer<float>& destination,
                               std::vector<TimelineInputCaptureStretch>* stretches)
{
    const int channels = std::min(destination.getNumChannels(), capturedChannels);
    const int wanted = destination.getNumSamples();
    if (channels <= 0 || wanted <= 0)
        return 0;
    const int ready = std::min(fifo.getNumReady(), wanted);
    if (ready <= 0)
        return 0;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo.prepareToRead(ready, start1, size1, start2, size2);
    for (int channel = 0; channel < channels; ++channel)
    {
        const float* source = channelData[static_cast<std::size_t>(channel)];
        destination.copyFrom(channel, 0, source + start1, size1);
        if (size2 > 0)
            destination.copyFrom(channel, size1, source + start2, size2);
    }
    const int moved = size1 + size2;
    fifo.finishedRead(moved);

    // The marks were published before the frames they describe, so every mark of these frames
    // is visible now.
    const std::int64_t endFrame = framesRead + moved;
    auto readIndex = stretchesRead.load(std::memory_order_relaxed);
    const auto writeIndex = stretchesWritten.load(std::memory_order_acquire);
    for (; readIndex < writeIndex; ++readIndex)
    {
        const auto mark = stretchMarks[static_cast<std::size_t>(readIndex % stretchCapacity)];
        if (mark.firstFrame >= endFrame)
            break;
        if (stretches != nullptr)
            stretches->push_back(mark);
    }
    stretchesRead.store(readIndex, std::memory_order_release);
    framesRead = endFrame;
    return moved;
}

} // namespace nolk::audio
