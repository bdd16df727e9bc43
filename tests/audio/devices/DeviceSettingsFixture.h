#pragma once

// A real device manager over scripted fake device types, a settings file in a folder of the
// test's own and scripted MIDI ports: what the device settings and the coordinator run on.
#include "audio/devices/SafeAudioDeviceCoordinator.h"

#include "tests/support/FakeAudioIODeviceType.h"
#include "tests/support/FakeMidiDevicePorts.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace nolk::audio::test
{

using nolk::test::FakeAudioIODeviceType;
using nolk::test::FakeScriptedDevice;
using nolk::test::numberedChannelNames;

inline FakeScriptedDevice scriptedDevice(const juce::String& name, juce::StringArray inputs, juce::StringArray outputs,
                                         juce::Array<int> bufferSizes = { 512 }, int defaultBufferSize = 512)
{
    FakeScriptedDevice device;
    device.name = name;
    device.inputChannelNames = std::move(inputs);
    device.outputChannelNames = std::move(outputs);
    device.bufferSizes = std::move(bufferSizes);
    device.defaultBufferSize = defaultBufferSize;
    return device;
}

inline FakeScriptedDevice stereoOutput(const juce::String& name, juce::Array<int> bufferSizes = { 512 },
                                       int defaultBufferSize = 512)
{
    return scriptedDevice(name, {}, numberedChannelNames("Out", 2), std::move(bufferSizes), defaultBufferSize);
}

class DeviceSettingsFixture : public ::testing::Test
{
protected:
    DeviceSettingsFixture()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Device Settings Test";
        options.filenameSuffix = "settings";
        options.folderName = folder.file("settings").getFullPathName();
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        properties.setStorageParameters(options);
    }

    ~DeviceSettingsFixture() override { deviceManager.closeAudioDevice(); }

    // Adds a device type; the manager owns it, the test scripts it through the reference.
    FakeAudioIODeviceType& addType(const juce::String& typeName, std::vector<FakeScriptedDevice> devices)
    {
        auto type = std::make_unique<FakeAudioIODeviceType>(typeName, std::move(devices));
        auto& script = *type;
        deviceManager.addAudioDeviceType(std::move(type));
        return script;
    }

    // Opens this output device of the current type with its first pair and no input.
    void openOutput(const juce::String& name, int bufferSize = 0)
    {
        juce::AudioDeviceManager::AudioDeviceSetup setup;
        setup.outputDeviceName = name;
        setup.bufferSize = bufferSize;
        setup.useDefaultOutputChannels = false;
        setup.outputChannels.setRange(0, 2, true);
        setup.useDefaultInputChannels = false;
        ASSERT_EQ(deviceManager.setAudioDeviceSetup(setup, true), "");
    }

    juce::PropertiesFile& stored() { return *properties.getUserSettings(); }

    bool deviceRuns()
    {
        auto* device = deviceManager.getCurrentAudioDevice();
        return device != nullptr && device->isOpen() && !device->getActiveOutputChannels().isZero();
    }

    juce::ScopedJuceInitialiser_GUI juce;
    nolk::test::TemporaryFolder folder;
    juce::ApplicationProperties properties;
    juce::AudioDeviceManager deviceManager;
    nolk::test::FakeMidiDevicePorts midiPorts;
    GlobalAudioMidiDeviceSettingsController controller { properties, deviceManager, &midiPorts };
};

} // namespace nolk::audio::test
