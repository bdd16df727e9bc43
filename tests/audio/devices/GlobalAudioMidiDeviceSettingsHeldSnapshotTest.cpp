// The held reads of the device settings: what an agent's every state read takes. They show what
// the full snapshot last found, without asking a device type for a scan or making a device.
#include "tests/audio/devices/DeviceSettingsFixture.h"

#include <functional>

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

// With the input closed (the application's normal state) the input's channels are known only
// once something looked them up: until then the stored choice is answered as stored, not made
// valid against no inputs at all.
TEST_F(DeviceSettingsHeldSnapshotTest, BeforeAnyLookUpTheStoredInputChoiceIsAnsweredAsStored)
{
    stored().setValue(Controller::inputDeviceNameKey, "Mic");
    stored().setValue(Controller::inputChannelStartKey, 2);
    stored().setValue(Controller::inputChannelCountKey, 1);
    CountedDevices devices;
    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.outputDeviceName = "Duplex";
    setup.useDefaultOutputChannels = false;
    setup.outputChannels.setRange(0, 2, true);
    setup.useDefaultInputChannels = false;
    ASSERT_EQ(devices.deviceManager.setAudioDeviceSetup(setup, true), "");
    Controller settings { properties, devices.deviceManager, &midiPorts };

    const int scans = devices.scans();
    const auto cold = settings.heldSnapshot();
    EXPECT_EQ(devices.scans(), scans);
    EXPECT_EQ(cold.inputDeviceName, "Mic");
    EXPECT_EQ(cold.inputChannelStart, 2);
    EXPECT_EQ(cold.inputChannelCount, 1);
    EXPECT_TRUE(cold.inputChannelChoices.empty());

    // Held once looked up: then made valid for the device's two inputs, as the full list does.
    settings.holdDeviceLists();
    const auto held = settings.heldSnapshot();
    EXPECT_EQ(heldFields(held), heldFields(settings.snapshot()));
    EXPECT_EQ(held.inputChannelStart, 1);
    EXPECT_EQ(held.inputChannelCount, 1);
}

// Every change the coordinator makes holds the lists anew: arming an input (which changes the
// setup the other device types' sizes are asked for) and closing it again leave the held sizes
// those a block size change accepts, and the held channels those of the chosen device.
TEST_F(DeviceSettingsHeldSnapshotTest, AfterEachChangeTheHeldListsAreThoseTheDevicesOffer)
{
    addType("Fake", { scriptedDevice("Duplex", numberedChannelNames("In", 4), numberedChannelNames("Out", 2),
                                     { 128, 256 }, 256) });
    addType("Other", { scriptedDevice("Duplex", numberedChannelNames("In", 4), numberedChannelNames("Out", 2),
                                      { 64 }, 64) });
    deviceManager.setCurrentAudioDeviceType("Fake", false);
    openOutput("Duplex", 256);
    SafeAudioDeviceCoordinator coordinator { properties, deviceManager, &midiPorts };
    auto& settings = coordinator.settings();
    ASSERT_EQ(sizesOf(settings.availableBufferSizes(true)), (std::vector<int> { 64, 128, 256 }));

    struct Step
    {
        const char* what;
        std::function<juce::String()> change;
    };
    const std::vector<Step> steps {
        { "an input armed", [&] { return coordinator.setInputChannelsActiveRange(2); } },
        { "the input closed", [&] { return coordinator.setInputChannelsActive(false); } },
        { "another input pair chosen", [&] { return coordinator.applyInputChannelChoice(2, 2); } },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE(step.what);
        ASSERT_EQ(step.change(), "");
        // Read before anything else asks the devices.
        const auto heldSizes = sizesOf(settings.heldBufferSizes());
        const auto held = settings.heldSnapshot();
        EXPECT_EQ(heldSizes, sizesOf(settings.availableBufferSizes(true)));
        EXPECT_EQ(heldSizes, (std::vector<int> { 64, 128, 256 }));
        EXPECT_EQ(heldFields(held), heldFields(settings.snapshot()));
        EXPECT_EQ(held.inputChannelChoices.size(), 6u);
    }
}

} // namespace
} // namespace nolk::audio::test
