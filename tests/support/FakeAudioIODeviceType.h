#pragma once

#include "tests/support/FakeAudioIODevice.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace nolk::test
{

// A device of a scripted fake device type: its channels, buffer sizes and rates. A device with
// input channel names is listed as an input device, one with output channel names as an output.
struct FakeScriptedDevice
{
    juce::String name;
    juce::StringArray inputChannelNames;
    juce::StringArray outputChannelNames;
    juce::Array<int> bufferSizes { 512 };
    int defaultBufferSize = 512;
    juce::Array<double> sampleRates { 48000.0 };
    int inputLatencySamples = 0;
    int outputLatencySamples = 0;
};

// What a device was asked to open with.
struct FakeOpenRequest
{
    juce::String outputDeviceName;
    juce::String inputDeviceName;
    juce::BigInteger inputChannels;
    juce::BigInteger outputChannels;
    double sampleRate = 0.0;
    int bufferSize = 0;
};

// Channel names "prefix 1" .. "prefix count".
juce::StringArray numberedChannelNames(const juce::String& prefix, int count);

// A device type that lists the devices it is given and creates fake devices for them, so a real
// juce::AudioDeviceManager can open, change, recover and close devices without a sound card.
// Add it before the manager makes its own types, and they are never made:
//     auto type = std::make_unique<FakeAudioIODeviceType>(...);
//     auto& script = *type;
//     deviceManager.addAudioDeviceType(std::move(type));
// The manager owns it; the test keeps scripting it through the reference: devices come and go,
// opens fail on demand, an open device stops. Two types with different names stand for two
// driver models of one interface.
class FakeAudioIODeviceType final : public juce::AudioIODeviceType
{
public:
    // Output devices that only answer with their setup (channels "Output N", the setup's one
    // buffer size); none: a type without devices.
    explicit FakeAudioIODeviceType(std::map<juce::String, FakeAudioDeviceSetup> outputDevices = {},
                                   const juce::String& typeName = "Fake");
    // Scripted devices, listed in this order.
    FakeAudioIODeviceType(const juce::String& typeName, std::vector<FakeScriptedDevice> scriptedDevices);

    void scanForDevices() override { ++scans; }
    juce::StringArray getDeviceNames(bool wantInputNames) const override;
    int getDefaultDeviceIndex(bool forInput) const override;
    int getIndexOfDevice(juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice(const juce::String& outputDeviceName,
                                      const juce::String& inputDeviceName) override;

    // --- Script ------------------------------------------------------------------------------
    void addDevice(const FakeScriptedDevice& device);
    // Unlisted from now on; a device of it that is open stops running.
    void removeDevice(const juce::String& name);
    // An open device of this name reports itself closed, as a device that died does.
    void stopDevice(const juce::String& name);
    // Asked before every open: a non-empty text fails it with that error.
    std::function<juce::String(const FakeOpenRequest&)> openFailure;

    const FakeScriptedDevice* findDevice(const juce::String& name) const;
    bool isStopped(const juce::String& name) const;
    // Devices this type created so far (temporary ones included), opens it answered and scans
    // it was asked for.
    int devicesCreated() const noexcept { return created; }
    int opensRequested() const noexcept { return opens; }
    int scansRequested() const noexcept { return scans; }
    const FakeOpenRequest& lastOpenRequest() const noexcept { return lastRequest; }

private:
    friend class FakeScriptedAudioIODevice;

    std::map<juce::String, FakeAudioDeviceSetup> devices;
    std::vector<FakeScriptedDevice> scripted;
    std::vector<juce::String> stopped;
    int created = 0;
    int opens = 0;
    int scans = 0;
    FakeOpenRequest lastRequest;
};

} // namespace nolk::test
