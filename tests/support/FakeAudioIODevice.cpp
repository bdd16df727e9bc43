/*
 * Answers device questions from the setup held at that moment, so a change made through setSetup
 * shows in the next answer, even while the device is open. Two local helpers turn the channel
 * counts into bit masks and names. The opened and playing flags are the only state the device
 * calls here change.
 */
#include "tests/support/FakeAudioIODevice.h"

#include <algorithm>

namespace nolk::test
{

namespace
{
// Sets bits 0 to count - 1, so a count of 2 gives binary 11. A zero or negative count leaves the
// mask empty.
juce::BigInteger firstChannels(int count)
{
    juce::BigInteger channels;
    if (count > 0)
        channels.setRange(0, count, true);
    return channels;
}

juce::StringArray channelNames(const juce::String& prefix, int count)
{
    juce::StringArray names;
    for (int channel = 0; channel < std::max(count, 0); ++channel)
        names.add(prefix + " " + juce::String(channel + 1));
    return names;
}
} // namespace

FakeAudioIODevice::FakeAudioIODevice(FakeAudioDeviceSetup deviceSetup, const juce::String& deviceName,
                                     const juce::String& typeName)
    : juce::AudioIODevice(deviceName, typeName), setup(deviceSetup)
{
}

juce::StringArray FakeAudioIODevice::getOutputChannelNames() { return channelNames("Output", setup.activeOutputChannels); }
juce::StringArray FakeAudioIODevice::getInputChannelNames() { return channelNames("Input", setup.activeInputChannels); }
juce::Array<double> FakeAudioIODevice::getAvailableSampleRates() { return { setup.sampleRate }; }
juce::Array<int> FakeAudioIODevice::getAvailableBufferSizes() { return { setup.bufferSize }; }
int FakeAudioIODevice::getDefaultBufferSize() { return setup.bufferSize; }

// The request is ignored: channels, rate and size stay those of the setup, so a caller has to read
// them back. The empty string tells JUCE that the open succeeded.
juce::String FakeAudioIODevice::open(const juce::BigInteger&, const juce::BigInteger&, double, int)
{
    opened = true;
    return {};
}

void FakeAudioIODevice::close()
{
    opened = false;
    playing = false;
}

bool FakeAudioIODevice::isOpen() { return opened; }
// The callback is neither kept nor notified, so a test makes the audioDeviceAboutToStart call
// itself.
void FakeAudioIODevice::start(juce::AudioIODeviceCallback*) { playing = true; }
void FakeAudioIODevice::stop() { playing = false; }
bool FakeAudioIODevice::isPlaying() { return playing; }
juce::String FakeAudioIODevice::getLastError() { return {}; }
int FakeAudioIODevice::getCurrentBufferSizeSamples() { return setup.bufferSize; }
double FakeAudioIODevice::getCurrentSampleRate() { return setup.sampleRate; }
int FakeAudioIODevice::getCurrentBitDepth() { return 32; }
juce::BigInteger FakeAudioIODevice::getActiveOutputChannels() const { return firstChannels(setup.activeOutputChannels); }
juce::BigInteger FakeAudioIODevice::getActiveInputChannels() const { return firstChannels(setup.activeInputChannels); }
int FakeAudioIODevice::getOutputLatencyInSamples() { return setup.outputLatencySamples; }
int FakeAudioIODevice::getInputLatencyInSamples() { return setup.inputLatencySamples; }

} // namespace nolk::test
