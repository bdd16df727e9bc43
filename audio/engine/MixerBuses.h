#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <cstdint>

namespace nolk::audio
{

// Every bus of the mixer, all sized together, with the flags that tell which ones carry
// signal this block and which were written and must be cleared before they are written again.
// Sized only while no block renders; afterwards clearing and writing never allocate.
//
// The pad, group, track and send buses share one block of zeroed memory from the system, kept
// while later preparations fit in it: the pages of a bus nothing writes are never touched, so a
// song that uses a few of the 202 buses neither spends time zeroing the others nor holds them
// in memory. Those buses start zero but not marked clear (clearing them would touch them); the
// mix bus and the scratch bus are marked clear, as the mix relies on it.
class MixerBuses
{
public:
    static constexpr int padBusCount = 128;
    static constexpr int groupBusCount = 8;
    static constexpr int trackBusCount = 64;
    static constexpr int sendBusCount = 2;

    // Every bus becomes numChannels x numSamples (each at least 0) of zeros; all flags clear.
    void prepare(int numChannels, int numSamples);

    int channels() const noexcept { return busChannels; }
    int blockSize() const noexcept { return busBlockSize; }

    // Clears the master mix bus over the block's samples and every dirty bus whole.
    void clearDirty(int numSamples) noexcept;
    // At the start of a rendered block: no pad or track bus has signal yet.
    void clearSignalFlags() noexcept;

    juce::AudioBuffer<float>& padBus(int index) noexcept { return padBuses[static_cast<std::size_t>(index)]; }
    juce::AudioBuffer<float>& groupBus(int index) noexcept { return groupBuses[static_cast<std::size_t>(index)]; }
    juce::AudioBuffer<float>& trackBus(int index) noexcept { return trackBuses[static_cast<std::size_t>(index)]; }
    juce::AudioBuffer<float>& sendBus(int index) noexcept { return sendBuses[static_cast<std::size_t>(index)]; }
    juce::AudioBuffer<float>& masterMixBus() noexcept { return masterMix; }
    juce::AudioBuffer<float>& mixScratch() noexcept { return scratch; }
    const juce::AudioBuffer<float>& masterMixBus() const noexcept { return masterMix; }

    // Per-bus flags, one byte each: signal this block, and written since last cleared.
    std::array<std::uint8_t, padBusCount> padBusHasSignal {};
    std::array<std::uint8_t, trackBusCount> trackBusHasSignal {};
    std::array<std::uint8_t, padBusCount> padBusDirty {};
    std::array<std::uint8_t, groupBusCount> groupBusDirty {};
    std::array<std::uint8_t, trackBusCount> trackBusDirty {};
    std::array<std::uint8_t, sendBusCount> sendBusDirty {};
    bool masterMixBusActive { false };

private:
    static constexpr int sharedMemoryBusCount = padBusCount + groupBusCount + trackBusCount + sendBusCount;
    // Buses wider than this own their memory each, as the framework wraps at most 32 channels
    // without allocating.
    static constexpr int maximumSharedChannels = 32;

    template <typename Visit>
    void forEachSharedMemoryBus(Visit&& visit);

    // Lays every shared-memory bus out at the memory's own shape, numChannels x numSamples.
    void referToSharedMemory(int numChannels, int numSamples) noexcept;
    // Marks the buses written this block (signal or dirty) as touched.
    void noteTouchedBuses() noexcept;

    juce::HeapBlock<float> sharedBusMemory;
    int sharedChannels { 0 };     // the memory's shape: channels and samples per channel of a bus
    std::size_t sharedStride { 0 };
    // Buses written since the memory was zeroed: only these are zeroed again when the memory
    // is reused for the same or a smaller shape (so preparing again allocates nothing).
    std::array<std::uint8_t, sharedMemoryBusCount> sharedBusTouched {};
    std::array<juce::AudioBuffer<float>, padBusCount> padBuses;
    std::array<juce::AudioBuffer<float>, groupBusCount> groupBuses;
    std::array<juce::AudioBuffer<float>, trackBusCount> trackBuses;
    std::array<juce::AudioBuffer<float>, sendBusCount> sendBuses;
    juce::AudioBuffer<float> masterMix;
    juce::AudioBuffer<float> scratch;
    int busChannels { 0 };
    int busBlockSize { 0 };
};

// Zeroes the first numSamples of every channel unless the buffer is already marked clear; it
// is marked clear again only when numSamples covers it whole.
void clearBufferOver(juce::AudioBuffer<float>& buffer, int numSamples) noexcept;

} // namespace nolk::audio
