#include "audio/devices/SafeAudioDeviceCoordinator.h"

namespace nolk::audio
{

SafeAudioDeviceCoordinator::SafeAudioDeviceCoordinator(juce::ApplicationProperties& settings,
                                                       juce::AudioDeviceManager& deviceManagerToUse)
    : controller(settings, deviceManagerToUse), deviceManager(deviceManagerToUse)
{
}

juce::String SafeAudioDeviceCoordinator::initialiseAudioDevice(int inputChannels, int outputChannels,
                                                               bool allowFirstAvailableOutputDevice)
{
    const auto error = deviceManager.initialise(inputChannels, outputChannels, nullptr, true, {}, nullptr);
    if (error.isNotEmpty())
    {
        currentStatus.state = SafeAudioDeviceStatus::errorState;
        currentStatus.reason = "initialise";
        currentStatus.error = error;
        currentStatus.recovering = false;
        return error;
    }
    return recoverFromStoredSettings("initialise", allowFirstAvailableOutputDevice);
}

juce::String SafeAudioDeviceCoordinator::recoverFromStoredSettings(const juce::String& reason,
                                                                   bool allowFirstAvailableOutputDevice)
{
    ++currentStatus.generation;
    currentStatus.state = SafeAudioDeviceStatus::recoveringState;
    currentStatus.reason = reason;
    currentStatus.error = {};
    currentStatus.recovering = true;

    if (controller.deviceRuns())
    {
        finishRecovery({});
        return {};
    }

    juce::String message = noActiveAudioDeviceError;
    const auto setup = deviceManager.getAudioDeviceSetup();
    if (setup.inputDeviceName.isNotEmpty() || setup.outputDeviceName.isNotEmpty())
    {
        deviceManager.restartLastAudioDevice();
        if (controller.deviceRuns())
        {
            finishRecovery({});
            return {};
        }
    }

    if (allowFirstAvailableOutputDevice)
    {
        const auto error = controller.applyFirstAvailableOutputDevice(false);
        if (controller.deviceRuns())
        {
            finishRecovery({});
            return {};
        }
        // With no output device anywhere, "no active device" says more than "no output device".
        if (error.isNotEmpty() && error != GlobalAudioMidiDeviceSettingsController::noOutputDeviceError)
            message = error;
    }

    finishRecovery(message);
    return message;
}

void SafeAudioDeviceCoordinator::finishRecovery(const juce::String& message)
{
    currentStatus.recovering = false;
    currentStatus.error = message;
    if (controller.deviceRuns())
    {
        currentStatus.state =
            message.isEmpty() ? SafeAudioDeviceStatus::activeState : SafeAudioDeviceStatus::activeWithWarningState;
        if (onAudioDeviceActive)
            onAudioDeviceActive();
        return;
    }
    currentStatus.state = SafeAudioDeviceStatus::errorState;
    if (message.isEmpty())
        currentStatus.error = noActiveAudioDeviceError;
}

template <typename Operation>
juce::String SafeAudioDeviceCoordinator::applyWithRecovery(Operation&& operation, const juce::String& name)
{
    const juce::String error = operation();
    if (controller.deviceRuns())
    {
        currentStatus.state = error.isEmpty() ? SafeAudioDeviceStatus::activeState : SafeAudioDeviceStatus::errorState;
        currentStatus.reason = name;
        currentStatus.error = error;
        currentStatus.recovering = false;
        if (error.isEmpty() && onAudioDeviceActive)
            onAudioDeviceActive();
        return error;
    }
    const auto recovered = recoverFromStoredSettings(name + "-recovery", false);
    return error.isNotEmpty() ? error : recovered;
}

juce::String SafeAudioDeviceCoordinator::setInputChannelsActiveRange(int count)
{
    if (controller.inputChannelsMatchActiveRange(count))
        return {};
    return applyWithRecovery([this, count] { return controller.setInputChannelsActiveRange(count); },
                             "input-monitoring-on");
}

juce::String SafeAudioDeviceCoordinator::setInputChannelsActive(bool active)
{
    if (controller.inputChannelsMatchActive(active))
        return {};
    return applyWithRecovery([this, active] { return controller.setInputChannelsActive(active); },
                             "input-monitoring-off");
}

} // namespace nolk::audio
