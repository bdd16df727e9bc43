#pragma once

#include "audio/devices/SafeAudioDeviceStatus.h"

#include <juce_audio_devices/juce_audio_devices.h>

namespace nolk::desktop
{

// The one-line texts the controller writes about the audio device: the diagnostics log line and
// the summary in the session marker.

// "[]" when empty, else the whole-number rates joined with "," inside brackets.
juce::String sampleRateListLabel(const juce::Array<double>& rates);
juce::String bufferSizeListLabel(const juce::Array<int>& sizes);

// A device is usable when it exists, is open and has at least one active output channel.
bool isAudioDeviceUsable(juce::AudioIODevice* device);

// "Nolk Studio desktop audio: active reason=..." with the device's format and what it offers, or
// "... no active device reason=..." without one.
juce::String audioDeviceStateLine(juce::AudioIODevice* device, const juce::String& reason);

// The device's name, open flag and format, or "none state=<state> reason=<reason>" from the
// coordinator's status without one.
juce::String audioDeviceSummary(juce::AudioIODevice* device, const audio::SafeAudioDeviceStatus& status);

} // namespace nolk::desktop
