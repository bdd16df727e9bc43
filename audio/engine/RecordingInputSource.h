#pragma once

#include <juce_core/juce_core.h>

namespace nolk::audio
{

// The input an audio track records from, as its input selector stores it: "device:" + n is the
// stereo pair of device inputs from channel n, "device-mono:" + n the single input n, and
// "system:audio" what the computer plays.
inline constexpr const char* deviceRecordingSourcePrefix = "device:";
inline constexpr const char* deviceMonoRecordingSourcePrefix = "device-mono:";
inline constexpr const char* systemAudioRecordingSourceId = "system:audio";

// The channel number after "device-mono:" or "device:" (0 or more; a number too large for an
// int gives the largest int); -1 for any other id, or when no plain decimal number follows.
int deviceRecordingInputSourceChannel(const juce::String& sourceId);

// 1 for a mono device input, 2 for a stereo pair, 0 for anything else.
int deviceRecordingInputSourceChannelCount(const juce::String& sourceId);
// The id of a device input: mono below two channels, else the stereo pair; a channel below 0
// is written as 0.
juce::String deviceRecordingInputSourceId(int channel, int channelCount);

bool isDeviceMonoRecordingSource(const juce::String& sourceId);
bool isDeviceStereoRecordingSource(const juce::String& sourceId);

} // namespace nolk::audio
