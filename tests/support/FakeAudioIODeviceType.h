#pragma once

#include "tests/support/FakeAudioIODevice.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <map>
#include <memory>

namespace nolk::test
{

// A device type that lists the output devices it is given and creates fake devices for them,
// so a real juce::AudioDeviceManager can open, recover and close devices without a sound card.
// Add it before the manager makes its own types, and they are never made:
//     deviceManager.addAudioDeviceType(std::make_unique<FakeAudioIODeviceType>(...));
class FakeAudioIODeviceType final : public juce::AudioIODeviceType
{
public:
    // Output device names with what each device reports; none: a type without devices.
    explicit FakeAudioIODeviceType(std::map<juce::String, FakeAudioDeviceSetup> outputDevices = {},
                                   const juce::String& typeName = "Fake");

    void scanForDevices() override {}
    juce::StringArray getDeviceNames(bool wantInputNames) const override;
    int getDefaultDeviceIndex(bool forInput) const override;
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& outputDeviceName,
                                      const juce::String& inputDeviceName) override;

private:
    std::map<juce::String, FakeAudioDeviceSetup> devices;
};

} // namespace nolk::test
