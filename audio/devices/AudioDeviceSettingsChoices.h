#pragma once

#include <juce_core/juce_core.h>

namespace nolk::audio
{

// One entry of a channel menu: a mono channel (count 1) or a pair (count 2) from firstChannel.
struct AudioChannelPairChoice
{
    int firstChannel = 0;
    int channelCount = 2;
    juce::String label;

    bool operator==(const AudioChannelPairChoice&) const = default;
};

struct AudioBufferSizeChoice
{
    int size = 0;
    juce::String label;

    bool operator==(const AudioBufferSizeChoice&) const = default;
};

// size 0 stands for AUTO.
struct AudioProcessBlockSizeChoice
{
    int size = 0;
    juce::String label;

    bool operator==(const AudioProcessBlockSizeChoice&) const = default;
};

struct MidiInputDeviceChoice
{
    juce::String identifier;
    juce::String name;

    bool operator==(const MidiInputDeviceChoice&) const = default;
};

struct MidiOutputDeviceChoice
{
    juce::String identifier;
    juce::String name;

    bool operator==(const MidiOutputDeviceChoice&) const = default;
};

// A source an audio track can record from: device channels or the system audio.
struct RecordingInputSourceChoice
{
    juce::String id;   // "device-mono:N", "device:N" or "system:audio"
    juce::String kind; // "device" or "system_audio"
    int firstChannel = -1;
    int channelCount = 2;
    juce::String label;
    juce::String shortLabel;
    bool available = false;

    bool operator==(const RecordingInputSourceChoice&) const = default;
};

} // namespace nolk::audio
