#pragma once

#include "audio/devices/GlobalAudioMidiDeviceSettingsController.h"
#include "audio/devices/SafeAudioDeviceStatus.h"

#include <functional>

namespace nolk::audio
{

// The one path that opens or changes the audio device. It opens the device at start-up, applies
// every change a user, a settings page, a tool or the song timeline asks for, and whenever no
// device runs afterwards it recovers: the stored settings, the last device, any output device,
// the system's defaults. It owns the device settings controller, has it hold the device lists
// its reads show after every change and recovery, and keeps a status of what happened. Every
// text it returns is an error or warning, empty on success. Message thread only.
class SafeAudioDeviceCoordinator
{
public:
    static constexpr const char* noActiveAudioDeviceError = "NO ACTIVE AUDIO DEVICE";
    static constexpr const char* defaultAudioDeviceUnavailableError = "DEFAULT AUDIO DEVICE UNAVAILABLE";

    // Without MIDI ports of its own the controller uses the system's.
    SafeAudioDeviceCoordinator(juce::ApplicationProperties& settings, juce::AudioDeviceManager& deviceManager,
                               MidiDevicePorts* midiPorts = nullptr);

    SafeAudioDeviceCoordinator(const SafeAudioDeviceCoordinator&) = delete;
    SafeAudioDeviceCoordinator& operator=(const SafeAudioDeviceCoordinator&) = delete;

    // Called after an operation or a recovery that leaves the device running. It may call the
    // coordinator again; a recovery inside it does not call it once more.
    std::function<void()> onAudioDeviceActive;

    // The framework's own choice of device with these channel counts, then the stored settings
    // over it (a recovery for the reason "initialise"). A framework error is final: status
    // "ERROR", no recovery.
    juce::String initialiseAudioDevice(int inputChannels, int outputChannels, bool allowFirstAvailableOutputDevice);

    // Rebuilds the device from the stored settings, then the last device, then (when allowed)
    // the first output device that opens, then the system's defaults.
    juce::String recoverFromStoredSettings(const juce::String& reason, bool allowFirstAvailableOutputDevice);
    // The values of allowFirstAvailableOutputDevice.
    static constexpr bool mayOpenFirstAvailableOutput = true;
    static constexpr bool keepToStoredAndDefaultDevices = false;

    juce::String applyInputDevice(const juce::String& name);
    juce::String applyOutputDevice(const juce::String& name);
    juce::String applyInputChannelChoice(int start, int count);
    juce::String applyOutputChannelStart(int start);
    juce::String applyBufferSize(int size);
    juce::String applyMidiInput(const juce::String& identifier);
    juce::String setInputChannelsActiveRange(int count);
    juce::String setInputChannelsActive(bool active);

    bool currentAudioDeviceNameMatches(bool input, const juce::String& name) const;
    bool currentInputChannelChoiceMatches(int start, int count) const;
    bool currentChannelStartMatches(bool input, int start) const;

    SafeAudioDeviceStatus status() const { return currentStatus; }
    GlobalAudioMidiDeviceSettingsController& settings() noexcept { return controller; }
    const GlobalAudioMidiDeviceSettingsController& settings() const noexcept { return controller; }

private:
    // Runs the change; a device left running keeps the outcome, none left running recovers.
    template <typename Operation>
    juce::String applyWithRecovery(Operation&& operation, const juce::String& name);
    void finishRecovery(const juce::String& message);
    void notifyDeviceActive();
    int storedInt(const juce::String& key, int fallback) const;

    juce::ApplicationProperties& properties;
    GlobalAudioMidiDeviceSettingsController controller;
    juce::AudioDeviceManager& deviceManager;
    SafeAudioDeviceStatus currentStatus;
    bool notifyingDeviceActive = false;
};

} // namespace nolk::audio
