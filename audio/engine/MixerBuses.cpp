#include "audio/engine/MixerBuses.h"

#include <algorithm>

namespace nolk::audio
{

namespace
{
template <std::size_t count, std::size_t flagCount>
void clearDirtyBuses(std::array<juce::AudioBuffer<float>, count>& buses, std::array<std::uint8_t, flagCount>& dirty,
                     int numSamples) noexcept
{
    static_assert(count == flagCount);
    for (std::size_t index = 0; index < count; ++index)
    {
        if (dirty[index] == 0)
            continue;
        clearBufferOver(buses[index], numSamples);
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
void MixerBuses::forEachBus(Visit&& visit)
{
    for (auto& bus : padBuses)
        visit(bus);
    for (auto& bus : groupBuses)
        visit(bus);
    for (auto& bus : trackBuses)
        visit(bus);
    for (auto& bus : sendBuses)
        visit(bus);
    visit(masterMix);
    visit(scratch);
}

void MixerBuses::prepare(int numChannels, int numSamples)
{
    busChannels = std::max(numChannels, 0);
    busBlockSize = std::max(numSamples, 0);

    forEachBus([this](juce::AudioBuffer<float>& bus) {
        // Keeps a large enough allocation; not zeroed here, as the clear below zeroes it once
        // (a bus that is already clear is zeroed by the resize instead).
        if (bus.getNumChannels() != busChannels || bus.getNumSamples() != busBlockSize)
            bus.setSize(busChannels, busBlockSize, false, false, true);
        bus.clear();
    });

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
    clearBufferOver(masterMix, numSamples);
    masterMixBusActive = false;
    clearDirtyBuses(padBuses, padBusDirty, numSamples);
    clearDirtyBuses(groupBuses, groupBusDirty, numSamples);
    clearDirtyBuses(trackBuses, trackBusDirty, numSamples);
    clearDirtyBuses(sendBuses, sendBusDirty, numSamples);
}

void MixerBuses::clearSignalFlags() noexcept
{
    padBusHasSignal.fill(0);
    trackBusHasSignal.fill(0);
}

} // namespace nolk::audio
