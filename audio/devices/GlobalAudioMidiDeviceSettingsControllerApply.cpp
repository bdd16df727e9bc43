// The user's device and channel choices, and the hardware inputs the song timeline opens.
#include "audio/devices/GlobalAudioMidiDeviceSettingsController.h"

#include "audio/devices/AudioDeviceSetupChanges.h"

#include <tuple>

namespace nolk::audio
{

namespace
{
// Caps both the range that is set and the range that is compared. If the two used different
// limits, a count of 100 would set 64 channels, never match, and make each call apply the setup
// again.
constexpr int maximumInputChannels = 64;
}

// The change goes to the device manager first and into the settings only once it is accepted, so a
// refused device leaves the stored choice as it was. An empty name is turned away before anything
// is touched.
juce::String GlobalAudioMidiDeviceSettingsController::applyAudioDeviceName(bool input, const juce::String& name,
                                                                           bool openInput)
{
    if (name.isEmpty())
        return input ? noInputDeviceError : noOutputDeviceError;

    auto setup = deviceManager.getAudioDeviceSetup();
    const int start = storedInt(input ? inputChannelStartKey : outputChannelStartKey, 0);
    const auto changeInput = [&setup, &name, openInput] {
        setup.inputDeviceName = name;
        if (openInput)
            openAllInputs(setup);
        else
            closeInput(setup); // only remembered: inputs open when the timeline needs them
    };
    if (input)
        changeInput();
    else
    {
        // The stored start belongs to whatever device was used before, so it is only a first guess
        // for the new one; a negative value is raised to 0.
        setup.outputDeviceName = name;
        setOutputPair(setup, juce::jmax(start, 0));
    }

    auto error = deviceManager.setAudioDeviceSetup(setup, true);
    if (error.isNotEmpty())
    {
        // A stored start of 6 means nothing on a device with two outputs, so the second try for an
        // output falls back to the pair at channel 0.
        if (input)
            changeInput();
        else
            setOutputPair(setup, 0);
        // When the second try fails too, the caller gets the error of the first one, which
        // concerns the setup that was really asked for.
        if (deviceManager.setAudioDeviceSetup(setup, true).isNotEmpty())
            return error;
    }

    storeString(input ? inputDeviceNameKey : outputDeviceNameKey, name);
    if (!input)
    {
        // The start is read back from the channels the manager reports after the change, because
        // the retry may have moved it to 0. The input keys are not touched on this path.
        storeInt(outputChannelStartKey, firstEnabledChannelPair(deviceManager.getAudioDeviceSetup().outputChannels));
        return {};
    }
    // The stored input choice is fitted to the new device. With start 5 and count 2 on a device
    // with four inputs, the start is limited to 3 and then drops to the pair at 2, so 2 and 2 are
    // stored.
    const auto choices = availableInputChannelChoices();
    const auto [normalisedStart, normalisedCount] =
        normalisedInputChannelChoice(start, storedInputChannelCount(choices, start), channelNames(true).size());
    storeInt(inputChannelStartKey, normalisedStart);
    storeInt(inputChannelCountKey, normalisedCount);
    return {};
}

// An output start is handed to the device, while an input start and count only go into the
// settings: the input branches open or close the input without using them. Nothing is stored if
// the manager reports an error.
juce::String GlobalAudioMidiDeviceSettingsController::applyChannelStart(bool input, int start, bool openInput,
                                                                        int count)
{
    const int n = channelNames(input).size();
    if (n <= 0)
        return input ? noInputChannelsError : noOutputChannelsError;

    if (input)
        std::tie(start, count) = normalisedInputChannelChoice(start, count, n);
    else if (n == 1)
        start = 0;
    else
    {
        const int g = juce::jlimit(0, n - 1, start);
        // Outputs are addressed in pairs from an even start, except that the last channel of an
        // odd number stands alone. With five outputs, 3 becomes 2 and 4 stays 4; with six, 5
        // becomes 4.
        start = (n % 2 == 1 && g == n - 1) ? n - 1 : juce::jmax(0, (juce::jmin(g, n - 2) / 2) * 2);
    }

    auto setup = deviceManager.getAudioDeviceSetup();
    if (input && openInput)
    {
        // The current setup may name no input, so the selected device fills the gap; without
        // either there is nothing to open.
        if (setup.inputDeviceName.isEmpty())
            setup.inputDeviceName = selectedAudioDeviceName(true);
        if (setup.inputDeviceName.isEmpty())
            return noInputDeviceError;
        openAllInputs(setup);
    }
    else if (input)
        closeInput(setup);
    else
        setOutputPair(setup, start);

    if (auto error = deviceManager.setAudioDeviceSetup(setup, true); error.isNotEmpty())
        return error;

    if (input)
    {
        // The name is taken from the setup now in force. After closing the input it can be empty,
        // and then the stored name is kept, so the user's device is still known when an input is
        // next wanted.
        if (const auto applied = deviceManager.getAudioDeviceSetup().inputDeviceName; applied.isNotEmpty())
            storeString(inputDeviceNameKey, applied);
        storeInt(inputChannelStartKey, start);
        storeInt(inputChannelCountKey, count);
    }
    else
        storeInt(outputChannelStartKey, start);
    return {};
}

// The two answers come from different places. Active means the running device has at least one
// input channel open; inactive means the setup names no input, has no channel set and does not ask
// for default channels.
bool GlobalAudioMidiDeviceSettingsController::inputChannelsMatchActive(bool active) const
{
    if (active)
    {
        auto* device = deviceManager.getCurrentAudioDevice();
        return device != nullptr && !device->getActiveInputChannels().isZero();
    }
    const auto setup = deviceManager.getAudioDeviceSetup();
    return setup.inputDeviceName.isEmpty() && setup.inputChannels.isZero() && !setup.useDefaultInputChannels;
}

// True only for an exact match: with a count of 3, channels 0 to 2 must be set and 3 to 63 clear.
// A count of zero or less asks whether the input is closed.
bool GlobalAudioMidiDeviceSettingsController::inputChannelsMatchActiveRange(int count) const
{
    if (count <= 0)
        return inputChannelsMatchActive(false);
    const auto setup = deviceManager.getAudioDeviceSetup();
    // While default channels are in use, the manager does not go by the channel bits, so they
    // cannot prove that the wanted range is open.
    if (setup.inputDeviceName.isEmpty() || setup.useDefaultInputChannels)
        return false;
    const int wanted = juce::jmin(count, maximumInputChannels);
    for (int channel = 0; channel < wanted; ++channel)
        if (!setup.inputChannels[channel])
            return false;
    if (count < maximumInputChannels)
        for (int channel = wanted; channel < maximumInputChannels; ++channel)
            if (setup.inputChannels[channel])
                return false;
    return true;
}

// Clearing first removes channels left from a wider range. The lower limit of 1 means this cannot
// express a closed input, so setInputChannelsActiveRange handles counts of zero or less before it
// gets here.
void GlobalAudioMidiDeviceSettingsController::setInputChannelRange(juce::BigInteger& inputChannels, int count)
{
    inputChannels.clear();
    inputChannels.setRange(0, juce::jlimit(1, maximumInputChannels, count), true);
}

// Does nothing when the wanted state is already there, which spares a running device a needless
// new setup. It stores nothing, so a device reached by the fallback does not replace the user's
// choice.
juce::String GlobalAudioMidiDeviceSettingsController::setInputChannelsActive(bool active)
{
    if (inputChannelsMatchActive(active))
        return {};
    auto setup = deviceManager.getAudioDeviceSetup();
    setup.useDefaultInputChannels = false;
    if (active)
    {
        // The name is looked for in order: the current setup, the stored choice, then a default.
        // Only when all three are empty does opening fail before the manager is asked.
        if (setup.inputDeviceName.isEmpty())
            setup.inputDeviceName = storedString(inputDeviceNameKey);
        if (setup.inputDeviceName.isEmpty())
            setup.inputDeviceName = defaultInputDeviceNameFromCurrentSetup();
        if (setup.inputDeviceName.isEmpty())
            return noInputDeviceError;
        openAllInputs(setup);
    }
    else
        closeInput(setup);

    // Kept because the name in the setup is overwritten below; it prevents a second try with the
    // device that has just failed.
    const auto tried = setup.inputDeviceName;
    auto error = deviceManager.setAudioDeviceSetup(setup, true);
    // Only opening has a fallback, since another device would not help to close an input. If the
    // fallback fails as well, the first error is returned.
    if (error.isNotEmpty() && active)
    {
        const auto first = firstAvailableAudioDeviceName(true);
        if (first.isNotEmpty() && first != tried)
        {
            setup.inputDeviceName = first;
            openAllInputs(setup);
            if (deviceManager.setAudioDeviceSetup(setup, true).isEmpty())
                error = {};
        }
    }
    return error;
}

// Opens channels 0 to count - 1, with the same order of names and the same fallback as
// setInputChannelsActive.
juce::String GlobalAudioMidiDeviceSettingsController::setInputChannelsActiveRange(int count)
{
    if (count <= 0)
        return setInputChannelsActive(false);
    if (inputChannelsMatchActiveRange(count))
        return {};

    auto setup = deviceManager.getAudioDeviceSetup();
    setup.useDefaultInputChannels = false;
    // Zero leaves the rate and the buffer size to the device, so values chosen for another
    // combination of inputs and outputs do not stand in the way of opening this one.
    setup.sampleRate = 0.0;
    setup.bufferSize = 0;
    if (setup.inputDeviceName.isEmpty())
        setup.inputDeviceName = storedString(inputDeviceNameKey);
    if (setup.inputDeviceName.isEmpty())
        setup.inputDeviceName = defaultInputDeviceNameFromCurrentSetup();
    if (setup.inputDeviceName.isEmpty())
        return noInputDeviceError;
    setInputChannelRange(setup.inputChannels, count);

    const auto tried = setup.inputDeviceName;
    auto error = deviceManager.setAudioDeviceSetup(setup, true);
    if (error.isNotEmpty())
    {
        const auto first = firstAvailableAudioDeviceName(true);
        if (first.isNotEmpty() && first != tried)
        {
            setup.inputDeviceName = first;
            setInputChannelRange(setup.inputChannels, count);
            if (deviceManager.setAudioDeviceSetup(setup, true).isEmpty())
                error = {};
        }
    }
    if (error.isNotEmpty())
        return error;
    // The buffer size was left open above, so the size the device settled on is stored. Without a
    // device the key keeps its value.
    if (auto* device = deviceManager.getCurrentAudioDevice())
        storeInt(bufferSizeKey, device->getCurrentBufferSizeSamples());
    return {};
}

} // namespace nolk::audio
