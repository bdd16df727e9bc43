// Buffer-size changes across device types, the MIDI input, and rebuilding the device from the
// stored keys or from whatever output device there is.
#include "audio/devices/GlobalAudioMidiDeviceSettingsController.h"

#include "audio/devices/AudioDeviceSetupChanges.h"

#include <algorithm>
#include <memory>

namespace nolk::audio
{

namespace
{
// A device can accept a setup and still run at another size. An empty error alone therefore does
// not prove that a buffer size was reached.
bool runsExactly(juce::AudioDeviceManager& deviceManager, int size)
{
    auto* device = deviceManager.getCurrentAudioDevice();
    return device != nullptr && size > 0 && device->getCurrentBufferSizeSamples() == size;
}
} // namespace

// Tries the size on the current device type first, then on other types that offer the same
// devices, and finally goes back to where it started. The size is stored only when a device really
// runs at it.
juce::String GlobalAudioMidiDeviceSettingsController::applyBufferSize(int size)
{
    const int snapped = snappedBufferSize(size);
    // The list includes sizes offered only by other device types, so a size can pass here that the
    // current type cannot run. A snapped size of 0 means there was no size to choose from.
    const auto fresh = availableBufferSizes(true);
    if (snapped <= 0
        || std::none_of(fresh.begin(), fresh.end(), [snapped](const auto& choice) { return choice.size == snapped; }))
        return blockSizeUnavailableError;

    // Both are taken before the first change, because the attempts below can switch the device
    // type as well as the setup.
    const auto rememberedType = deviceManager.getCurrentAudioDeviceType();
    const auto rememberedSetup = deviceManager.getAudioDeviceSetup();
    auto setup = rememberedSetup;
    setup.bufferSize = snapped;
    const auto firstError = deviceManager.setAudioDeviceSetup(setup, true);
    if (firstError.isEmpty() && runsExactly(deviceManager, snapped))
    {
        storeCurrentBufferSize(snapped);
        return {};
    }

    const auto compatibleError = applyBufferSizeUsingCompatibleDeviceType(snapped, rememberedType, setup);
    if (compatibleError.isEmpty() && runsExactly(deviceManager, snapped))
    {
        storeCurrentBufferSize(snapped);
        return {};
    }

    // The remembered state is put back before any error is returned. The error from the user's own
    // device type comes first, and the general one is left for devices that accepted the setup but
    // ran at another size.
    restoreAudioDeviceSetup(rememberedType, rememberedSetup);
    if (firstError.isNotEmpty())
        return firstError;
    if (compatibleError.isNotEmpty())
        return compatibleError;
    return blockSizeUnavailableError;
}

// An empty result is not proof of success: it also comes back when no type was suitable, or when
// devices took the setup but ran at another size. The caller has to check runsExactly as well.
juce::String GlobalAudioMidiDeviceSettingsController::applyBufferSizeUsingCompatibleDeviceType(
    int size, const juce::String& typeToLeaveOut, const juce::AudioDeviceManager::AudioDeviceSetup& setup)
{
    juce::String lastError;
    for (auto* type : deviceManager.getAvailableDeviceTypes())
    {
        if (type == nullptr || type->getTypeName() == typeToLeaveOut)
            continue;
        const auto choice = compatibleDeviceTypeChoice(*type, setup);
        if (choice.type == nullptr || !audioDeviceTypeSupportsBufferSize(choice, size))
            continue;
        // The type has to be switched first, since the manager looks up the device names of a
        // setup in its current type.
        if (deviceManager.getCurrentAudioDeviceType() != type->getTypeName())
            deviceManager.setCurrentAudioDeviceType(type->getTypeName(), false);
        auto matched = setup;
        // Another type may list the same hardware under a different name, so its own matching
        // names replace those in the setup.
        matched.inputDeviceName = choice.inputDeviceName;
        matched.outputDeviceName = choice.outputDeviceName;
        matched.bufferSize = size;
        if (auto error = deviceManager.setAudioDeviceSetup(matched, true); error.isNotEmpty())
        {
            lastError = error;
            continue;
        }
        if (runsExactly(deviceManager, size))
            return {};
    }
    return lastError;
}

// Creates a device only to ask it. The default size counts even if it is not in the device's own
// list, just as it does when the sizes are collected.
bool GlobalAudioMidiDeviceSettingsController::audioDeviceTypeSupportsBufferSize(
    const CompatibleAudioDeviceTypeChoice& choice, int size) const
{
    if (choice.type == nullptr)
        return false;
    std::unique_ptr<juce::AudioIODevice> device(
        choice.type->createDevice(choice.outputDeviceName, choice.inputDeviceName));
    if (device == nullptr)
        return false;
    return device->getAvailableBufferSizes().contains(size) || device->getDefaultBufferSize() == size;
}

// The type goes first, because the names in the setup belong to it.
void GlobalAudioMidiDeviceSettingsController::restoreAudioDeviceSetup(
    const juce::String& deviceTypeName, const juce::AudioDeviceManager::AudioDeviceSetup& setup)
{
    if (deviceTypeName.isNotEmpty() && deviceTypeName != deviceManager.getCurrentAudioDeviceType())
        deviceManager.setCurrentAudioDeviceType(deviceTypeName, false);
    deviceManager.setAudioDeviceSetup(setup, true);
}

// Prefers the size the device reports; the given size is used only if there is no device.
void GlobalAudioMidiDeviceSettingsController::storeCurrentBufferSize(int size)
{
    auto* device = deviceManager.getCurrentAudioDevice();
    storeInt(bufferSizeKey, device != nullptr ? device->getCurrentBufferSizeSamples() : size);
}

// An empty identifier means no MIDI input: the previous one is switched off and, if asked for, the
// empty choice is stored.
juce::String GlobalAudioMidiDeviceSettingsController::applyMidiInput(const juce::String& identifier, bool store)
{
    // The new input is looked up before the previous one is let go: a port that vanished must
    // not leave the user without the MIDI input that works.
    if (identifier.isNotEmpty())
    {
        const auto ports = midiPorts.availableInputs();
        if (std::none_of(ports.begin(), ports.end(),
                         [&identifier](const auto& port) { return port.identifier == identifier; }))
            return midiInputUnavailableError;
    }
    const auto previous = storedString(midiInputIdentifierKey);
    // When the identifier is the stored one, as on a restore, nothing is switched off and the port
    // is only enabled.
    if (previous.isNotEmpty() && previous != identifier)
        midiPorts.setInputEnabled(previous, false);
    if (identifier.isNotEmpty())
        midiPorts.setInputEnabled(identifier, true);
    if (store)
        storeString(midiInputIdentifierKey, identifier);
    return {};
}

juce::String GlobalAudioMidiDeviceSettingsController::restoreStoredMidiInput()
{
    if (userSettings() == nullptr)
        return {};
    return applyMidiInput(storedString(midiInputIdentifierKey), false);
}

// Gathers the stored choices in one setup and applies them with a single call, so the device is
// not set up again for each key. Keys that are missing leave the current values alone. The MIDI
// input is restored even if the audio device fails, but an audio error is the one returned.
juce::String GlobalAudioMidiDeviceSettingsController::restoreStoredSettings(bool openInput)
{
    if (userSettings() == nullptr)
        return {};

    auto setup = deviceManager.getAudioDeviceSetup();
    if (!openInput)
        closeInput(setup);

    const auto storedInput = storedString(inputDeviceNameKey);
    const auto storedOutput = storedString(outputDeviceNameKey);
    const bool hasOutputStart = hasStoredKey(outputChannelStartKey);
    const bool hasBufferSize = hasStoredKey(bufferSizeKey);

    if (storedInput.isNotEmpty() && openInput)
    {
        setup.inputDeviceName = storedInput;
        openAllInputs(setup);
    }
    if (storedOutput.isNotEmpty())
    {
        setup.outputDeviceName = storedOutput;
        setOutputPair(setup, juce::jmax(storedInt(outputChannelStartKey, 0), 0));
    }
    else if (hasOutputStart)
        setOutputPair(setup, juce::jmax(storedInt(outputChannelStartKey, 0), 0));
    if (hasBufferSize)
    {
        const int wanted = storedInt(bufferSizeKey, setup.bufferSize);
        const int snapped = snappedBufferSize(wanted);
        // The nearest offered size is taken: a stored 100 with 64 and 128 on offer becomes 128. If
        // no sizes are known the stored value is used, but not less than 16.
        setup.bufferSize = snapped > 0 ? snapped : juce::jmax(wanted, 16);
    }

    juce::String result;
    // With nothing stored and the input allowed to open, the current setup is left alone.
    if (storedInput.isNotEmpty() || !openInput || storedOutput.isNotEmpty() || hasOutputStart || hasBufferSize)
    {
        result = deviceManager.setAudioDeviceSetup(setup, true);
        if (result.isNotEmpty())
        {
            // The second try keeps the stored devices but drops the details that may no longer fit
            // them: outputs go back to channel 0 and a buffer size of 0 lets the device choose.
            if (!openInput)
                closeInput(setup);
            else if (storedInput.isNotEmpty())
                openAllInputs(setup);
            if (storedOutput.isNotEmpty() || hasOutputStart)
                setOutputPair(setup, 0);
            if (hasBufferSize)
                setup.bufferSize = 0;
            if (deviceManager.setAudioDeviceSetup(setup, true).isEmpty())
            {
                // The stored starts follow the setup that worked. The stored buffer size is kept,
                // so the next restore asks for it again. If the second try fails, the first error
                // stands.
                if (storedInput.isNotEmpty())
                    storeInt(inputChannelStartKey, 0);
                if (storedOutput.isNotEmpty() || hasOutputStart)
                    storeInt(outputChannelStartKey, 0);
                result = {};
            }
        }
    }

    const auto midiError = applyMidiInput(storedString(midiInputIdentifierKey), false);
    return result.isNotEmpty() ? result : midiError;
}

// Keeps nothing that was tuned to the lost device: rate and buffer size are left to the new one,
// and the outputs start at channel 0.
juce::String GlobalAudioMidiDeviceSettingsController::applyOutputDeviceRecoverySetup(const juce::String& name,
                                                                                     bool closeInputToo)
{
    auto setup = deviceManager.getAudioDeviceSetup();
    setup.outputDeviceName = name;
    setup.sampleRate = 0.0;
    setup.bufferSize = 0;
    setOutputPair(setup, 0);
    if (closeInputToo)
        closeInput(setup);
    // The device reached is not stored: the user's choice is what the next restore tries again.
    return deviceManager.setAudioDeviceSetup(setup, true);
}

// Walks through every name of every device type and stops at the first output that opens. The type
// it was found under stays the current one.
juce::String GlobalAudioMidiDeviceSettingsController::applyFirstAvailableOutputDevice(bool openInput)
{
    const auto& types = deviceManager.getAvailableDeviceTypes();
    if (types.isEmpty())
        return noOutputDeviceError;

    juce::String lastError;
    bool anyTried = false;
    for (auto* type : types)
    {
        if (type == nullptr)
            continue;
        type->scanForDevices();
        const auto names = type->getDeviceNames(false);
        if (names.isEmpty())
            continue;
        if (deviceManager.getCurrentAudioDeviceType() != type->getTypeName())
            deviceManager.setCurrentAudioDeviceType(type->getTypeName(), false);
        for (const auto& name : names)
        {
            if (name.isEmpty())
                continue;
            anyTried = true;
            // With openInput set, the first try leaves the input as it is and the second closes
            // it, so that an input that cannot open does not also cost the user the output.
            if (applyOutputDeviceRecoverySetup(name, !openInput).isEmpty())
                return {};
            lastError = applyOutputDeviceRecoverySetup(name, true);
            if (lastError.isEmpty())
                return {};
        }
    }
    // The last error belongs to the last device tried. If no type listed a usable name there is no
    // such error, and the missing output device is reported.
    return anyTried ? lastError : juce::String(noOutputDeviceError);
}

} // namespace nolk::audio
