#pragma once

#include "audio/devices/GlobalAudioMidiDeviceSettingsController.h"
#include "audio/devices/SafeAudioDeviceStatus.h"

#include <functional>

namespace nolk::audio
{

// Opens the audio device and brings it back when it fails, keeping a status that says what
// happened. Every text it returns is an error or warning, empty on success. Message thread only.
class SafeAudioDeviceCoordinator
{
public:
    static constexpr const char* noActiveAudioDeviceError = "NO ACTIVE AUDIO DEVICE";

    SafeAudioDeviceCoordinator(juce::ApplicationProperties& settings, juce::AudioDeviceManager& deviceManager);

    SafeAudioDeviceCoordinator(const SafeAudioDeviceCoordinator&) = delete;
    SafeAudioDeviceCoordinator& operator=(const SafeAudioDeviceCoordinator&) = delete;

    // Called after an operation or a recovery that leaves the device running.
    std::function<void()> onAudioDeviceActive;

    // The framework's own choice of device with these channel counts; when that reports no
    // error, the recovery for the reason "initialise" decides what runs. A framework error is
    // final: status "ERROR", no recovery.
    juce::String initialiseAudioDevice(int inputChannels, int outputChannels, bool allowFirstAvailableOutputDevice);

    // Leaves a running device alone; otherwise restarts the last device and then, when
    // allowed, tries the first output device there is.
    juce::String recoverFromStoredSettings(const juce::String& reason, bool allowFirstAvailableOutputDevice);

    juce::String setInputChannelsActiveRange(int count);
    juce::String setInputChannelsActive(bool active);

    SafeAudioDeviceStatus status() const { return currentStatus; }
    GlobalAudioMidiDeviceSettingsController& settings() noexcept { return controller; }
    const GlobalAudioMidiDeviceSettingsController& settings() const noexcept { return controller; }

private:
    // Runs the change; a device left running keeps the outcome, none left running recovers.
    template <typename Operation>
    juce::String applyWithRecovery(Operation&& operation, const juce::String& name);
    void finishRecovery(const juce::String& message);

    GlobalAudioMidiDeviceSettingsController controller;
    juce::AudioDeviceManager& deviceManager;
    SafeAudioDeviceStatus currentStatus;
};

} // namespace nolk::audio
