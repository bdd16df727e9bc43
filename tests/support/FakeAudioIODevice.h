#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace nolk::test
{

// What a fake device reports to the callback it starts.
struct FakeAudioDeviceSetup
{
    double sampleRate { 48000.0 };
    int bufferSize { 512 };
    int activeOutputChannels { 2 }; // channels 0.. n - 1
    int activeInputChannels { 0 };
    int inputLatencySamples { 0 };
    int outputLatencySamples { 0 };
};

// A device that no sound card backs: it only answers questions about its setup, so engine
// tests can call audioDeviceAboutToStart with any rate, buffer size and channel count.
// Opening, starting and stopping change only its flags; it never calls back by itself.
class FakeAudioIODevice final : public juce::AudioIODevice
{
public:
    explicit FakeAudioIODevice(FakeAudioDeviceSetup setup = {}, const juce::String& deviceName = "Fake device",
                               const juce::String& typeName = "Fake");

    void setSetup(const FakeAudioDeviceSetup& newSetup) { setup = newSetup; }
    const FakeAudioDeviceSetup& getSetup() const noexcept { return setup; }

    juce::StringArray getOutputChannelNames() override;
    juce::StringArray getInputChannelNames() override;
    juce::Array<double> getAvailableSampleRates() override;
    juce::Array<int> getAvailableBufferSizes() override;
    int getDefaultBufferSize() override;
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
    FakeAudioDeviceSetup setup;
    bool opened { false };
    bool playing { false };
};

} // namespace nolk::test
