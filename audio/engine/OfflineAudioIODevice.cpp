/*
 * Answers an audio callback's start-up questions from three values fixed at construction: the
 * sample rate, the block size and the set of active outputs. The lists of rates and sizes hold
 * just the current value, so a caller finds no other setup to switch to. Opening, starting and
 * stopping have no effect, and the callback passed to start is neither kept nor called.
 */
#include "audio/engine/OfflineAudioIODevice.h"

namespace nolk::audio
{

OfflineAudioIODevice::OfflineAudioIODevice(const juce::String& deviceName, double sampleRate, int blockSize,
                                           juce::BigInteger activeOutputChannels)
    : juce::AudioIODevice(deviceName, deviceTypeName),
      currentSampleRate(sampleRate),
      currentBlockSize(blockSize),
      activeOutputs(std::move(activeOutputChannels))
{
}

juce::StringArray OfflineAudioIODevice::getOutputChannelNames() { return { "Left", "Right" }; }
juce::StringArray OfflineAudioIODevice::getInputChannelNames() { return {}; }
juce::Array<double> OfflineAudioIODevice::getAvailableSampleRates() { return { currentSampleRate }; }
juce::Array<int> OfflineAudioIODevice::getAvailableBufferSizes() { return { currentBlockSize }; }
int OfflineAudioIODevice::getDefaultBufferSize() { return currentBlockSize; }

// An empty string is how JUCE reports success. The requested values are dropped, so a caller has
// to read the current ones back.
juce::String OfflineAudioIODevice::open(const juce::BigInteger&, const juce::BigInteger&, double, int) { return {}; }

void OfflineAudioIODevice::close() {}
bool OfflineAudioIODevice::isOpen() { return true; }
void OfflineAudioIODevice::start(juce::AudioIODeviceCallback*) {}
void OfflineAudioIODevice::stop() {}
// Stays false even after start, since nothing here runs a callback.
bool OfflineAudioIODevice::isPlaying() { return false; }
juce::String OfflineAudioIODevice::getLastError() { return {}; }
int OfflineAudioIODevice::getCurrentBufferSizeSamples() { return currentBlockSize; }
double OfflineAudioIODevice::getCurrentSampleRate() { return currentSampleRate; }
int OfflineAudioIODevice::getCurrentBitDepth() { return 32; }
juce::BigInteger OfflineAudioIODevice::getActiveOutputChannels() const { return activeOutputs; }
juce::BigInteger OfflineAudioIODevice::getActiveInputChannels() const { return {}; }
int OfflineAudioIODevice::getOutputLatencyInSamples() { return 0; }
int OfflineAudioIODevice::getInputLatencyInSamples() { return 0; }

} // namespace nolk::audio
