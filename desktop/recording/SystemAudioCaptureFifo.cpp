/*
 * Queues captured audio as two float channels in a ring, without a lock between its one writer and
 * one reader. prepare sizes the ring and must run before append can store anything. append
 * converts straight into the free slots and read copies the ready ones out; the juce::AbstractFifo
 * only tracks positions, while the samples lie in storage.
 */
#include "desktop/recording/SystemAudioCaptureFifo.h"

#include "desktop/recording/SystemAudioSampleConversion.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{

namespace
{
// Far above any real device rate; keeps the frame count an int for any rate asked.
constexpr double largestRate = 768000.0;
} // namespace

int SystemAudioCaptureFifo::capacityForRate(double sampleRate) noexcept
{
    // 48000 Hz gives 1440000 frames. The highest rate gives 23040000, which an int holds; a rate
    // that is not finite falls back to the minimum.
    const double rate = std::isfinite(sampleRate) ? std::clamp(sampleRate, 0.0, largestRate) : 0.0;
    return std::max(static_cast<int>(std::ceil(secondsHeld * rate)), minimumCapacity);
}

void SystemAudioCaptureFifo::prepare(int frames)
{
    frames = std::max(frames, 1);
    if (fifo == nullptr || frames != capacityFrames)
    {
        // One slot of an abstract FIFO always stays free: one more holds exactly `frames`.
        fifo = std::make_unique<juce::AbstractFifo>(frames + 1);
        storage.setSize(2, frames + 1);
        storage.clear();
        channelData = { storage.getWritePointer(0), storage.getWritePointer(1) };
        capacityFrames = frames;
    }
    reset();
}

void SystemAudioCaptureFifo::reset() noexcept
{
    if (fifo != nullptr)
        fifo->reset();
    dropped.store(0, std::memory_order_relaxed);
}

int SystemAudioCaptureFifo::readyFrames() const noexcept
{
    return fifo != nullptr ? fifo->getNumReady() : 0;
}

void SystemAudioCaptureFifo::append(const platform::SystemAudioDelivery& delivery) noexcept
{
    const int arriving = delivery.frames;
    if (arriving <= 0)
        return;
    // Read once: the reader can only add free space meanwhile, so what fits now still fits below.
    const int free = fifo != nullptr ? fifo->getFreeSpace() : 0;
    const int stored = std::min(free, arriving);
    if (stored < 1)
    {
        dropped.fetch_add(arriving, std::memory_order_relaxed);
        return;
    }
    if (stored < arriving)
        dropped.fetch_add(arriving - stored, std::memory_order_relaxed);

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    // The free slots may wrap round the end of the ring. With 4097 slots, 100 frames from slot
    // 4050 become 47 there and 53 at slot 0, and the second conversion starts at source frame 47.
    fifo->prepareToWrite(stored, start1, size1, start2, size2);
    convertSystemAudio(delivery, 0, channelData[0] + start1, channelData[1] + start1, size1);
    if (size2 > 0)
        convertSystemAudio(delivery, size1, channelData[0] + start2, channelData[1] + start2, size2);
    // Makes the frames visible to the reader, so it has to follow the conversion.
    fifo->finishedWrite(size1 + size2);
}

int SystemAudioCaptureFifo::read(juce::AudioBuffer<float>& destination) noexcept
{
    const int channels = destination.getNumChannels();
    const int wanted = destination.getNumSamples();
    if (channels <= 0 || wanted <= 0 || fifo == nullptr)
        return 0;
    const int count = std::min(fifo->getNumReady(), wanted);
    if (count <= 0)
        return 0;

    int start1 = 0, size1 = 0, start2 = 0, size2 = 0;
    fifo->prepareToRead(count, start1, size1, start2, size2);
    // A one-channel destination gets the left side alone, not a mix.
    for (int channel = 0; channel < std::min(channels, 2); ++channel)
    {
        const float* source = channelData[static_cast<std::size_t>(channel)];
        destination.copyFrom(channel, 0, source + start1, size1);
        if (size2 > 0)
            destination.copyFrom(channel, size1, source + start2, size2);
    }
    for (int channel = 2; channel < channels; ++channel)
        destination.clear(channel, 0, count);
    // Gives the slots back to the writer, so the copies must be finished first.
    fifo->finishedRead(size1 + size2);
    return size1 + size2;
}

} // namespace nolk::desktop
