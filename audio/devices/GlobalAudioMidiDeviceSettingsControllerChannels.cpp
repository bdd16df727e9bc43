// Channel names, the channel menus and their order, and the stored input choice.
#include "audio/devices/GlobalAudioMidiDeviceSettingsController.h"

#include "audio/devices/JackDeviceType.h"

#include <algorithm>
#include <memory>
#include <tuple>

namespace nolk::audio
{

namespace
{
// Cuts the numbering that monoChoice and stereoChoice put in front: "3 (MONO) - Mic" gives "Mic".
// Only the first separator counts, so a name that contains " - " itself stays whole. A label
// without one is returned unchanged.
juce::String channelNamePart(const juce::String& label)
{
    const int separator = label.indexOf(" - ");
    return separator >= 0 ? label.substring(separator + 3) : label;
}

// In a stereo label the part holds both names, so one ADAT channel is enough to make the pair an
// ADAT choice.
bool isAdatChoice(const AudioChannelPairChoice& choice)
{
    return channelNamePart(choice.label).containsIgnoreCase("ADAT");
}
} // namespace

// The open device is asked first, and only if it gives no names is a device looked up by name.
// That second way scans device types and may create a device, so it costs far more than
// heldInputChannelNames.
juce::StringArray GlobalAudioMidiDeviceSettingsController::channelNames(bool input)
{
    if (auto* device = deviceManager.getCurrentAudioDevice())
    {
        auto names = input ? device->getInputChannelNames() : device->getOutputChannelNames();
        // A device opened for one direction only can report no names for the other; an empty list
        // therefore leads on to the lookup instead of being the answer.
        if (!names.isEmpty())
            return names;
    }
    if (input)
    {
        // The input is closed: the held reads show what this finds.
        auto name = selectedAudioDeviceName(true);
        auto names = channelNamesForDevice(true, name);
        // An empty result is held too, which lets a later read tell "asked and found none" from
        // "not asked". The name is moved only after the lookup has used it.
        heldInputChannels = HeldInputChannelNames { std::move(name), names };
        return names;
    }
    auto name = selectedAudioDeviceName(false);
    // Only outputs fall back to the first available device; an input without a selected name gives
    // an empty list.
    if (name.isEmpty())
        name = firstAvailableAudioDeviceName(false);
    return channelNamesForDevice(false, name);
}

// Reads without scanning or creating anything. The held names count only for the device they were
// found on, so after another input is chosen the result is nullopt, not the channels of the old
// one, until channelNames(true) has run again.
std::optional<juce::StringArray>
GlobalAudioMidiDeviceSettingsController::heldInputChannelNames(const juce::String& chosenInputDevice) const
{
    if (auto* device = deviceManager.getCurrentAudioDevice())
        if (auto names = device->getInputChannelNames(); !names.isEmpty())
            return names;
    if (heldInputChannels.has_value() && heldInputChannels->deviceName == chosenInputDevice)
        return heldInputChannels->names;
    return std::nullopt;
}

// Goes through the device types until one that lists the device also gives channel names. A type
// that knows the device but yields no names does not end the search.
juce::StringArray GlobalAudioMidiDeviceSettingsController::channelNamesForDevice(bool input,
                                                                                const juce::String& deviceName)
{
    if (deviceName.isEmpty())
        return {};
    for (auto* type : deviceManager.getAvailableDeviceTypes())
    {
        if (type == nullptr)
            continue;
        // JUCE requires a scan before a type is asked for its device names.
        type->scanForDevices();
        if (!type->getDeviceNames(input).contains(deviceName))
            continue;
        // A JACK type can name the channels itself, so no device is created for it, even when its
        // answer is empty.
        if (auto* jack = dynamic_cast<JackDeviceType*>(type))
        {
            if (auto names = jack->channelNames(deviceName, input); !names.isEmpty())
                return names;
            continue;
        }
        // The output name comes first in createDevice and the input name second; the unused side
        // stays empty. The device is only asked for its names and is destroyed when this round of
        // the loop ends.
        std::unique_ptr<juce::AudioIODevice> device(input ? type->createDevice({}, deviceName)
                                                          : type->createDevice(deviceName, {}));
        if (device == nullptr)
            continue;
        auto names = input ? device->getInputChannelNames() : device->getOutputChannelNames();
        if (!names.isEmpty())
            return names;
    }
    return {};
}

// Channel numbers are shown from 1: index 2 named "Mic" becomes "3 (MONO) - Mic". The " - " is
// what channelNamePart splits on, so the two must change together.
AudioChannelPairChoice GlobalAudioMidiDeviceSettingsController::monoChoice(const juce::StringArray& names, int index)
{
    AudioChannelPairChoice choice { index, 1, juce::String(index + 1) + " (MONO)" };
    if (names[index].isNotEmpty())
        choice.label += " - " + names[index];
    return choice;
}

// Index 2 with the names "L" and "R" becomes "3/4 - L / R". One name is enough for the name part
// to appear. Callers make sure that index + 1 exists.
AudioChannelPairChoice GlobalAudioMidiDeviceSettingsController::stereoChoice(const juce::StringArray& names, int index)
{
    AudioChannelPairChoice choice { index, 2, juce::String(index + 1) + "/" + juce::String(index + 2) };
    if (names[index].isNotEmpty() || names[index + 1].isNotEmpty())
        choice.label += " - " + names[index] + " / " + names[index + 1];
    return choice;
}

std::vector<AudioChannelPairChoice> GlobalAudioMidiDeviceSettingsController::availableInputChannelChoices()
{
    return inputChannelChoicesFor(channelNames(true));
}

// Offers every channel alone and then every full pair from an even start. Five channels give five
// mono choices and the pairs 1/2 and 3/4, while channel 5 has no partner.
std::vector<AudioChannelPairChoice>
GlobalAudioMidiDeviceSettingsController::inputChannelChoicesFor(const juce::StringArray& names)
{
    const int count = names.size();
    std::vector<AudioChannelPairChoice> choices;
    for (int channel = 0; channel < count; ++channel)
        choices.push_back(monoChoice(names, channel));
    for (int channel = 0; channel + 1 < count; channel += 2)
        choices.push_back(stereoChoice(names, channel));
    sortInputChannelChoices(choices);
    return choices;
}

// Unlike the input menu, this offers a mono choice only for the last channel of an odd number:
// five channels give 1/2, 3/4 and 5. Outputs stay in channel order and only inputs are sorted.
std::vector<AudioChannelPairChoice> GlobalAudioMidiDeviceSettingsController::availableChannelPairs(bool input)
{
    const auto names = channelNames(input);
    const int count = names.size();
    std::vector<AudioChannelPairChoice> choices;
    for (int channel = 0; channel + 1 < count; channel += 2)
        choices.push_back(stereoChoice(names, channel));
    if (count % 2 == 1)
        choices.push_back(monoChoice(names, count - 1));
    if (input)
        sortInputChannelChoices(choices);
    return choices;
}

// Reads the first run of digits, so "In 12 L3" gives 12. Text without a digit gives the fallback.
int GlobalAudioMidiDeviceSettingsController::firstNumberInText(const juce::String& text, int fallback)
{
    const int digit = text.indexOfAnyOf("0123456789");
    return digit < 0 ? fallback : text.substring(digit).getIntValue();
}

int GlobalAudioMidiDeviceSettingsController::numberAfterAdat(const juce::String& text, int fallback)
{
    const int position = text.toUpperCase().indexOf("ADAT");
    if (position < 0)
        return fallback;
    return firstNumberInText(text.substring(position + 4), fallback);
}

// For a pair the first number found counts: "Analog 3 / Analog 4" gives 3. An unnamed channel has
// no name part, so the number comes from its label, and "3 (MONO)" also gives 3.
int GlobalAudioMidiDeviceSettingsController::inputChoiceNumberKey(const AudioChannelPairChoice& choice)
{
    const auto part = channelNamePart(choice.label);
    return isAdatChoice(choice) ? numberAfterAdat(part, choice.firstChannel + 1)
                                : firstNumberInText(part, choice.firstChannel + 1);
}

void GlobalAudioMidiDeviceSettingsController::sortInputChannelChoices(std::vector<AudioChannelPairChoice>& choices)
{
    const auto key = [](const AudioChannelPairChoice& choice) {
        // The groups come out as 0 for mono, 1 for stereo, 2 for ADAT mono and 3 for ADAT stereo,
        // so ADAT choices follow all the others.
        const int group = (isAdatChoice(choice) ? 2 : 0) + (choice.channelCount >= 2 ? 1 : 0);
        // The number in the name comes before the channel index. If channel 0 is called "In 2" and
        // channel 1 "In 1", "In 1" is listed first.
        return std::make_tuple(group, inputChoiceNumberKey(choice), choice.firstChannel, choice.channelCount);
    };
    std::stable_sort(choices.begin(), choices.end(), [&key](const auto& a, const auto& b) {
        const auto keyA = key(a);
        const auto keyB = key(b);
        if (keyA != keyB)
            return keyA < keyB;
        return a.label.compare(b.label) < 0;
    });
}

// A stored 1 or 2 wins without a look at the choices. Otherwise the menu decides, with a pair
// preferred: for five channels, start 2 gives 2, while start 4 has only a mono choice and gives 1.
int GlobalAudioMidiDeviceSettingsController::storedInputChannelCount(
    const std::vector<AudioChannelPairChoice>& choices, int start) const
{
    const int stored = storedInt(inputChannelCountKey, 0);
    if (stored == 1 || stored == 2)
        return stored;
    if (choices.empty())
        return 2;
    const auto startsHere = [start](int minimumCount, int maximumCount) {
        return [=](const AudioChannelPairChoice& choice) {
            return choice.firstChannel == start && choice.channelCount >= minimumCount
                   && choice.channelCount <= maximumCount;
        };
    };
    // The large upper limit simply means "two or more".
    if (std::any_of(choices.begin(), choices.end(), startsHere(2, 1 << 30)))
        return 2;
    if (std::any_of(choices.begin(), choices.end(), startsHere(1, 1)))
        return 1;
    return 2;
}

// Returns a start and a count that fit the device. With five channels, 3 and 2 become 2 and 2, 4
// and 2 become 4 and 1, and a mono choice at 9 becomes 4 and 1.
std::pair<int, int> GlobalAudioMidiDeviceSettingsController::normalisedInputChannelChoice(int start, int count,
                                                                                         int channelCount)
{
    const int wantedCount = count >= 2 ? 2 : 1;
    const int n = channelCount;
    // This must come before the limits below, whose upper bound n - 1 would be negative without
    // channels.
    if (n <= 0)
        return { 0, 2 };
    // A mono choice may sit on any channel, so it is limited to the range but not moved to an even
    // start.
    if (wantedCount == 1)
        return { juce::jlimit(0, n - 1, start), 1 };
    if (n == 1)
        return { 0, 1 };
    const int g = juce::jlimit(0, n - 1, start);
    if (n % 2 == 1 && g == n - 1)
        return { n - 1, 1 };
    const int first = juce::jmax(0, (juce::jmin(g, n - 2) / 2) * 2);
    return { first, first + 1 < n ? 2 : 1 };
}

} // namespace nolk::audio
