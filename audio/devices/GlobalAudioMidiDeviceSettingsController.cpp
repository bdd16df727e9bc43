#include "audio/devices/GlobalAudioMidiDeviceSettingsController.h"

#include <array>
#include <cstdlib>

namespace nolk::audio
{

namespace
{
constexpr int maximumInputChannels = 64;
constexpr std::array<int, 4> processBlockSizes { 512, 1024, 2048, 4096 };

int snappedProcessBlockSize(int size)
{
    int best = processBlockSizes.front();
    for (const int candidate : processBlockSizes)
        if (std::abs(candidate - size) < std::abs(best - size))
            best = candidate;
    return best;
}
} // namespace

GlobalAudioMidiDeviceSettingsController::GlobalAudioMidiDeviceSettingsController(
    juce::ApplicationProperties& settingsToUse, juce::AudioDeviceManager& deviceManagerToUse)
    : settings(settingsToUse), deviceManager(deviceManagerToUse)
{
}

juce::PropertiesFile* GlobalAudioMidiDeviceSettingsController::userSettings() const
{
    return settings.getUserSettings();
}

bool GlobalAudioMidiDeviceSettingsController::deviceRuns() const
{
    auto* device = deviceManager.getCurrentAudioDevice();
    return device != nullptr && device->isOpen() && !device->getActiveOutputChannels().isZero();
}

int GlobalAudioMidiDeviceSettingsController::currentBufferSize() const
{
    if (auto* device = deviceManager.getCurrentAudioDevice())
        return device->getCurrentBufferSizeSamples();
    const auto setup = deviceManager.getAudioDeviceSetup();
    if (setup.bufferSize >= 1)
        return setup.bufferSize;
    auto* stored = userSettings();
    return stored != nullptr ? stored->getIntValue(bufferSizeKey, 0) : 0;
}

int GlobalAudioMidiDeviceSettingsController::currentProcessBlockSize() const
{
    auto* stored = userSettings();
    const int size = stored != nullptr ? stored->getIntValue(processBlockSizeKey, 0) : 0;
    return size <= 0 ? 0 : snappedProcessBlockSize(size);
}

juce::String GlobalAudioMidiDeviceSettingsController::applyOutputDeviceRecoverySetup(const juce::String& name,
                                                                                     bool closeInput)
{
    auto setup = deviceManager.getAudioDeviceSetup();
    setup.outputDeviceName = name;
    setup.sampleRate = 0.0;
    setup.bufferSize = 0;
    setup.useDefaultOutputChannels = false;
    setup.outputChannels.clear();
    setup.outputChannels.setRange(0, 2, true);
    if (closeInput)
    {
        setup.inputDeviceName = {};
        setup.useDefaultInputChannels = false;
        setup.inputChannels.clear();
    }
    const auto error = deviceManager.setAudioDeviceSetup(setup, false);
    if (error.isNotEmpty())
        return error;
    if (auto* stored = userSettings())
    {
        stored->setValue(outputDeviceNameKey, name);
        stored->setValue(outputChannelStartKey, 0);
    }
    return {};
}

juce::String GlobalAudioMidiDeviceSettingsController::applyFirstAvailableOutputDevice(bool openInput)
{
    juce::String lastError;
    bool anyTried = false;
    for (auto* type : deviceManager.getAvailableDeviceTypes())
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
            if (applyOutputDeviceRecoverySetup(name, !openInput).isEmpty())
                return {};
            lastError = applyOutputDeviceRecoverySetup(name, true);
            if (lastError.isEmpty())
            {
                if (auto* stored = userSettings())
                    stored->setValue(inputDeviceNameKey, juce::String());
                return {};
            }
        }
    }
    return anyTried ? lastError : juce::String(noOutputDeviceError);
}

bool GlobalAudioMidiDeviceSettingsController::inputChannelsMatchActive(bool active) const
{
    const auto setup = deviceManager.getAudioDeviceSetup();
    const bool inputClosed = setup.inputDeviceName.isEmpty() && setup.inputChannels.isZero()
                             && !setup.useDefaultInputChannels;
    return active ? !inputClosed : inputClosed;
}

bool GlobalAudioMidiDeviceSettingsController::inputChannelsMatchActiveRange(int count) const
{
    auto* device = deviceManager.getCurrentAudioDevice();
    if (device == nullptr || count <= 0)
        return false;
    juce::BigInteger wanted;
    wanted.setRange(0, juce::jmin(count, maximumInputChannels), true);
    return device->getActiveInputChannels() == wanted;
}

juce::String GlobalAudioMidiDeviceSettingsController::setInputChannelsActive(bool active)
{
    if (inputChannelsMatchActive(active))
        return {};
    auto setup = deviceManager.getAudioDeviceSetup();
    setup.inputChannels.clear();
    setup.useDefaultInputChannels = active;
    if (!active)
        setup.inputDeviceName = {};
    return deviceManager.setAudioDeviceSetup(setup, false);
}

juce::String GlobalAudioMidiDeviceSettingsController::setInputChannelsActiveRange(int count)
{
    if (count <= 0)
        return setInputChannelsActive(false);
    if (inputChannelsMatchActiveRange(count))
        return {};

    auto setup = deviceManager.getAudioDeviceSetup();
    setup.useDefaultInputChannels = false;
    setup.sampleRate = 0.0;
    setup.bufferSize = 0;
    if (setup.inputDeviceName.isEmpty())
        if (auto* stored = userSettings())
            setup.inputDeviceName = stored->getValue(inputDeviceNameKey);
    if (setup.inputDeviceName.isEmpty())
        if (auto* type = deviceManager.getCurrentDeviceTypeObject())
            setup.inputDeviceName = type->getDeviceNames(true)[0];
    if (setup.inputDeviceName.isEmpty())
        return noInputDeviceError;
    setup.inputChannels.clear();
    setup.inputChannels.setRange(0, juce::jmin(count, maximumInputChannels), true);
    return deviceManager.setAudioDeviceSetup(setup, false);
}

} // namespace nolk::audio
