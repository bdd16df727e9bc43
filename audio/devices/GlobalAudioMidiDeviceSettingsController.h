#pragma once

#include "audio/devices/AudioDeviceSettingsChoices.h"
#include "audio/devices/AudioMidiDeviceSettingsSnapshot.h"
#include "audio/devices/MidiDevicePorts.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace nolk::audio
{

// The settings-facing view of the application's one device manager and of the audio and MIDI
// keys in the user settings: what can be chosen, what is stored, and the operations that change
// the device and store the user's choices. Every query reads the device manager and the settings
// afresh; only the buffer sizes other device types offer for the setup and the input channel
// names of the chosen input device while it is closed are kept, for the held reads. Message
// thread only.
class GlobalAudioMidiDeviceSettingsController
{
public:
    static constexpr const char* inputDeviceNameKey = "audio.inputDeviceName";
    static constexpr const char* outputDeviceNameKey = "audio.outputDeviceName";
    static constexpr const char* inputChannelStartKey = "audio.inputChannelStart";
    static constexpr const char* inputChannelCountKey = "audio.inputChannelCount";
    static constexpr const char* outputChannelStartKey = "audio.outputChannelStart";
    static constexpr const char* bufferSizeKey = "audio.bufferSize";
    static constexpr const char* processBlockSizeKey = "audio.processBlockSize";
    static constexpr const char* midiInputIdentifierKey = "midi.inputIdentifier";

    static constexpr const char* noInputDeviceError = "NO INPUT DEVICE";
    static constexpr const char* noOutputDeviceError = "NO OUTPUT DEVICE";
    static constexpr const char* noInputChannelsError = "NO INPUT CHANNELS";
    static constexpr const char* noOutputChannelsError = "NO OUTPUT CHANNELS";
    static constexpr const char* blockSizeUnavailableError = "BLOCK SIZE UNAVAILABLE";
    static constexpr const char* midiInputUnavailableError = "MIDI INPUT UNAVAILABLE";

    // A device type that reaches the devices of a setup, with the names it lists them under.
    struct CompatibleAudioDeviceTypeChoice
    {
        juce::AudioIODeviceType* type = nullptr;
        juce::String inputDeviceName;
        juce::String outputDeviceName;
    };

    // Without ports of its own the controller uses the system's MIDI ports.
    GlobalAudioMidiDeviceSettingsController(juce::ApplicationProperties& properties,
                                            juce::AudioDeviceManager& deviceManager,
                                            MidiDevicePorts* midiPorts = nullptr);

    GlobalAudioMidiDeviceSettingsController(const GlobalAudioMidiDeviceSettingsController&) = delete;
    GlobalAudioMidiDeviceSettingsController& operator=(const GlobalAudioMidiDeviceSettingsController&) = delete;

    AudioMidiDeviceSettingsSnapshot snapshot();
    // The snapshot's current device, the devices of the setup, the input channel choices with the
    // stored choice among them and the process block size, from what is already held: the
    // manager's device and setup, the stored keys, each device type's list from its last scan and
    // the input channel names last looked up for the chosen input device. It scans nothing, makes
    // no device and never waits for a device stop, so a read may take it every time; the device,
    // output pair, buffer size and MIDI lists stay empty. While the chosen device's inputs are
    // not known (nothing looked them up yet), the stored input choice is answered as stored.
    AudioMidiDeviceSettingsSnapshot heldSnapshot() const;
    // Looks up what the held reads take and the devices do not show by themselves: the chosen
    // input device's channel names while its input is closed, and the buffer sizes other device
    // types offer for the setup. It asks the devices (and may wait for a device stop): call it
    // after the device or the setup changed, never inside a read.
    void holdDeviceLists();

    // --- Devices ---------------------------------------------------------------------------
    juce::StringArray availableAudioDeviceNames(bool input);
    juce::String selectedAudioDeviceName(bool input);
    juce::String firstAvailableAudioDeviceName(bool input);
    juce::String defaultInputDeviceNameFromCurrentSetup();
    static juce::String matchingAudioDeviceName(const juce::StringArray& names, const juce::String& wanted);
    static bool audioDeviceNameMatches(const juce::String& a, const juce::String& b);

    // --- Channels --------------------------------------------------------------------------
    juce::StringArray channelNames(bool input);
    juce::StringArray channelNamesForDevice(bool input, const juce::String& deviceName);
    std::vector<AudioChannelPairChoice> availableInputChannelChoices();
    std::vector<AudioChannelPairChoice> availableChannelPairs(bool input);
    static AudioChannelPairChoice monoChoice(const juce::StringArray& names, int index);
    static AudioChannelPairChoice stereoChoice(const juce::StringArray& names, int index);
    static void sortInputChannelChoices(std::vector<AudioChannelPairChoice>& choices);
    static int inputChoiceNumberKey(const AudioChannelPairChoice& choice);
    static int numberAfterAdat(const juce::String& text, int fallback);
    static int firstNumberInText(const juce::String& text, int fallback);
    int storedInputChannelCount(const std::vector<AudioChannelPairChoice>& choices, int start) const;
    // A wanted input (start, count) made valid for a device with channelCount inputs.
    static std::pair<int, int> normalisedInputChannelChoice(int start, int count, int channelCount);

    // --- Buffer and process block sizes ----------------------------------------------------
    std::vector<AudioBufferSizeChoice> availableBufferSizes(bool withCompatibleDeviceTypes) const;
    // The same with the other device types' sizes as the last list that asked them found them for
    // this setup (none when none has yet): no device type is asked.
    std::vector<AudioBufferSizeChoice> heldBufferSizes() const;
    static void addBufferSizeIfValid(std::vector<int>& sizes, int size);
    static void addDefaultBufferSizeIfValid(std::vector<int>& sizes, int size);
    void addBufferSizesForCompatibleDeviceTypes(std::vector<int>& sizes,
                                                const juce::AudioDeviceManager::AudioDeviceSetup& setup) const;
    juce::String compatibleBufferSizesCacheKey(const juce::AudioDeviceManager::AudioDeviceSetup& setup) const;
    void addCompatibleDeviceTypeBufferSizes(std::vector<int>& sizes,
                                            const juce::AudioDeviceManager::AudioDeviceSetup& setup) const;
    CompatibleAudioDeviceTypeChoice compatibleDeviceTypeChoice(
        juce::AudioIODeviceType& type, const juce::AudioDeviceManager::AudioDeviceSetup& setup) const;
    // The next list that asks the other device types asks them again; until it does, the held
    // sizes stay those last found.
    void clearCompatibleBufferSizeCache();
    int currentBufferSize() const;
    static std::vector<AudioProcessBlockSizeChoice> processBlockSizes();
    int currentProcessBlockSize() const;
    juce::String applyProcessBlockSize(int size);
    // 512, 1024, 2048 or 4096 by the buffer size when the process block size is AUTO (0).
    static int effectiveProcessBlockSize(int processBlockSize, int bufferSize);
    static juce::String sizeLabel(int size);

    // --- MIDI ports ------------------------------------------------------------------------
    std::vector<MidiInputDeviceChoice> availableMidiInputs() const;
    std::vector<MidiOutputDeviceChoice> availableMidiOutputs() const;
    juce::String midiInputNameForIdentifier(const juce::String& identifier) const;
    juce::String currentMidiInputIdentifier() const;

    // --- Recording input sources -----------------------------------------------------------
    std::vector<RecordingInputSourceChoice> recordingInputSources();
    juce::String defaultRecordingInputSourceId() const;

    // --- Device changes (each returns an error text, empty on success) -----------------------
    juce::String applyAudioDeviceName(bool input, const juce::String& name, bool openInput);
    juce::String applyChannelStart(bool input, int start, bool openInput, int count);
    juce::String setInputChannelsActive(bool active);
    juce::String setInputChannelsActiveRange(int count);
    bool inputChannelsMatchActive(bool active) const;
    bool inputChannelsMatchActiveRange(int count) const;
    static void setInputChannelRange(juce::BigInteger& inputChannels, int count);
    juce::String applyBufferSize(int size);
    juce::String applyBufferSizeUsingCompatibleDeviceType(int size, const juce::String& typeToLeaveOut,
                                                          const juce::AudioDeviceManager::AudioDeviceSetup& setup);
    bool audioDeviceTypeSupportsBufferSize(const CompatibleAudioDeviceTypeChoice& choice, int size) const;
    void restoreAudioDeviceSetup(const juce::String& deviceTypeName,
                                 const juce::AudioDeviceManager::AudioDeviceSetup& setup);
    void storeCurrentBufferSize(int size);
    juce::String applyMidiInput(const juce::String& identifier, bool store);
    juce::String restoreStoredMidiInput();
    juce::String restoreStoredSettings(bool openInput);
    // Recovery: the first output device that opens. Its name is not stored, so a device the user
    // chose is taken again once it is back.
    juce::String applyFirstAvailableOutputDevice(bool openInput);
    juce::String applyOutputDeviceRecoverySetup(const juce::String& name, bool closeInput);
    void storeString(const juce::String& key, const juce::String& value);
    void storeInt(const juce::String& key, int value);

    // A current device that is open with at least one active output.
    bool deviceRuns() const;

private:
    enum class CompatibleSizes
    {
        none,
        asked,
        held
    };

    std::vector<AudioBufferSizeChoice> bufferSizeChoices(CompatibleSizes compatible) const;
    void addHeldCompatibleBufferSizes(std::vector<int>& sizes,
                                      const juce::AudioDeviceManager::AudioDeviceSetup& setup) const;
    // Each type's device names from its last scan, without duplicates or blanks.
    juce::StringArray heldAudioDeviceNames(bool input) const;
    // The input device the settings name: the setup's, else the stored one, else among the
    // input devices `listInputDevices` gives (asked only then) the output device's namesake,
    // else the first.
    juce::String chosenInputDeviceName(const std::function<juce::StringArray()>& listInputDevices) const;
    juce::String defaultInputDeviceNameAmong(const juce::StringArray& inputDeviceNames) const;
    juce::String heldSelectedInputDeviceName() const;
    // The current device's input names, else those held for the chosen input device; none
    // while they are not known.
    std::optional<juce::StringArray> heldInputChannelNames(const juce::String& chosenInputDevice) const;
    static std::vector<AudioChannelPairChoice> inputChannelChoicesFor(const juce::StringArray& names);
    // The setup's devices, the stored input choice among `inputChannelChoices` of a device with
    // `inputChannelTotal` inputs (as stored while that is not known), the current device and the
    // process block size.
    void fillDeviceState(AudioMidiDeviceSettingsSnapshot& result, const juce::String& selectedInputDeviceName,
                         std::optional<int> inputChannelTotal) const;

    juce::PropertiesFile* userSettings() const;
    int storedInt(const juce::String& key, int fallback) const;
    juce::String storedString(const juce::String& key) const;
    bool hasStoredKey(const juce::String& key) const;
    // Snaps to the list with compatible device types: 0 when the list is empty.
    int snappedBufferSize(int size) const;

    juce::ApplicationProperties& properties;
    juce::AudioDeviceManager& deviceManager;
    std::unique_ptr<MidiDevicePorts> systemMidiPorts;
    MidiDevicePorts& midiPorts;
    mutable juce::String cachedCompatibleBufferSizesKey;
    mutable std::vector<int> cachedCompatibleBufferSizes;
    mutable bool askCompatibleBufferSizesAgain = false;

    struct HeldInputChannelNames
    {
        juce::String deviceName;
        juce::StringArray names;
    };
    // The input channel names of the chosen input device as the last look-up with its input
    // closed found them.
    std::optional<HeldInputChannelNames> heldInputChannels;
};

} // namespace nolk::audio
