#pragma once

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>

namespace nolk::audio
{

// The user's audio device settings over the device manager: what is stored, what runs, and
// the few changes the start-up and the recovery make. Message thread only.
class GlobalAudioMidiDeviceSettingsController
{
public:
    static constexpr const char* inputDeviceNameKey = "audio.inputDeviceName";
    static constexpr const char* outputDeviceNameKey = "audio.outputDeviceName";
    static constexpr const char* outputChannelStartKey = "audio.outputChannelStart";
    static constexpr const char* bufferSizeKey = "audio.bufferSize";
    static constexpr const char* processBlockSizeKey = "audio.processBlockSize";
    static constexpr const char* noOutputDeviceError = "NO OUTPUT DEVICE";
    static constexpr const char* noInputDeviceError = "NO INPUT DEVICE";

    GlobalAudioMidiDeviceSettingsController(juce::ApplicationProperties& settings,
                                            juce::AudioDeviceManager& deviceManager);

    // A current device that is open with at least one active output.
    bool deviceRuns() const;

    // Frames per buffer of the open device; without one the setup's size, else the stored one.
    int currentBufferSize() const;
    // The stored render-ahead process block size: 0 (automatic), 512, 1024, 2048 or 4096.
    int currentProcessBlockSize() const;

    // Opens the first output device of the first device type that has one, with its first
    // output pair; stores the device reached. The error of the last device tried, or
    // "NO OUTPUT DEVICE" when there was none to try.
    juce::String applyFirstAvailableOutputDevice(bool openInput);

    // For false: the setup has no input device and no input channel.
    bool inputChannelsMatchActive(bool active) const;
    // The open device's enabled inputs are exactly channels 0..count-1.
    bool inputChannelsMatchActiveRange(int count) const;
    // Closes the input (false) or opens its default channels (true).
    juce::String setInputChannelsActive(bool active);
    // Opens input channels 0..count-1 of the setup's input device, or of the first one there is.
    juce::String setInputChannelsActiveRange(int count);

private:
    juce::PropertiesFile* userSettings() const;
    juce::String applyOutputDeviceRecoverySetup(const juce::String& name, bool closeInput);

    juce::ApplicationProperties& settings;
    juce::AudioDeviceManager& deviceManager;
};

} // namespace nolk::audio
