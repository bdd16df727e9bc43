/*
 * Changes the audio device through the settings controller and falls back step by step when
 * nothing runs afterwards. A requested change first returns if the value already holds; otherwise
 * applyWithRecovery runs it and judges the result by whether a device runs, not by the text alone.
 * With none running, control passes to recoverFromStoredSettings, which start-up uses too and
 * which leaves through finishRecovery. Both paths write currentStatus before notifyDeviceActive,
 * because the callback may start another change that overwrites it.
 */
#include "audio/devices/SafeAudioDeviceCoordinator.h"

#include "audio/devices/AudioDeviceSetupChanges.h"

namespace nolk::audio
{

using Controller = GlobalAudioMidiDeviceSettingsController;

SafeAudioDeviceCoordinator::SafeAudioDeviceCoordinator(juce::ApplicationProperties& settingsToUse,
                                                       juce::AudioDeviceManager& deviceManagerToUse,
                                                       MidiDevicePorts* midiPorts)
    : properties(settingsToUse), controller(settingsToUse, deviceManagerToUse, midiPorts), deviceManager(deviceManagerToUse)
{
}

// The fallback covers a missing settings file as well as a missing key.
int SafeAudioDeviceCoordinator::storedInt(const juce::String& key, int fallback) const
{
    auto* stored = properties.getUserSettings();
    return stored != nullptr ? stored->getIntValue(key, fallback) : fallback;
}

juce::String SafeAudioDeviceCoordinator::initialiseAudioDevice(int inputChannels, int outputChannels,
                                                               bool allowFirstAvailableOutputDevice)
{
    // No saved state is passed, so the stored settings come in only with the recovery below.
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
    // Counted before any step is tried, so failed recoveries and ones nested in the callback raise
    // it too.
    ++currentStatus.generation;
    currentStatus.state = SafeAudioDeviceStatus::recoveringState;
    currentStatus.reason = reason;
    currentStatus.error = {};
    currentStatus.recovering = true;
    // A device that does not run is closed first: the framework keeps the device of an unchanged
    // setup as it is, so the stored settings restored over it would leave it dead (a sound
    // server's client whose server went, or that the server never calls).
    if (deviceManager.getCurrentAudioDevice() != nullptr && !controller.deviceRuns())
        deviceManager.closeAudioDevice();

    // A text returned with a running device becomes a warning; without one it is kept as the error
    // to report if later steps fail too.
    juce::String message = controller.restoreStoredSettings(false);
    if (controller.deviceRuns())
    {
        finishRecovery(message);
        return message;
    }
    // An empty text would read as success to the caller although nothing runs.
    if (message.isEmpty())
        message = noActiveAudioDeviceError;

    // The framework reopens its last device by the names in the setup, so with both names empty
    // there is nothing to restart.
    const auto setup = deviceManager.getAudioDeviceSetup();
    if (setup.inputDeviceName.isNotEmpty() || setup.outputDeviceName.isNotEmpty())
    {
        deviceManager.restartLastAudioDevice();
        if (controller.deviceRuns())
        {
            // The failed restore's text is dropped here, so the state becomes "ACTIVE" without a
            // warning.
            finishRecovery({});
            return {};
        }
    }

    if (allowFirstAvailableOutputDevice)
    {
        const auto error = controller.applyFirstAvailableOutputDevice(false);
        // Success is a running device; an error text returned alongside one is ignored, and only
        // the MIDI result can still make a warning.
        if (controller.deviceRuns())
        {
            const auto midi = controller.restoreStoredMidiInput();
            finishRecovery(midi);
            return midi;
        }
        if (error.isNotEmpty())
            message = error;
    }

    // No inputs and two outputs are asked for. If this fails too, the text from the earlier steps
    // is reported instead of the framework's own.
    if (deviceManager.initialiseWithDefaultDevices(0, 2).isNotEmpty())
    {
        finishRecovery(message);
        return message;
    }
    const auto midi = controller.restoreStoredMidiInput();
    if (controller.deviceRuns())
    {
        finishRecovery(midi);
        return midi;
    }
    // The framework reported no error yet no device runs, so the MIDI text is discarded for this
    // one.
    finishRecovery(defaultAudioDeviceUnavailableError);
    return defaultAudioDeviceUnavailableError;
}

// Settles the status at the end of a recovery: a running device with an empty message gives
// "ACTIVE", with a text "ACTIVE WITH WARNING", and no running device gives "ERROR" whatever the
// message. Nothing is written after the callback, which may have changed the status itself.
void SafeAudioDeviceCoordinator::finishRecovery(const juce::String& message)
{
    controller.holdDeviceLists();
    currentStatus.recovering = false;
    currentStatus.error = message;
    if (controller.deviceRuns())
    {
        currentStatus.state =
            message.isEmpty() ? SafeAudioDeviceStatus::activeState : SafeAudioDeviceStatus::activeWithWarningState;
        notifyDeviceActive();
        return;
    }
    currentStatus.state = SafeAudioDeviceStatus::errorState;
    if (message.isEmpty())
        currentStatus.error = noActiveAudioDeviceError;
}

// The steps after a device came up may change the device again (they open the inputs armed
// tracks need). A change that fails there recovers once more but runs no steps again: they would
// ask for the same change, fail and recover for ever, with the message thread inside.
void SafeAudioDeviceCoordinator::notifyDeviceActive()
{
    if (! onAudioDeviceActive || notifyingDeviceActive)
        return;

    notifyingDeviceActive = true;
    // Clears the flag on every way out, an exception included; left set, it would silence all
    // later notifications.
    const juce::ScopeGuard done { [this] { notifyingDeviceActive = false; } };
    onAudioDeviceActive();
}

// If a device still runs after the operation, its text decides: empty gives "ACTIVE" and the
// callback, anything else gives "ERROR" without the callback and without a recovery. If none runs,
// a recovery follows even when the operation returned no error.
template <typename Operation>
juce::String SafeAudioDeviceCoordinator::applyWithRecovery(Operation&& operation, const juce::String& name)
{
    const juce::String error = operation();
    if (controller.deviceRuns())
    {
        controller.holdDeviceLists();
        currentStatus.state = error.isEmpty() ? SafeAudioDeviceStatus::activeState : SafeAudioDeviceStatus::errorState;
        currentStatus.reason = name;
        currentStatus.error = error;
        currentStatus.recovering = false;
        if (error.isEmpty())
            notifyDeviceActive();
        return error;
    }
    // The status then carries a reason such as "buffer-size-recovery".
    const auto recovered = recoverFromStoredSettings(name + "-recovery", keepToStoredAndDefaultDevices);
    // The operation's own error wins even if the recovery succeeded, so the caller learns that the
    // change failed while the status shows what the recovery reached.
    return error.isNotEmpty() ? error : recovered;
}

// --- Checks --------------------------------------------------------------------------------

bool SafeAudioDeviceCoordinator::currentAudioDeviceNameMatches(bool input, const juce::String& name) const
{
    const auto setup = deviceManager.getAudioDeviceSetup();
    return (input ? setup.inputDeviceName : setup.outputDeviceName) == name;
}

bool SafeAudioDeviceCoordinator::currentInputChannelChoiceMatches(int start, int count) const
{
    // Negative starts count as 0, and counts are compared only as below two or not. With start 0
    // and count 2 stored, a request for -1 and 6 matches; one for 0 and 1 does not.
    return juce::jmax(storedInt(Controller::inputChannelStartKey, 0), 0) == juce::jmax(start, 0)
           && (storedInt(Controller::inputChannelCountKey, 2) < 2) == (count < 2);
}

bool SafeAudioDeviceCoordinator::currentChannelStartMatches(bool input, int start) const
{
    // Inputs are compared with the stored start, outputs with the channels enabled in the
    // manager's present setup.
    if (input)
        return juce::jmax(start, 0) == juce::jmax(storedInt(Controller::inputChannelStartKey, 0), 0);
    return juce::jmax(start, 0) == firstEnabledChannelPair(deviceManager.getAudioDeviceSetup().outputChannels);
}

// --- Changes -------------------------------------------------------------------------------

juce::String SafeAudioDeviceCoordinator::applyInputDevice(const juce::String& name)
{
    // A matching name leaves the device, the status and the callback untouched.
    if (currentAudioDeviceNameMatches(true, name))
        return {};
    return applyWithRecovery([this, name] { return controller.applyAudioDeviceName(true, name, false); },
                             "input-device");
}

juce::String SafeAudioDeviceCoordinator::applyOutputDevice(const juce::String& name)
{
    if (currentAudioDeviceNameMatches(false, name))
        return {};
    return applyWithRecovery([this, name] { return controller.applyAudioDeviceName(false, name, true); },
                             "output-device");
}

juce::String SafeAudioDeviceCoordinator::applyInputChannelChoice(int start, int count)
{
    if (currentInputChannelChoiceMatches(start, count))
        return {};
    return applyWithRecovery([this, start, count] { return controller.applyChannelStart(true, start, false, count); },
                             "input-channel");
}

juce::String SafeAudioDeviceCoordinator::applyOutputChannelStart(int start)
{
    if (currentChannelStartMatches(false, start))
        return {};
    return applyWithRecovery([this, start] { return controller.applyChannelStart(false, start, true, 2); },
                             "output-channel");
}

juce::String SafeAudioDeviceCoordinator::applyBufferSize(int size)
{
    auto* device = deviceManager.getCurrentAudioDevice();
    // A size of zero or less never counts as a match and goes on to the controller. With a device
    // at 256 samples, 256 returns here, while 0 or 512 is applied.
    if (size > 0 && device != nullptr && device->getCurrentBufferSizeSamples() == size)
        return {};
    return applyWithRecovery([this, size] { return controller.applyBufferSize(size); }, "buffer-size");
}

juce::String SafeAudioDeviceCoordinator::applyMidiInput(const juce::String& identifier)
{
    if (controller.currentMidiInputIdentifier() == identifier)
        return {};
    // MIDI changes take the same path, so one made while no audio device runs starts an audio
    // recovery as well.
    return applyWithRecovery([this, identifier] { return controller.applyMidiInput(identifier, true); },
                             "midi-input");
}

juce::String SafeAudioDeviceCoordinator::setInputChannelsActiveRange(int count)
{
    // Callers can repeat the same request without disturbing a running device.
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
