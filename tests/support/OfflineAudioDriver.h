#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

#include <vector>

namespace nolk::test
{

// The buffers an offline driver hands to the callback, which may differ from what the device
// reports (a device with two active outputs may still be given four channels).
struct OfflineDriverBuffers
{
    int outputChannels { 2 };
    int inputChannels { 0 };
    int maximumBlockSize { 4096 };
};

// Drives an audio-device callback without a sound card, on whichever thread calls it:
// audioDeviceAboutToStart with the device, then one audioDeviceIOCallbackWithContext per block
// with the driver's own input and output memory, then audioDeviceStopped. All memory is made up
// front, so rendering blocks allocates nothing here and allocation counters see only the
// callback. A driver still running when destroyed stops its callback first.
class OfflineAudioDriver
{
public:
    OfflineAudioDriver(juce::AudioIODeviceCallback& callback, juce::AudioIODevice& device,
                       OfflineDriverBuffers buffers = {});
    ~OfflineAudioDriver();

    OfflineAudioDriver(const OfflineAudioDriver&) = delete;
    OfflineAudioDriver& operator=(const OfflineAudioDriver&) = delete;

    void start();
    void stop();
    bool isRunning() const noexcept { return running; }

    // One callback of numSamples frames (at most the maximum block size). Before it, every
    // output sample is set to the output fill, so a test sees whether the callback cleared it.
    void renderBlock(int numSamples);
    void renderBlocks(int count, int numSamples);

    void setOutputFill(float value) noexcept { outputFill = value; }
    // Written by the test before a block; the callback receives its first numSamples frames.
    juce::AudioBuffer<float>& input() noexcept { return inputs; }
    // The last block's output, numSamples frames of each channel at the start.
    const juce::AudioBuffer<float>& output() const noexcept { return outputs; }
    int lastBlockSize() const noexcept { return lastNumSamples; }

    // Renders frames in blocks of blockSize and returns everything the outputs received.
    // Allocates the result before rendering.
    juce::AudioBuffer<float> record(int frames, int blockSize);

private:
    juce::AudioIODeviceCallback& callback;
    juce::AudioIODevice& device;
    juce::AudioBuffer<float> inputs;
    juce::AudioBuffer<float> outputs;
    std::vector<const float*> inputPointers;
    std::vector<float*> outputPointers;
    float outputFill { 0.0f };
    int lastNumSamples { 0 };
    bool running { false };
};

} // namespace nolk::test
