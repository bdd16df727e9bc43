/*
 * Plays the part of a sound card for a device callback, using buffers and channel pointers set up
 * once in the constructor. A test calls start(), then renderBlock() directly or through
 * renderBlocks() and record(), then stop(). renderBlock() does not check that the driver is
 * running, so that order is up to the test.
 */
#include "tests/support/OfflineAudioDriver.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace nolk::test
{

OfflineAudioDriver::OfflineAudioDriver(juce::AudioIODeviceCallback& deviceCallback, juce::AudioIODevice& audioDevice,
                                       OfflineDriverBuffers buffers)
    : callback(deviceCallback),
      device(audioDevice),
      inputs(std::max(buffers.inputChannels, 0), std::max(buffers.maximumBlockSize, 1)),
      outputs(std::max(buffers.outputChannels, 0), std::max(buffers.maximumBlockSize, 1))
{
    // Clear before taking write pointers: clear() flags the buffer as silent and getWritePointer()
    // removes the flag. The other way round, copyFrom() in record() would see a silent source and
    // copy zeros. The stored pointers also require that neither buffer is resized later.
    inputs.clear();
    outputs.clear();
    for (int channel = 0; channel < inputs.getNumChannels(); ++channel)
        inputPointers.push_back(inputs.getReadPointer(channel));
    for (int channel = 0; channel < outputs.getNumChannels(); ++channel)
        outputPointers.push_back(outputs.getWritePointer(channel));
}

OfflineAudioDriver::~OfflineAudioDriver()
{
    if (running)
        stop();
}

void OfflineAudioDriver::start()
{
    callback.audioDeviceAboutToStart(&device);
    running = true;
}

void OfflineAudioDriver::stop()
{
    callback.audioDeviceStopped();
    running = false;
}

void OfflineAudioDriver::renderBlock(int numSamples)
{
    if (numSamples > outputs.getNumSamples())
    {
        // The test fails but goes on; the callback is not called and the last block's output and
        // size stay.
        ADD_FAILURE() << "A block of " << numSamples << " frames exceeds the driver's " << outputs.getNumSamples();
        return;
    }

    // Fills the whole capacity, not just this block: after 64 of 4096 frames, a callback that
    // wrote past frame 63 shows up.
    for (auto* channel : outputPointers)
        std::fill(channel, channel + outputs.getNumSamples(), outputFill);

    const juce::AudioIODeviceCallbackContext context {};
    callback.audioDeviceIOCallbackWithContext(inputPointers.empty() ? nullptr : inputPointers.data(),
                                              static_cast<int>(inputPointers.size()),
                                              outputPointers.empty() ? nullptr : outputPointers.data(),
                                              static_cast<int>(outputPointers.size()), numSamples, context);
    lastNumSamples = numSamples;
}

void OfflineAudioDriver::renderBlocks(int count, int numSamples)
{
    for (int block = 0; block < count; ++block)
        renderBlock(numSamples);
}

juce::AudioBuffer<float> OfflineAudioDriver::record(int frames, int blockSize)
{
    juce::AudioBuffer<float> recorded(outputs.getNumChannels(), std::max(frames, 0));
    recorded.clear();
    for (int done = 0; done < frames;)
    {
        // record(1000, 512) renders 512 and then 488 frames. A size above the capacity is split
        // instead of failing, and one below 1 becomes 1 so that the loop advances.
        const int samples = std::min({ std::max(blockSize, 1), frames - done, outputs.getNumSamples() });
        renderBlock(samples);
        for (int channel = 0; channel < outputs.getNumChannels(); ++channel)
            recorded.copyFrom(channel, done, outputs, channel, 0, samples);
        done += samples;
    }
    return recorded;
}

} // namespace nolk::test
