// Buffer sizes (with those other device types offer for the same devices) and process block sizes.
#include "audio/devices/GlobalAudioMidiDeviceSettingsController.h"


#include <algorithm>
#include <array>
#include <cstdlib>
#include <memory>

namespace nolk::audio
{

namespace
{
// Filters what devices list and what they currently run at. Default sizes go through
// addDefaultBufferSizeIfValid and need not be in this table.
constexpr std::array<int, 10> allowedBufferSizes { 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048 };
// effectiveProcessBlockSize spells out the same four sizes, so a change here has to be made there
// too.
constexpr std::array<int, 4> processSizes { 512, 1024, 2048, 4096 };

bool contains(const std::vector<int>& sizes, int size)
{
    return std::find(sizes.begin(), sizes.end(), size) != sizes.end();
}

// Takes the nearest size, and the smaller one on a tie because the comparison is strict: 700 gives
// 512, and 768, equally far from 512 and 1024, gives 512 as well.
int snappedProcessBlockSize(int size)
{
    int best = processSizes.front();
    for (const int candidate : processSizes)
        if (std::abs(candidate - size) < std::abs(best - size))
            best = candidate;
    return best;
}
} // namespace

juce::String GlobalAudioMidiDeviceSettingsController::sizeLabel(int size)
{
    return size > 0 ? juce::String(size) + " SAMPLES" : juce::String("NOT AVAILABLE");
}

void GlobalAudioMidiDeviceSettingsController::addBufferSizeIfValid(std::vector<int>& sizes, int size)
{
    if (std::find(allowedBufferSizes.begin(), allowedBufferSizes.end(), size) != allowedBufferSizes.end()
        && !contains(sizes, size))
        sizes.push_back(size);
}

// Lets through sizes outside the table, so a device whose default is 480 still has that size on
// offer.
void GlobalAudioMidiDeviceSettingsController::addDefaultBufferSizeIfValid(std::vector<int>& sizes, int size)
{
    if (size > 0 && !contains(sizes, size))
        sizes.push_back(size);
}

// With compatible types included, this may scan device types and create devices. heldBufferSizes
// gives the same kind of list from what was found earlier, without doing either.
std::vector<AudioBufferSizeChoice> GlobalAudioMidiDeviceSettingsController::availableBufferSizes(
    bool withCompatibleDeviceTypes) const
{
    return bufferSizeChoices(withCompatibleDeviceTypes ? CompatibleSizes::asked : CompatibleSizes::none);
}

std::vector<AudioBufferSizeChoice> GlobalAudioMidiDeviceSettingsController::heldBufferSizes() const
{
    return bufferSizeChoices(CompatibleSizes::held);
}

std::vector<AudioBufferSizeChoice>
GlobalAudioMidiDeviceSettingsController::bufferSizeChoices(CompatibleSizes compatible) const
{
    std::vector<int> sizes;
    if (auto* device = deviceManager.getCurrentAudioDevice())
    {
        for (const int size : device->getAvailableBufferSizes())
            addBufferSizeIfValid(sizes, size);
        addDefaultBufferSizeIfValid(sizes, device->getDefaultBufferSize());
        addBufferSizeIfValid(sizes, device->getCurrentBufferSizeSamples());
    }
    // The size in the setup is considered even when no device is open, so the list need not be
    // empty then.
    const auto setup = deviceManager.getAudioDeviceSetup();
    addBufferSizeIfValid(sizes, setup.bufferSize);
    if (compatible == CompatibleSizes::asked)
        addBufferSizesForCompatibleDeviceTypes(sizes, setup);
    else if (compatible == CompatibleSizes::held)
        addHeldCompatibleBufferSizes(sizes, setup);
    // The order matters beyond display: snappedBufferSize settles ties in favour of the size it
    // meets first, which is the smaller one.
    std::sort(sizes.begin(), sizes.end());

    std::vector<AudioBufferSizeChoice> choices;
    for (const int size : sizes)
        choices.push_back({ size, sizeLabel(size) });
    return choices;
}

// The current type is part of the key because the compatible sizes are those of all the other
// types. The line breaks keep neighbouring names from running together into the same key.
juce::String GlobalAudioMidiDeviceSettingsController::compatibleBufferSizesCacheKey(
    const juce::AudioDeviceManager::AudioDeviceSetup& setup) const
{
    return deviceManager.getCurrentAudioDeviceType() + "\n" + setup.inputDeviceName + "\n" + setup.outputDeviceName;
}

void GlobalAudioMidiDeviceSettingsController::addBufferSizesForCompatibleDeviceTypes(
    std::vector<int>& sizes, const juce::AudioDeviceManager::AudioDeviceSetup& setup) const
{
    const auto key = compatibleBufferSizesCacheKey(setup);
    // The other types are asked again only when the type or a device name has changed, or after
    // clearCompatibleBufferSizeCache. Otherwise the list found before is reused, since asking
    // means creating devices.
    if (key != cachedCompatibleBufferSizesKey || askCompatibleBufferSizesAgain)
    {
        cachedCompatibleBufferSizes.clear();
        addCompatibleDeviceTypeBufferSizes(cachedCompatibleBufferSizes, setup);
        cachedCompatibleBufferSizesKey = key;
        askCompatibleBufferSizesAgain = false;
    }
    addHeldCompatibleBufferSizes(sizes, setup);
}

void GlobalAudioMidiDeviceSettingsController::addHeldCompatibleBufferSizes(
    std::vector<int>& sizes, const juce::AudioDeviceManager::AudioDeviceSetup& setup) const
{
    // Sizes found for another device or type must not show up for this one, so a different key
    // adds nothing.
    if (compatibleBufferSizesCacheKey(setup) != cachedCompatibleBufferSizesKey)
        return;
    // The held sizes were filtered when they were collected. Using the table again here would drop
    // a default such as 480.
    for (const int size : cachedCompatibleBufferSizes)
        addDefaultBufferSizeIfValid(sizes, size);
}

// Creates one device for each other type that has matching devices, asks it for its sizes and lets
// it go.
void GlobalAudioMidiDeviceSettingsController::addCompatibleDeviceTypeBufferSizes(
    std::vector<int>& sizes, const juce::AudioDeviceManager::AudioDeviceSetup& setup) const
{
    const auto currentType = deviceManager.getCurrentAudioDeviceType();
    for (auto* type : deviceManager.getAvailableDeviceTypes())
    {
        if (type == nullptr || type->getTypeName() == currentType)
            continue;
        const auto choice = compatibleDeviceTypeChoice(*type, setup);
        if (choice.type == nullptr)
            continue;
        std::unique_ptr<juce::AudioIODevice> device(
            choice.type->createDevice(choice.outputDeviceName, choice.inputDeviceName));
        if (device == nullptr)
            continue;
        for (const int size : device->getAvailableBufferSizes())
            addBufferSizeIfValid(sizes, size);
        addDefaultBufferSizeIfValid(sizes, device->getDefaultBufferSize());
    }
}

// A null type in the result means no match. Each name the setup holds must be found in the other
// type, so a matching output does not make up for a missing input. A setup without an input name
// can still match by its output alone.
GlobalAudioMidiDeviceSettingsController::CompatibleAudioDeviceTypeChoice
GlobalAudioMidiDeviceSettingsController::compatibleDeviceTypeChoice(
    juce::AudioIODeviceType& type, const juce::AudioDeviceManager::AudioDeviceSetup& setup) const
{
    type.scanForDevices();
    CompatibleAudioDeviceTypeChoice choice;
    if (setup.inputDeviceName.isNotEmpty())
    {
        choice.inputDeviceName = matchingAudioDeviceName(type.getDeviceNames(true), setup.inputDeviceName);
        if (choice.inputDeviceName.isEmpty())
            return {};
    }
    if (setup.outputDeviceName.isNotEmpty())
    {
        choice.outputDeviceName = matchingAudioDeviceName(type.getDeviceNames(false), setup.outputDeviceName);
        if (choice.outputDeviceName.isEmpty())
            return {};
    }
    if (choice.inputDeviceName.isEmpty() && choice.outputDeviceName.isEmpty())
        return {};
    choice.type = &type;
    return choice;
}

// Only marks the list as due. The sizes and their key stay, so heldBufferSizes can go on showing
// them until availableBufferSizes(true) asks again.
void GlobalAudioMidiDeviceSettingsController::clearCompatibleBufferSizeCache()
{
    askCompatibleBufferSizesAgain = true;
}

// Returns the size itself if it is offered, otherwise the nearest, and 0 if nothing is. With 64
// and 128 on offer, 96 is equally far from both and gives 64.
int GlobalAudioMidiDeviceSettingsController::snappedBufferSize(int size) const
{
    const auto choices = availableBufferSizes(true);
    if (choices.empty())
        return 0;
    int best = choices.front().size;
    for (const auto& choice : choices)
    {
        if (choice.size == size)
            return size;
        if (std::abs(choice.size - size) < std::abs(best - size))
            best = choice.size;
    }
    return best;
}

// The size really running comes first, then the one in the setup, and the stored one only if
// neither exists.
int GlobalAudioMidiDeviceSettingsController::currentBufferSize() const
{
    if (auto* device = deviceManager.getCurrentAudioDevice())
        return device->getCurrentBufferSizeSamples();
    const auto setup = deviceManager.getAudioDeviceSetup();
    if (setup.bufferSize >= 1)
        return setup.bufferSize;
    return storedInt(bufferSizeKey, 0);
}

std::vector<AudioProcessBlockSizeChoice> GlobalAudioMidiDeviceSettingsController::processBlockSizes()
{
    std::vector<AudioProcessBlockSizeChoice> choices { { 0, "AUTO" } };
    for (const int size : processSizes)
        choices.push_back({ size, sizeLabel(size) });
    return choices;
}

// A stored value that is not one of the offered sizes is snapped when read, so the result is 0 for
// AUTO or one of the sizes in the menu.
int GlobalAudioMidiDeviceSettingsController::currentProcessBlockSize() const
{
    const int size = storedInt(processBlockSizeKey, 0);
    return size <= 0 ? 0 : snappedProcessBlockSize(size);
}

// Only stores the choice, with zero and negative values kept as 0 for AUTO. The empty result means
// there is no error to report.
juce::String GlobalAudioMidiDeviceSettingsController::applyProcessBlockSize(int size)
{
    storeInt(processBlockSizeKey, size <= 0 ? 0 : snappedProcessBlockSize(size));
    return {};
}

// A chosen size is used as it is, even if the buffer is larger. AUTO takes the smallest process
// size that holds the buffer, so 480 gives 512 and 600 gives 1024; anything above 2048 gives 4096.
int GlobalAudioMidiDeviceSettingsController::effectiveProcessBlockSize(int processBlockSize, int bufferSize)
{
    if (processBlockSize > 0)
        return processBlockSize;
    if (bufferSize <= 512)
        return 512;
    if (bufferSize <= 1024)
        return 1024;
    if (bufferSize <= 2048)
        return 2048;
    return 4096;
}

} // namespace nolk::audio
