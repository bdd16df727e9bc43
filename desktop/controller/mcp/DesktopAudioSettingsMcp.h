#pragma once

// The audio device, recording input channel and audio import format as MCP tools read and
// change them. Changes go through the same undoable record methods as the settings dialog, so
// an agent's change is a named step. Every answer is an object; a failure is exactly
// {"ok": false, "error"} and changes nothing. A read takes only held state (it is part of every
// project state an agent reads): no device scan, no device made, no wait. Message thread only.
#include "audio/devices/AudioMidiDeviceSettingsSnapshot.h"
#include "audio/devices/SafeAudioDeviceStatus.h"
#include "audio/samples/AudioAssetImportOptions.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <optional>
#include <vector>

namespace nolk::desktop
{

class DesktopAudioSettingsMcp
{
public:
    struct Ports
    {
        // What a change is checked against, asked of the devices.
        std::function<audio::AudioMidiDeviceSettingsSnapshot()> snapshot;
        // Its device fields and input channel choices as already held, for reads.
        std::function<audio::AudioMidiDeviceSettingsSnapshot()> heldSnapshot;
        // Including those of compatible device types: asked of them for a change, as last found
        // for a read.
        std::function<std::vector<int>()> availableBufferSizes;
        std::function<std::vector<int>()> heldBufferSizes;
        std::function<int()> currentBufferSize;
        std::function<audio::SafeAudioDeviceStatus()> deviceStatus;
        std::function<int()> pluginCompensationSamples;
        std::function<juce::String(int size)> processBlockSizeLabel;
        std::function<juce::String(const std::vector<audio::AudioChannelPairChoice>& choices,
                                   const juce::String& sourceId)>
            inputChannelLabel;
        std::function<juce::String()> currentInputChannelSourceId;
        // The undoable changes; each returns an error text, empty on success.
        std::function<juce::String(int size)> recordBlockSize;
        std::function<juce::String(const juce::String& sourceId)> recordInputChannel;
        std::function<audio::AudioAssetImportOptions()> importOptions;
        std::function<void(const audio::AudioAssetImportOptions&)> recordImportOptions;
    };

    explicit DesktopAudioSettingsMcp(Ports ports);

    juce::var audioDeviceSettingsStateVar() const;
    juce::var applyAudioBlockSizeFromMcp(const juce::var& arguments);
    juce::var applyAudioInputChannelFromMcp(const juce::var& arguments);
    juce::var audioImportSettingsStateVar() const;
    juce::var applyAudioImportSettingsFromMcp(const juce::var& arguments);

    // Numbers truncate; a text keeps only its digits; other types, and sizes of 0 or less, give none.
    static std::optional<int> parseAudioBlockSizeVar(const juce::var& value);
    // "sourceId" trimmed, else "firstChannel" (+ "channelCount") as a device id; `error` says why not.
    static std::optional<juce::String> parseAudioInputChannelSourceIdFromMcp(const juce::var& arguments,
                                                                            juce::String& error);
    // 44100 or 48000 (within 1 Hz); none for anything else.
    static std::optional<double> parseAudioImportSampleRateVar(const juce::var& value);
    // 1 (16 bit), 2 (24 bit) or 3 (32 bit float).
    static std::optional<int> parseAudioImportBitRateVar(const juce::var& value);

private:
    Ports ports;
};

} // namespace nolk::desktop
