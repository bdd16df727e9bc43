#include "audio/engine/MixerBuses.h"

#include <algorithm>

namespace nolk::audio
{

namespace
{
// A dirty bus is cleared whole, not over this block alone: written over a longer block before (a
// piece of a long device block after a short one), it would keep the rest of that block's samples
// once it counts as clean, and give them back the next time it is written over that length.
template <std::size_t count, std::size_t flagCount>
void clearDirtyBuses(std::array<juce::AudioBuffer<float>, count>& buses, std::array<std::uint8_t, flagCount>& dirty) noexcept
{
    static_assert(count == flagCount);
    for (std::size_t index = 0; index < count; ++index)
    {
        if (dirty[index] == 0)
            continue;
        clearBufferOver(buses[index], buses[index].getNumSamples());
        dirty[index] = 0;
    }
}
} // namespace

void clearBufferOver(juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    if (buffer.hasBeenCleared())
        return;
    const int samples = std::clamp(numSamples, 0, buffer.getNumSamples());
    if (samples > 0)
        buffer.clear(0, samples); // marks the buffer clear when it covers it whole
}

template <typename Visit>
void MixerBuses::forEachSharedMemoryBus(Visit&& visit)
{
    for (auto& bus : padBuses)
        visit(bus);
    for (auto& bus : groupBuses)
        visit(bus);
    for (auto& bus : trackBuses)
        visit(bus);
    for (auto& bus : sendBuses)
        visit(bus);
}

void MixerBuses::referToSharedMemory(int numChannels, int numSamples) noexcept
{
    const auto perBus = static_cast<std::size_t>(sharedChannels) * sharedStride;
    float* next = sharedBusMemory.get();
    std::array<float*, maximumSharedChannels> channelStarts {};
    forEachSharedMemoryBus([&](juce::AudioBuffer<float>& bus) {
        for (std::size_t channel = 0; channel < static_cast<std::size_t>(numChannels); ++channel)
            channelStarts[channel] = next + channel * sharedStride;
        bus.setDataToReferTo(channelStarts.data(), numChannels, numSamples); // no allocation up to 32 channels
        next += perBus;
    });
}

void MixerBuses::noteTouchedBuses() noexcept
{
    std::size_t index = 0;
    for (std::size_t pad = 0; pad < padBusCount; ++pad, ++index)
        sharedBusTouched[index] |= static_cast<std::uint8_t>(padBusHasSignal[pad] | padBusDirty[pad]);
    for (std::size_t group = 0; group < groupBusCount; ++group, ++index)
        sharedBusTouched[index] |= groupBusDirty[group];
    for (std::size_t track = 0; track < trackBusCount; ++track, ++index)
        sharedBusTouched[index] |= static_cast<std::uint8_t>(trackBusHasSignal[track] | trackBusDirty[track]);
    for (std::size_t send = 0; send < sendBusCount; ++send, ++index)
        sharedBusTouched[index] |= sendBusDirty[send];
}

void MixerBuses::prepare(int numChannels, int numSamples)
{
    busChannels = std::max(numChannels, 0);
    busBlockSize = std::max(numSamples, 0);

    // Whole groups of four samples per channel, as the framework's own buffers keep them.
    const auto stride = static_cast<std::size_t>((busBlockSize + 3) & ~3);
    const bool fits = sharedBusMemory != nullptr && busChannels <= sharedChannels && stride <= sharedStride;
    if (fits)
    {
        // Reused: only what was written since it was zeroed needs zeroing again.
        noteTouchedBuses();
        const auto perBus = static_cast<std::size_t>(sharedChannels) * sharedStride;
        for (std::size_t index = 0; index < sharedBusTouched.size(); ++index)
            if (sharedBusTouched[index] != 0)
                std::fill_n(sharedBusMemory.get() + index * perBus, perBus, 0.0f);
    }
    else if (busChannels > 0 && stride > 0 && busChannels <= maximumSharedChannels)
    {
        sharedBusMemory.free();
        sharedChannels = busChannels;
        sharedStride = stride;
        sharedBusMemory.calloc(static_cast<std::size_t>(sharedChannels) * sharedStride * sharedMemoryBusCount); // untouched zero pages
    }
    sharedBusTouched.fill(0);

    if (sharedBusMemory != nullptr && busChannels <= sharedChannels && stride <= sharedStride)
        referToSharedMemory(busChannels, busBlockSize);
    else
        forEachSharedMemoryBus([this](juce::AudioBuffer<float>& bus) {
            bus.setSize(busChannels, busBlockSize, false, false, true);
            bus.clear();
        });
    for (auto* bus : { &masterMix, &scratch })
    {
        // Keeps a large enough allocation; not zeroed here, as the clear below zeroes it once
        // (a bus that is already clear is zeroed by the resize instead).
        if (bus->getNumChannels() != busChannels || bus->getNumSamples() != busBlockSize)
            bus->setSize(busChannels, busBlockSize, false, false, true);
        bus->clear();
    }

    padBusHasSignal.fill(0);
    trackBusHasSignal.fill(0);
    padBusDirty.fill(0);
    groupBusDirty.fill(0);
    trackBusDirty.fill(0);
    sendBusDirty.fill(0);
    masterMixBusActive = false;
}

void MixerBuses::clearDirty(int numSamples) noexcept
{
    noteTouchedBuses();
    clearBufferOver(masterMix, numSamples);
    masterMixBusActive = false;
    clearDirtyBuses(padBuses, padBusDirty);
    clearDirtyBuses(groupBuses, groupBusDirty);
    clearDirtyBuses(trackBuses, trackBusDirty);
    clearDirtyBuses(sendBuses, sendBusDirty);
}

void MixerBuses::clearSignalFlags() noexcept
{
    padBusHasSignal.fill(0);
    trackBusHasSignal.fill(0);
}

} // namespace nolk::audio
