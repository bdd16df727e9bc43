#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace nolk::audio
{

// What the engine keeps of the device it renders for: the rate of the last start, and for a
// device with too many output channels to wrap without allocating, an output block prepared
// when it started, which such a device's blocks render into and are copied out of.
//
// Threads: start and prepareWideOutput while no block renders; the rest on the rendering
// thread (the rate on any thread that starts and stops the device).
class AudioDeviceFormat
{
public:
    // Below this many channels the framework wraps a device buffer without allocating a
    // channel list.
    static constexpr int channelsWrappedWithoutAllocation = 32;

    // 44100 before any start.
    double sampleRate() const noexcept { return rate; }
    void start(double sampleRate) noexcept { rate = sampleRate; }

    static bool wrapsWithoutAllocation(int channels) noexcept { return channels < channelsWrappedWithoutAllocation; }
    // A wide device's output block; nothing to do for a narrower one.
    void prepareWideOutput(int channels, int blockSize);
    // The wide block cut to this device block (within its allocation) and cleared; null when
    // the device block is larger than what was prepared.
    juce::AudioBuffer<float>* wideOutputFor(int channels, int numSamples) noexcept;
    // What was rendered into the wide block, into the device's channels.
    void copyWideOutput(float* const* outputs, int channels, int numSamples) const noexcept;

private:
    double rate { 44100.0 };
    juce::AudioBuffer<float> wide;
    int wideChannels { 0 };
    int wideSamples { 0 };
};

} // namespace nolk::audio
