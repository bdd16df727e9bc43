#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace nolk::audio
{

// The setup changes the device operations make again and again.

// Input device name empty, no input channel, default input channels off.
void closeInput(juce::AudioDeviceManager::AudioDeviceSetup& setup);
// Input channels 0..63 enabled, default input channels off.
void openAllInputs(juce::AudioDeviceManager::AudioDeviceSetup& setup);
// Output channels start and start + 1 enabled and no other, default output channels off.
void setOutputPair(juce::AudioDeviceManager::AudioDeviceSetup& setup, int start);
// The first even channel i (0, 2, ... 62) at which channels i and i + 1 are both enabled; else 0.
int firstEnabledChannelPair(const juce::BigInteger& channels);

} // namespace nolk::audio
