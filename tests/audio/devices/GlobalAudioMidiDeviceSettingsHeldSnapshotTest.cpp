// The held reads of the device settings: what an agent's every state read takes. They show what
// the full snapshot last found, without asking a device type for a scan or making a device.
#include "tests/audio/devices/DeviceSettingsFixture.h"

namespace nolk::audio::test
{
namespace
{

using Controller = GlobalAudioMidiDeviceSettingsController;

// The fields a held read fills, in one line to compare.
juce::String heldFields(const AudioMidiDeviceSettingsSnapshot& s)
{
    juce::StringArray choices;
    for (const auto& choice : s.inputChannelChoices)
        choices.add(choice.label);
    return "in=" + s.inputDeviceName + " out=" + s.outputDeviceName + " device=" + s.deviceName
           + " open=" + juce::String(static_cast<int>(s.audioDeviceOpen)) + " rate=" + juce::String(s.sampleRate)
           + " buffer=" + juce::String(s.bufferSize) + " start=" + juce::String(s.inputChannelStart)
           + " count=" + juce::String(s.inputChannelCount) + " process=" + juce::String(s.processBlockSize) + "/"
           + juce::String(s.effectiveProcessBlockSize) + " choices=[" + choices.joinIntoString(", ") + "]";
}

std::vector<int> sizesOf(const std::vector<AudioBufferSizeChoice>& choices)
{
    std::vector<int> result;
    for (const auto& choice : choices)
        result.push_back(choice.size);
    return result;
}

// One device manager per case over two fake types, counting what is asked of them.
struct CountedDevices
{
    CountedDevices()
    {
        fake = add("Fake", { scriptedDevice("Duplex", numberedChannelNames("In", 4), numberedChannelNames("Out", 2),
                                            { 128, 256 }, 256),
                             scriptedDevice("Mic", numberedChannelNames("Mic", 2), {}) });
        add("Other", { stereoOutput("Duplex", { 64 }, 64) });
        deviceManager.setCurrentAudioDeviceType("Fake", false);
    }
    ~CountedDevices() { deviceManager.closeAudioDevice(); }

    FakeAudioIODeviceType* add(const juce::String& typeName, std::vector<FakeScriptedDevice> devices)
    {
        auto type = std::make_unique<FakeAudioIODeviceType>(typeName, std::move(devices));
        types.push_back(type.get());
        deviceManager.addAudioDeviceType(std::move(type));
        return types.back();
    }
    int scans() const
    {
        int total = 0;
        for (const auto* type : types)
            total += type->scansRequested();
        return total;
    }
    int devicesCreated() const
    {
        int total = 0;
        for (const auto* type : types)
            total += type->devicesCreated();
        return total;
    }

    juce::AudioDeviceManager deviceManager;
    std::vector<FakeAudioIODeviceType*> types;
    FakeAudioIODeviceType* fake = nullptr;
};

class DeviceSettingsHeldSnapshotTest : public DeviceSettingsFixture
{
};

TEST_F(DeviceSettingsHeldSnapshotTest, ShowsWhatTheSnapshotFoundAndNeverAsksTheDevices)
{
    struct Case
    {
        const char* what;
        const char* openedInputDevice; // none: output only
        const char* storedInputDevice;
        bool openAnyDevice;
    };
    const std::vector<Case> cases {
        { "a duplex device opened for output only", nullptr, nullptr, true },
        { "a duplex device opened with its inputs", "Duplex", nullptr, true },
        { "a stored input device that is not open", nullptr, "Mic", true },
        { "no device open", nullptr, "Mic", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        stored().clear();
        if (c.storedInputDevice != nullptr)
            stored().setValue(Controller::inputDeviceNameKey, c.storedInputDevice);
        CountedDevices devices;
        if (c.openAnyDevice)
        {
            juce::AudioDeviceManager::AudioDeviceSetup setup;
            setup.outputDeviceName = "Duplex";
            setup.inputDeviceName = c.openedInputDevice != nullptr ? c.openedInputDevice : "";
            setup.useDefaultOutputChannels = false;
            setup.outputChannels.setRange(0, 2, true);
            setup.useDefaultInputChannels = c.openedInputDevice != nullptr;
            ASSERT_EQ(devices.deviceManager.setAudioDeviceSetup(setup, true), "");
        }

        Controller settings { properties, devices.deviceManager, &midiPorts };
        const int scansBefore = devices.scans();
        const int createdBefore = devices.devicesCreated();
        static_cast<void>(settings.heldSnapshot());
        const auto coldSizes = sizesOf(settings.heldBufferSizes());
        EXPECT_EQ(devices.scans(), scansBefore) << "a held read before any list";
        EXPECT_EQ(devices.devicesCreated(), createdBefore);
        EXPECT_EQ(coldSizes, sizesOf(settings.availableBufferSizes(false)))
            << "no other type's sizes before a list asked them";

        const auto full = settings.snapshot();
        const auto fullSizes = sizesOf(settings.availableBufferSizes(true));
        ASSERT_GT(devices.scans(), scansBefore) << "the full snapshot asks the devices";

        const int scansAfterFull = devices.scans();
        const int createdAfterFull = devices.devicesCreated();
        const auto held = settings.heldSnapshot();
        EXPECT_EQ(heldFields(held), heldFields(full));
        EXPECT_EQ(sizesOf(settings.heldBufferSizes()), fullSizes);
        EXPECT_EQ(devices.scans(), scansAfterFull);
        EXPECT_EQ(devices.devicesCreated(), createdAfterFull);
        EXPECT_TRUE(held.inputDeviceNames.isEmpty() && held.outputDeviceNames.isEmpty() && held.midiInputs.empty())
            << "the lists a read does not show are not made";
    }
}

} // namespace
} // namespace nolk::audio::test
