/*
 * A plain value that GlobalAudioMidiDeviceSettingsController fills and returns by copy. It holds
 * no pointer to a device, so it stays readable after the device closes, but it does not follow
 * later changes.
 */
#pragma once

#include "audio/devices/AudioDeviceSettingsChoices.h"

#include <vector>

namespace nolk::audio
{

// Everything the AUDIO and MIDI settings pages and the audio-state tool show, read at once.
struct AudioMidiDeviceSettingsSnapshot
{
    juce::StringArray inputDeviceNames;
    juce::StringArray outputDeviceNames;
    std::vector<AudioChannelPairChoice> inputChannelChoices;
    std::vector<AudioChannelPairChoice> outputChannelPairs;
    std::vector<AudioBufferSizeChoice> bufferSizeChoices;
    std::vector<AudioProcessBlockSizeChoice> processBlockSizeChoices;
    std::vector<MidiInputDeviceChoice> midiInputs;
    std::vector<MidiOutputDeviceChoice> midiOutputs;
    juce::String inputDeviceName;
    juce::String outputDeviceName;
    // Channel starts count from 0, so start 2 with count 2 means the channels labelled 3/4.
    int inputChannelStart = 0;
    int inputChannelCount = 2;
    int outputChannelStart = 0;
    juce::String midiInputIdentifier;
    juce::String midiInputName;
    juce::String deviceName;
    // Stays 0 without a current device; the millisecond fields below then stay 0 too, as they are
    // derived from it.
    double sampleRate = 0.0;
    int bufferSize = 0;
    int inputLatencySamples = 0;
    int outputLatencySamples = 0;
    double inputLatencyMs = 0.0;
    double outputLatencyMs = 0.0;
    // The stored choice, where 0 stands for AUTO; the next field is the size it resolves to.
    int processBlockSize = 0;
    int effectiveProcessBlockSize = 512;
    int processLatencySamples = 512;
    double processLatencyMs = 0.0;
    int pluginCompensationSamples = 0;
    double pluginCompensationMs = 0.0;
    bool pluginCompensationKnown = false;
    bool audioDeviceOpen = false;
};

} // namespace nolk::audio
