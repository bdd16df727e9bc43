/*
 * Answers what the audio and MIDI settings can choose and what is chosen, by joining the device
 * manager's state with the keys in the user settings. Two paths build a snapshot: snapshot() scans
 * the devices and fills every list, while heldSnapshot() works from lists already held. Both end
 * in fillDeviceState, so the device, latency and block size values are derived the same way in
 * each. Stored values are read through small helpers that fall back when there is no settings
 * file, and writes pass through storeString.
 */
#include "audio/devices/GlobalAudioMidiDeviceSettingsController.h"

#include "audio/devices/AudioDeviceSetupChanges.h"

namespace nolk::audio
{

// The settings and the device manager are held by reference and must outlive the controller, as
// must any ports passed in. systemMidiPorts is made only when none are passed, and it must stay
// declared before midiPorts in the class, because midiPorts is bound to the object it owns.
GlobalAudioMidiDeviceSettingsController::GlobalAudioMidiDeviceSettingsController(
    juce::ApplicationProperties& propertiesToUse, juce::AudioDeviceManager& deviceManagerToUse,
    MidiDevicePorts* midiPortsToUse)
    : properties(propertiesToUse),
      deviceManager(deviceManagerToUse),
      systemMidiPorts(midiPortsToUse == nullptr ? std::make_unique<SystemMidiDevicePorts>(deviceManagerToUse) : nullptr),
      midiPorts(midiPortsToUse != nullptr ? *midiPortsToUse : *systemMidiPorts)
{
}

// --- Stored keys ---------------------------------------------------------------------------

juce::PropertiesFile* GlobalAudioMidiDeviceSettingsController::userSettings() const
{
    // Can be null, so the callers here test it: reads then give their fallback and storeString
    // does nothing.
    return properties.getUserSettings();
}

int GlobalAudioMidiDeviceSettingsController::storedInt(const juce::String& key, int fallback) const
{
    auto* stored = userSettings();
    // The fallback covers a missing key only; a stored text that is not a number reads as 0.
    return stored != nullptr ? stored->getIntValue(key, fallback) : fallback;
}

juce::String GlobalAudioMidiDeviceSettingsController::storedString(const juce::String& key) const
{
    auto* stored = userSettings();
    return stored != nullptr ? stored->getValue(key) : juce::String();
}

bool GlobalAudioMidiDeviceSettingsController::hasStoredKey(const juce::String& key) const
{
    auto* stored = userSettings();
    return stored != nullptr && stored->containsKey(key);
}

void GlobalAudioMidiDeviceSettingsController::storeString(const juce::String& key, const juce::String& value)
{
    auto* stored = userSettings();
    if (stored == nullptr)
        return;
    // An unchanged value causes no file write. The containsKey test matters for an empty value:
    // getValue also gives an empty text for a missing key, so without it the key would not be
    // created.
    if (stored->containsKey(key) && stored->getValue(key) == value)
        return;
    stored->setValue(key, value);
    // Written at once, so the choice does not depend on a later save or an orderly exit.
    stored->saveIfNeeded();
}

void GlobalAudioMidiDeviceSettingsController::storeInt(const juce::String& key, int value)
{
    // Goes through the text form so that numbers get the same unchanged test as texts.
    storeString(key, juce::String(value));
}

bool GlobalAudioMidiDeviceSettingsController::deviceRuns() const
{
    // The tests below run left to right, so a closed device is not asked for its rate or channels.
    // A device open for input only does not count as running.
    auto* device = deviceManager.getCurrentAudioDevice();
    // A device without a rate (a sound server's client whose server died) calls back never.
    return device != nullptr && device->isOpen() && device->getCurrentSampleRate() > 0.0
           && !device->getActiveOutputChannels().isZero();
}

// --- Device names --------------------------------------------------------------------------

juce::StringArray GlobalAudioMidiDeviceSettingsController::availableAudioDeviceNames(bool input)
{
    // A type's name list is only as fresh as its last scan, so each type is scanned before the
    // shared held read collects the names.
    for (auto* type : deviceManager.getAvailableDeviceTypes())
        if (type != nullptr)
            type->scanForDevices();
    return heldAudioDeviceNames(input);
}

juce::StringArray GlobalAudioMidiDeviceSettingsController::heldAudioDeviceNames(bool input) const
{
    juce::StringArray names;
    for (auto* type : deviceManager.getAvailableDeviceTypes())
        if (type != nullptr)
            names.addArray(type->getDeviceNames(input));
    juce::StringArray result;
    // Trimming serves only the blank test. The name is kept exactly as the type gave it, because
    // devices are looked up by that text. The first of several equal names keeps its place, so the
    // order follows the device types.
    for (const auto& name : names)
        if (!name.trim().isEmpty() && !result.contains(name))
            result.add(name);
    return result;
}

juce::String GlobalAudioMidiDeviceSettingsController::firstAvailableAudioDeviceName(bool input)
{
    const auto names = availableAudioDeviceNames(input);
    return names.isEmpty() ? juce::String() : names[0];
}

juce::String GlobalAudioMidiDeviceSettingsController::defaultInputDeviceNameAmong(
    const juce::StringArray& inputDeviceNames) const
{
    const auto output = deviceManager.getAudioDeviceSetup().outputDeviceName;
    // Prefers the input side of the device already used for output: with output "USB Audio" and
    // inputs "Built-in" and "USB Audio", the answer is "USB Audio".
    if (output.isNotEmpty() && inputDeviceNames.contains(output))
        return output;
    // An empty list gives an empty name here, since StringArray answers an index out of range with
    // an empty string.
    return inputDeviceNames[0];
}

juce::String GlobalAudioMidiDeviceSettingsController::defaultInputDeviceNameFromCurrentSetup()
{
    return defaultInputDeviceNameAmong(availableAudioDeviceNames(true));
}

juce::String GlobalAudioMidiDeviceSettingsController::chosenInputDeviceName(
    const std::function<juce::StringArray()>& listInputDevices) const
{
    // The setup's name is empty after closeInput, so the stored key then still tells which input
    // the user chose.
    if (auto name = deviceManager.getAudioDeviceSetup().inputDeviceName; name.isNotEmpty())
        return name;
    if (auto stored = storedString(inputDeviceNameKey); stored.isNotEmpty())
        return stored;
    return defaultInputDeviceNameAmong(listInputDevices());
}

juce::String GlobalAudioMidiDeviceSettingsController::selectedAudioDeviceName(bool input)
{
    // Scans the devices only if neither the setup nor the settings name an input.
    if (input)
        return chosenInputDeviceName([this] { return availableAudioDeviceNames(true); });
    const auto name = deviceManager.getAudioDeviceSetup().outputDeviceName;
    // Unlike the input, the output has no default from the device list, so the result can be
    // empty.
    return name.isNotEmpty() ? name : storedString(outputDeviceNameKey);
}

juce::String GlobalAudioMidiDeviceSettingsController::heldSelectedInputDeviceName() const
{
    // Differs from selectedAudioDeviceName(true) only in the list it falls back to, which is taken
    // without a new scan.
    return chosenInputDeviceName([this] { return heldAudioDeviceNames(true); });
}

bool GlobalAudioMidiDeviceSettingsController::audioDeviceNameMatches(const juce::String& a, const juce::String& b)
{
    if (a == b)
        return true;
    const auto upperA = a.toUpperCase();
    const auto upperB = b.toUpperCase();
    // Either name may be the longer one: "USB Audio" matches "usb audio, analog" both ways round.
    // An empty name is contained in every other, so callers must rule it out first, as
    // matchingAudioDeviceName does for the wanted name.
    return upperA.contains(upperB) || upperB.contains(upperA);
}

juce::String GlobalAudioMidiDeviceSettingsController::matchingAudioDeviceName(const juce::StringArray& names,
                                                                              const juce::String& wanted)
{
    if (wanted.isEmpty())
        return {};
    if (names.contains(wanted))
        return wanted;
    for (const auto& name : names)
        if (audioDeviceNameMatches(name, wanted))
            return name;
    return {};
}

// --- MIDI ports ----------------------------------------------------------------------------

std::vector<MidiInputDeviceChoice> GlobalAudioMidiDeviceSettingsController::availableMidiInputs() const
{
    std::vector<MidiInputDeviceChoice> choices;
    for (const auto& port : midiPorts.availableInputs())
        choices.push_back({ port.identifier, port.name });
    return choices;
}

std::vector<MidiOutputDeviceChoice> GlobalAudioMidiDeviceSettingsController::availableMidiOutputs() const
{
    std::vector<MidiOutputDeviceChoice> choices;
    for (const auto& port : midiPorts.availableOutputs())
        choices.push_back({ port.identifier, port.name });
    return choices;
}

juce::String GlobalAudioMidiDeviceSettingsController::midiInputNameForIdentifier(const juce::String& identifier) const
{
    // No identifier means no choice, so the ports are not listed for it.
    if (identifier.isEmpty())
        return {};
    for (const auto& port : midiPorts.availableInputs())
        if (port.identifier == identifier)
            return port.name;
    // An identifier whose port is not listed has no name; the snapshot then still carries the
    // stored identifier beside an empty name.
    return {};
}

juce::String GlobalAudioMidiDeviceSettingsController::currentMidiInputIdentifier() const
{
    return storedString(midiInputIdentifierKey);
}

// --- Snapshot ------------------------------------------------------------------------------

AudioMidiDeviceSettingsSnapshot GlobalAudioMidiDeviceSettingsController::snapshot()
{
    AudioMidiDeviceSettingsSnapshot result;
    // These two calls scan the device types, so the lists are fresh for the rest of the snapshot.
    result.inputDeviceNames = availableAudioDeviceNames(true);
    result.outputDeviceNames = availableAudioDeviceNames(false);
    // Read once and used twice, so the choices and the channel total given to fillDeviceState
    // agree.
    const auto inputNames = channelNames(true);
    result.inputChannelChoices = inputChannelChoicesFor(inputNames);
    result.outputChannelPairs = availableChannelPairs(false);
    // The false leaves out the sizes that other device types offer.
    result.bufferSizeChoices = availableBufferSizes(false);
    result.processBlockSizeChoices = processBlockSizes();
    result.midiInputs = availableMidiInputs();
    result.midiOutputs = availableMidiOutputs();
    result.midiInputIdentifier = currentMidiInputIdentifier();
    result.midiInputName = midiInputNameForIdentifier(result.midiInputIdentifier);

    // Must come after inputChannelChoices is filled, because fillDeviceState looks the stored
    // channel count up among those choices.
    fillDeviceState(result, selectedAudioDeviceName(true), inputNames.size());
    return result;
}

AudioMidiDeviceSettingsSnapshot GlobalAudioMidiDeviceSettingsController::heldSnapshot() const
{
    AudioMidiDeviceSettingsSnapshot result;
    const auto inputDevice = heldSelectedInputDeviceName();
    const auto inputNames = heldInputChannelNames(inputDevice);
    // No value means the names are not known, which differs from a known, empty list: the first
    // passes nullopt on, the second a total of 0.
    if (inputNames.has_value())
        result.inputChannelChoices = inputChannelChoicesFor(*inputNames);
    fillDeviceState(result, inputDevice,
                    inputNames.has_value() ? std::optional<int>(inputNames->size()) : std::nullopt);
    return result;
}

void GlobalAudioMidiDeviceSettingsController::holdDeviceLists()
{
    // Each finds what it finds for the reads to hold.
    static_cast<void>(channelNames(true));
    // Passes true, unlike snapshot(), because the other device types' sizes are what the held
    // reads need.
    static_cast<void>(availableBufferSizes(true));
}

void GlobalAudioMidiDeviceSettingsController::fillDeviceState(AudioMidiDeviceSettingsSnapshot& result,
                                                              const juce::String& selectedInputDeviceName,
                                                              std::optional<int> inputChannelTotal) const
{
    const auto setup = deviceManager.getAudioDeviceSetup();
    result.inputDeviceName = selectedInputDeviceName;
    result.outputDeviceName = setup.outputDeviceName;

    // The stored start wins over the setup. Without the key, a setup with only channels 2 and 3
    // enabled gives 2.
    const int wantedStart = storedInt(inputChannelStartKey, firstEnabledChannelPair(setup.inputChannels));
    const int wantedCount = storedInputChannelCount(result.inputChannelChoices, wantedStart);
    // Made valid only against inputs that are known: against none, any choice would read 0/2.
    const auto [start, count] = inputChannelTotal.has_value()
                                    ? normalisedInputChannelChoice(wantedStart, wantedCount, *inputChannelTotal)
                                    : std::pair { wantedStart, wantedCount };
    result.inputChannelStart = start;
    result.inputChannelCount = count;
    // Answered as stored, without the check against a channel total that the input choice gets.
    result.outputChannelStart = storedInt(outputChannelStartKey, firstEnabledChannelPair(setup.outputChannels));

    // A current device may be present but closed, so its presence alone does not set
    // audioDeviceOpen.
    if (auto* device = deviceManager.getCurrentAudioDevice())
    {
        result.deviceName = device->getName();
        result.sampleRate = device->getCurrentSampleRate();
        result.bufferSize = device->getCurrentBufferSizeSamples();
        // A device the sound server dropped is closed under the manager; asking its ports for
        // latency then aborts inside the server's client library.
        if (device->isOpen())
        {
            result.inputLatencySamples = device->getInputLatencyInSamples();
            result.outputLatencySamples = device->getOutputLatencyInSamples();
        }
        // Guards the division: a device without a rate keeps 0 ms. At 48000 Hz, 480 samples give
        // 480 * 1000 / 48000 = 10 ms.
        if (result.sampleRate > 0.0)
        {
            result.inputLatencyMs = result.inputLatencySamples * 1000.0 / result.sampleRate;
            result.outputLatencyMs = result.outputLatencySamples * 1000.0 / result.sampleRate;
        }
        result.audioDeviceOpen = device->isOpen();
    }

    result.processBlockSize = currentProcessBlockSize();
    // Needs the buffer size read above, since AUTO is resolved from it; without a device that size
    // is 0.
    result.effectiveProcessBlockSize = effectiveProcessBlockSize(result.processBlockSize, result.bufferSize);
    // One full process block counts as the latency: 512 samples at 48000 Hz are about 10.67 ms.
    result.processLatencySamples = result.effectiveProcessBlockSize;
    if (result.sampleRate > 0.0)
    {
        result.processLatencyMs = result.effectiveProcessBlockSize * 1000.0 / result.sampleRate;
        result.pluginCompensationMs = result.pluginCompensationSamples * 1000.0 / result.sampleRate;
    }
}

// --- Recording input sources ---------------------------------------------------------------

std::vector<RecordingInputSourceChoice> GlobalAudioMidiDeviceSettingsController::recordingInputSources()
{
    std::vector<RecordingInputSourceChoice> sources;
    for (const auto& choice : availableInputChannelChoices())
    {
        RecordingInputSourceChoice source;
        const bool mono = choice.channelCount < 2;
        // Ids count channels from 0 and labels from 1. A pair from channel 2 gets the id
        // "device:2" and the short label "3/4"; the mono channel 2 gets "device-mono:2" and "3M".
        source.id = juce::String(mono ? "device-mono:" : "device:") + juce::String(juce::jmax(choice.firstChannel, 0));
        source.kind = "device";
        source.firstChannel = choice.firstChannel;
        source.channelCount = choice.channelCount;
        source.shortLabel = mono ? juce::String(choice.firstChannel + 1) + "M"
                                 : juce::String(choice.firstChannel + 1) + "/" + juce::String(choice.firstChannel + 2);
        source.label = "DEVICE " + source.shortLabel;
        // Carries over the choice's name part with its separator: "3/4 - Line" becomes "DEVICE 3/4
        // - Line". A label without " - " leaves just the number.
        if (const int separator = choice.label.indexOf(" - "); separator >= 0)
            source.label += choice.label.substring(separator);
        source.available = true;
        sources.push_back(source);
    }
    // Added last whatever the device offers, so the list is never empty. It has no device channel,
    // hence -1, and is listed as not available.
    sources.push_back({ "system:audio", "system_audio", -1, 2, "SYSTEM AUDIO", "SYSTEM", false });
    return sources;
}

juce::String GlobalAudioMidiDeviceSettingsController::defaultRecordingInputSourceId() const
{
    // The same id that the fallbacks 0 and 2 below lead to.
    if (userSettings() == nullptr)
        return "device:0";
    // Reads the settings alone, so the id may name a channel the current device does not have. It
    // must keep the form recordingInputSources builds: start 2 with count 1 gives "device-mono:2",
    // and a negative start becomes 0.
    const int start = juce::jmax(storedInt(inputChannelStartKey, 0), 0);
    const int count = storedInt(inputChannelCountKey, 2);
    return juce::String(count < 2 ? "device-mono:" : "device:") + juce::String(start);
}

} // namespace nolk::audio
