#include "tests/support/FakeAudioIODeviceType.h"

namespace nolk::test
{

FakeAudioIODeviceType::FakeAudioIODeviceType(std::map<juce::String, FakeAudioDeviceSetup> outputDevices,
                                             const juce::String& typeName)
    : juce::AudioIODeviceType(typeName), devices(std::move(outputDevices))
{
}

juce::StringArray FakeAudioIODeviceType::getDeviceNames(bool wantInputNames) const
{
    juce::StringArray names;
    if (!wantInputNames)
        for (const auto& [name, setup] : devices)
            names.add(name);
    return names;
}

int FakeAudioIODeviceType::getDefaultDeviceIndex(bool forInput) const
{
    return forInput || devices.empty() ? -1 : 0;
}

int FakeAudioIODeviceType::getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const
{
    if (device == nullptr || asInput)
        return -1;
    return getDeviceNames(false).indexOf(device->getName());
}

juce::AudioIODevice* FakeAudioIODeviceType::createDevice(const juce::String& outputDeviceName, const juce::String&)
{
    const auto found = devices.find(outputDeviceName);
    if (found == devices.end())
        return nullptr;
    return new FakeAudioIODevice(found->second, outputDeviceName, getTypeName());
}

} // namespace nolk::test
