#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace nolk::audio
{

// The device an offline render hands to its private engine's audioDeviceAboutToStart. No
// sound card backs it: it only answers the questions the engine asks when it starts (rate,
// block size, channels) and never calls back; the render drives the callback itself.
class OfflineAudioIODevice : public juce::AudioIODevice
{
public:
    static constexpr const char* deviceTypeName = "Offline";

    OfflineAudioIODevice(const juce::String& deviceName, double sampleRate, int blockSize,
                         juce::BigInteger activeOutputChannels);

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override;
    // Changes nothing: the device is always open at its own setup.
    juce::String open(const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels,
                      double sampleRate, int bufferSizeSamples) override;
    void close() override;
    bool isOpen() override;
    void start(juce::AudioIODeviceCallback* callback) override;
    void stop() override;
    bool isPlaying() override;
    juce::String getLastError() override;
    int getCurrentBufferSizeSamples() override;
    double getCurrentSampleRate() override;
    int getCurrentBitDepth() override;
    juce::BigInteger getActiveOutputChannels() const override;
    juce::BigInteger getActiveInputChannels() const override;
    int getOutputLatencyInSamples() override;
    int getInputLatencyInSamples() override;

private:
    double currentSampleRate;
    int currentBlockSize;
    juce::BigInteger activeOutputs;
};

// The device of a timeline bounce.
class OfflineBounceAudioIODevice final : public OfflineAudioIODevice
{
public:
    OfflineBounceAudioIODevice(double sampleRate, int blockSize, juce::BigInteger activeOutputChannels)
        : OfflineAudioIODevice("Offline Bounce", sampleRate, blockSize, std::move(activeOutputChannels))
    {
    }
};

// The device of a song export render.
class OfflineRenderAudioIODevice final : public OfflineAudioIODevice
{
public:
    OfflineRenderAudioIODevice(double sampleRate, int blockSize, juce::BigInteger activeOutputChannels)
        : OfflineAudioIODevice("Offline Render", sampleRate, blockSize, std::move(activeOutputChannels))
    {
    }
};

} // namespace nolk::audio
