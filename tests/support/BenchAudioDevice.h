#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace nolk::test
{

// What the engine asks of a stereo output device when it starts; nothing plays through it and
// it never calls back. Header-only, so benchmarks use it without linking the test helpers.
class BenchAudioDevice final : public juce::AudioIODevice
{
public:
    BenchAudioDevice(double deviceSampleRate, int blockSize)
        : juce::AudioIODevice("bench", "bench"), rate(deviceSampleRate), bufferSize(blockSize)
    {
    }

    juce::StringArray getOutputChannelNames() override { return { "L", "R" }; }
    juce::StringArray getInputChannelNames() override { return {}; }
    juce::Array<double> getAvailableSampleRates() override { return { rate }; }
    juce::Array<int> getAvailableBufferSizes() override { return { bufferSize }; }
    int getDefaultBufferSize() override { return bufferSize; }
    juce::String open(const juce::BigInteger&, const juce::BigInteger&, double, int) override { return {}; }
    void close() override {}
    bool isOpen() override { return true; }
    void start(juce::AudioIODeviceCallback*) override {}
    void stop() override {}
    bool isPlaying() override { return true; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return bufferSize; }
    double getCurrentSampleRate() override { return rate; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return juce::BigInteger(3); }
    juce::BigInteger getActiveInputChannels() const override { return {}; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    double rate;
    int bufferSize;
};

} // namespace nolk::test
