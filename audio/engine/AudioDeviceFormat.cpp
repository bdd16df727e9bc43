/*
 * Manages the output block for devices with 32 or more channels: sized once before rendering, cut
 * down and cleared for each block, then copied out to the device's channels.
 */
#include "audio/engine/AudioDeviceFormat.h"

namespace nolk::audio
{

void AudioDeviceFormat::prepareWideOutput(int channels, int blockSize)
{
    if (wrapsWithoutAllocation(channels))
        return;
    wide.setSize(channels, blockSize, false, true, true);
    wideChannels = channels;
    wideSamples = blockSize;
}

juce::AudioBuffer<float>* AudioDeviceFormat::wideOutputFor(int channels, int numSamples) noexcept
{
    // After preparing 40 channels of 512 samples, a block of 256 fits and one of 1024 gives null.
    // With nothing prepared both limits are 0.
    if (channels > wideChannels || numSamples > wideSamples)
        return nullptr;
    wide.setSize(channels, numSamples, false, false, true); // within its allocation
    wide.clear();
    return &wide;
}

void AudioDeviceFormat::copyWideOutput(float* const* outputs, int channels, int numSamples) const noexcept
{
    // The buffer still carries its cleared mark when nothing was written to it; the device's
    // channels are then left as they are.
    if (wide.hasBeenCleared())
        return;
    for (int channel = 0; channel < channels; ++channel)
        juce::FloatVectorOperations::copy(outputs[channel], wide.getReadPointer(channel), numSamples);
}

} // namespace nolk::audio
