// The operations that change the device and store the user's choices.
#include "tests/audio/devices/DeviceSettingsFixture.h"

namespace nolk::audio::test
{
namespace
{

using Controller = GlobalAudioMidiDeviceSettingsController;

// Adds nothing to the fixture but a suite name of its own; gtest builds a new fixture for each
// test, so stored keys and opened devices don't carry over.
class DeviceSettingsApplyTest : public DeviceSettingsFixture
{
};

TEST_F(DeviceSettingsApplyTest, AnOutputPairThatFailsIsRetriedAtTheFirstPair)
{
    auto& type = addType("Fake", { stereoOutput("Built-in"),
                                   scriptedDevice("Interface", {}, numberedChannelNames("Out", 8)) });
    openOutput("Built-in");
    // Starts count from zero, so 6 asks for the outputs labelled 7 and 8. The scripted failure
    // looks at channel 6 alone, which lets the second attempt at channel 0 succeed.
    stored().setValue(Controller::outputChannelStartKey, 6);
    type.openFailure = [](const nolk::test::FakeOpenRequest& request) {
        return request.outputChannels[6] ? juce::String("PAIR 7/8 BUSY") : juce::String();
    };

    EXPECT_EQ(controller.applyAudioDeviceName(false, "Interface", true), "");
    EXPECT_TRUE(type.lastOpenRequest().outputChannels[0]);
    EXPECT_EQ(stored().getValue(Controller::outputDeviceNameKey), "Interface");
    // The pair that opened is stored, not the one that failed. The default of -1 tells a stored 0
    // from a missing key.
    EXPECT_EQ(stored().getIntValue(Controller::outputChannelStartKey, -1), 0);
    EXPECT_TRUE(deviceRuns());
}

TEST_F(DeviceSettingsApplyTest, AnOutputDeviceThatNeverOpensStoresNothing)
{
    auto& type = addType("Fake", { stereoOutput("Built-in"), stereoOutput("Broken") });
    openOutput("Built-in");
    // The failure goes by device name, so falling back to the first pair cannot rescue this
    // device, and its message comes back to the caller.
    type.openFailure = [](const nolk::test::FakeOpenRequest& request) {
        return request.outputDeviceName == "Broken" ? juce::String("BROKEN") : juce::String();
    };
    EXPECT_EQ(controller.applyAudioDeviceName(false, "Broken", true), "BROKEN");
    EXPECT_FALSE(stored().containsKey(Controller::outputDeviceNameKey));
    // An empty name is refused with a message of its own; the first argument picks the input or
    // the output side.
    EXPECT_EQ(controller.applyAudioDeviceName(false, "", true), "NO OUTPUT DEVICE");
    EXPECT_EQ(controller.applyAudioDeviceName(true, "", false), "NO INPUT DEVICE");
}

TEST_F(DeviceSettingsApplyTest, AnInputDeviceChosenWithoutOpeningIsOnlyRemembered)
{
    addType("Fake", { stereoOutput("Built-in"), scriptedDevice("Mic Box", numberedChannelNames("In", 5), {}) });
    openOutput("Built-in");
    // Five inputs allow starts 0 to 4, so the stored 5 becomes 4. Only one channel is left from
    // there, which cuts the count from 2 to 1.
    stored().setValue(Controller::inputChannelStartKey, 5);
    stored().setValue(Controller::inputChannelCountKey, 2);

    EXPECT_EQ(controller.applyAudioDeviceName(true, "Mic Box", false), "");
    EXPECT_EQ(stored().getValue(Controller::inputDeviceNameKey), "Mic Box");
    EXPECT_EQ(stored().getIntValue(Controller::inputChannelStartKey), 4);
    EXPECT_EQ(stored().getIntValue(Controller::inputChannelCountKey), 1);
    // The choice lives in the settings alone: the open setup names no input, and the output goes
    // on running.
    EXPECT_EQ(deviceManager.getAudioDeviceSetup().inputDeviceName, "");
    EXPECT_TRUE(deviceManager.getCurrentAudioDevice()->getActiveInputChannels().isZero());
    EXPECT_TRUE(deviceRuns());
}

TEST_F(DeviceSettingsApplyTest, ChannelStartsAreMadeValidBeforeTheyAreStored)
{
    addType("Fake", { scriptedDevice("Interface", numberedChannelNames("In", 4), numberedChannelNames("Out", 5)) });
    openOutput("Interface");

    // With two channels asked, a start inside a pair moves down to that pair: 3 gives 2. A start
    // past the five outputs gives 4, the last channel, although it has no partner.
    EXPECT_EQ(controller.applyChannelStart(false, 3, true, 2), "");
    EXPECT_EQ(stored().getIntValue(Controller::outputChannelStartKey), 2);
    EXPECT_TRUE(deviceManager.getAudioDeviceSetup().outputChannels[2]);
    EXPECT_EQ(controller.applyChannelStart(false, 9, true, 2), "");
    EXPECT_EQ(stored().getIntValue(Controller::outputChannelStartKey), 4);

    // A single channel needs no pair alignment, so 5 is only limited to the last of four inputs
    // and the odd start 3 stands. The inputs stay closed, as the last check shows.
    EXPECT_EQ(controller.applyChannelStart(true, 5, false, 1), "");
    EXPECT_EQ(stored().getIntValue(Controller::inputChannelStartKey), 3);
    EXPECT_EQ(stored().getIntValue(Controller::inputChannelCountKey), 1);
    EXPECT_TRUE(controller.inputChannelsMatchActive(false));
}

TEST_F(DeviceSettingsApplyTest, ChannelStartsWithoutChannelsAreRefused)
{
    addType("Fake", { stereoOutput("Built-in") });
    openOutput("Built-in");
    EXPECT_EQ(controller.applyChannelStart(true, 0, false, 2), "NO INPUT CHANNELS");
}

TEST_F(DeviceSettingsApplyTest, BufferSizesSnapToTheNearestOfferedSizeAndStoreWhatRuns)
{
    addType("Fake", { stereoOutput("Built-in", { 64, 128 }, 64) });
    openOutput("Built-in");
    // 100 is 28 from 128 and 36 from 64, so it goes up. 96 is 32 from both, and the tie goes to
    // the smaller size. 1 lies below the whole list and takes its lowest entry.
    const std::pair<int, int> cases[] = { { 100, 128 }, { 96, 64 }, { 128, 128 }, { 1, 64 } };
    for (const auto& [asked, runs] : cases)
    {
        EXPECT_EQ(controller.applyBufferSize(asked), "") << asked;
        EXPECT_EQ(deviceManager.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), runs) << asked;
        EXPECT_EQ(stored().getIntValue(Controller::bufferSizeKey), runs) << asked;
    }
}

TEST_F(DeviceSettingsApplyTest, AFailedBufferSizeRestoresTheOldSetupAndStoresNothing)
{
    auto& type = addType("Fake", { stereoOutput("Built-in", { 64, 128 }, 128) });
    openOutput("Built-in", 128);
    // Only 64 is refused, so going back to 128 can succeed; a script that refused everything would
    // also block the restore.
    type.openFailure = [](const nolk::test::FakeOpenRequest& request) {
        return request.bufferSize == 64 ? juce::String("64 REFUSED") : juce::String();
    };
    EXPECT_EQ(controller.applyBufferSize(64), "64 REFUSED");
    EXPECT_TRUE(deviceRuns());
    EXPECT_EQ(deviceManager.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 128);
    // A size that failed must not reach the settings, or a later restore would ask for it again.
    EXPECT_FALSE(stored().containsKey(Controller::bufferSizeKey));
}

TEST_F(DeviceSettingsApplyTest, ASizeOnlyTheOtherDriverOffersIsReachedBySwitchingType)
{
    // The two names differ in case and in the "(USB)" suffix, yet count as the same hardware. Only
    // the second type offers 64, so that size can't be reached without leaving the first.
    addType("Model A", { stereoOutput("Studio Interface", { 256, 512 }, 512) });
    addType("Model B", { stereoOutput("STUDIO INTERFACE (USB)", { 64, 256 }, 256) });
    // The type is chosen before opening because openOutput looks for the device name in the
    // current type.
    deviceManager.setCurrentAudioDeviceType("Model A", false);
    openOutput("Studio Interface");

    EXPECT_EQ(controller.applyBufferSize(64), "");
    EXPECT_EQ(deviceManager.getCurrentAudioDeviceType(), "Model B");
    EXPECT_EQ(deviceManager.getAudioDeviceSetup().outputDeviceName, "STUDIO INTERFACE (USB)");
    EXPECT_EQ(deviceManager.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 64);
    EXPECT_EQ(stored().getIntValue(Controller::bufferSizeKey), 64);
}

TEST_F(DeviceSettingsApplyTest, ASecondDriverThatFailsLeavesTheFirstOneRunning)
{
    addType("Model A", { stereoOutput("Studio Interface", { 256, 512 }, 512) });
    auto& second = addType("Model B", { stereoOutput("STUDIO INTERFACE (USB)", { 64, 256 }, 256) });
    // Each open on the second type fails, so the switch is tried and then has to be undone: type,
    // device name and size must all return to what ran before.
    second.openFailure = [](const nolk::test::FakeOpenRequest&) { return juce::String("DRIVER BUSY"); };
    deviceManager.setCurrentAudioDeviceType("Model A", false);
    openOutput("Studio Interface", 256);

    EXPECT_EQ(controller.applyBufferSize(64), "DRIVER BUSY");
    EXPECT_EQ(deviceManager.getCurrentAudioDeviceType(), "Model A");
    EXPECT_EQ(deviceManager.getAudioDeviceSetup().outputDeviceName, "Studio Interface");
    EXPECT_EQ(deviceManager.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 256);
    EXPECT_TRUE(deviceRuns());
    EXPECT_FALSE(stored().containsKey(Controller::bufferSizeKey));
}

TEST_F(DeviceSettingsApplyTest, RestoringWithNothingStoredAppliesOnlyWithTheInputClosed)
{
    auto& type = addType("Fake", { stereoOutput("Built-in") });
    openOutput("Built-in");
    const int opens = type.opensRequested();

    EXPECT_EQ(controller.restoreStoredSettings(true), "");
    EXPECT_EQ(type.opensRequested(), opens);

    // Closing the input changes the setup, so the device is opened anew.
    auto setup = deviceManager.getAudioDeviceSetup();
    // Built-in has no inputs, but this flag alone makes the setup differ from one with the input
    // closed.
    setup.useDefaultInputChannels = true;
    ASSERT_EQ(deviceManager.setAudioDeviceSetup(setup, true), "");
    // Counted after the setup call above, so that its own open isn't taken for one made by the
    // restore.
    const int opensWithInput = type.opensRequested();
    EXPECT_EQ(controller.restoreStoredSettings(false), "");
    EXPECT_GT(type.opensRequested(), opensWithInput);
    EXPECT_TRUE(controller.inputChannelsMatchActive(false));
}

TEST_F(DeviceSettingsApplyTest, RestoringReopensTheStoredOutputPairAndBufferSize)
{
    // The stored size snaps to what the running device offers, then opens on the stored device.
    addType("Fake", { stereoOutput("Built-in", { 128, 512 }, 512),
                      scriptedDevice("Interface", {}, numberedChannelNames("Out", 4), { 128, 256 }, 256) });
    openOutput("Built-in");
    stored().setValue(Controller::outputDeviceNameKey, "Interface");
    stored().setValue(Controller::outputChannelStartKey, 2);
    // 120 snaps to 128, which both devices offer. Interface would default to 256, so 128 at the
    // end shows that the stored size was used.
    stored().setValue(Controller::bufferSizeKey, 120);

    EXPECT_EQ(controller.restoreStoredSettings(false), "");
    EXPECT_EQ(deviceManager.getAudioDeviceSetup().outputDeviceName, "Interface");
    EXPECT_TRUE(deviceManager.getAudioDeviceSetup().outputChannels[2]);
    EXPECT_EQ(deviceManager.getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 128);
}

TEST_F(DeviceSettingsApplyTest, InputRangesOpenOnlyWhatIsNotAlreadyOpen)
{
    auto& type = addType("Fake", { scriptedDevice("Interface", numberedChannelNames("In", 80), numberedChannelNames("Out", 2)) });
    openOutput("Interface");

    EXPECT_EQ(controller.setInputChannelsActiveRange(2), "");
    // The mask 3 has bits 0 and 1 set: the first two inputs.
    EXPECT_EQ(deviceManager.getCurrentAudioDevice()->getActiveInputChannels().toInteger(), 3);
    const int opens = type.opensRequested();
    EXPECT_EQ(controller.setInputChannelsActiveRange(2), "");
    EXPECT_EQ(type.opensRequested(), opens);
    // No buffer size was asked for here; opening the inputs stores the size the device runs at.
    EXPECT_EQ(stored().getIntValue(Controller::bufferSizeKey), 512);

    // The range stops at 64 channels although the device has 80, so 70 opens inputs 0 to 63. The
    // match below applies the same limit; otherwise a request for 70 would never count as already
    // open.
    EXPECT_EQ(controller.setInputChannelsActiveRange(70), "");
    const auto active = deviceManager.getCurrentAudioDevice()->getActiveInputChannels();
    EXPECT_EQ(active.countNumberOfSetBits(), 64);
    EXPECT_EQ(active.getHighestBit(), 63);
    EXPECT_TRUE(controller.inputChannelsMatchActiveRange(70));

    // Zero closes the inputs and leaves the output running.
    EXPECT_EQ(controller.setInputChannelsActiveRange(0), "");
    EXPECT_TRUE(controller.inputChannelsMatchActive(false));
    EXPECT_TRUE(deviceRuns());
}

TEST_F(DeviceSettingsApplyTest, AnInputRangeWithoutAnyInputDeviceIsRefused)
{
    addType("Fake", { stereoOutput("Built-in") });
    openOutput("Built-in");
    // No device of the type has inputs, so there is nothing to fall back on, whether a range or
    // the stored choice is asked for.
    EXPECT_EQ(controller.setInputChannelsActiveRange(2), "NO INPUT DEVICE");
    EXPECT_EQ(controller.setInputChannelsActive(true), "NO INPUT DEVICE");
}

TEST_F(DeviceSettingsApplyTest, MidiInputsSwitchOnlyToAPortThatExists)
{
    midiPorts.inputs.add({ "Keys A", "a" });
    midiPorts.inputs.add({ "Keys B", "b" });
    EXPECT_EQ(controller.applyMidiInput("a", true), "");
    EXPECT_EQ(midiPorts.enabled, (std::set<juce::String> { "a" }));

    // A vanished port leaves the working one enabled and stored.
    midiPorts.unplug("b");
    EXPECT_EQ(controller.applyMidiInput("b", true), "MIDI INPUT UNAVAILABLE");
    EXPECT_EQ(midiPorts.enabled, (std::set<juce::String> { "a" }));
    EXPECT_EQ(stored().getValue(Controller::midiInputIdentifierKey), "a");

    // An empty identifier switches the input off and is stored as an empty value, so the key
    // exists and choosing none stays distinct from never having chosen.
    EXPECT_EQ(controller.applyMidiInput("", true), "");
    EXPECT_TRUE(midiPorts.enabled.empty());
    EXPECT_TRUE(stored().containsKey(Controller::midiInputIdentifierKey));
    EXPECT_EQ(stored().getValue(Controller::midiInputIdentifierKey), "");

    // Unplugged and stored: restoring reports it, and enables it again once it is back.
    stored().setValue(Controller::midiInputIdentifierKey, "b");
    // The failed restore keeps the stored identifier, which is why the second call finds the port
    // without a new choice.
    EXPECT_EQ(controller.restoreStoredMidiInput(), "MIDI INPUT UNAVAILABLE");
    midiPorts.inputs.add({ "Keys B", "b" });
    EXPECT_EQ(controller.restoreStoredMidiInput(), "");
    EXPECT_EQ(midiPorts.enabled, (std::set<juce::String> { "b" }));
}

TEST_F(DeviceSettingsApplyTest, TheSettingsFileIsWrittenAtOnce)
{
    addType("Fake", { stereoOutput("Built-in"), stereoOutput("Other") });
    openOutput("Built-in");
    ASSERT_EQ(controller.applyAudioDeviceName(false, "Other", true), "");
    // A second PropertiesFile reads from disk rather than from the values stored() holds in
    // memory, so it sees the name only if the apply call saved before it returned.
    juce::PropertiesFile onDisk(stored().getFile(), juce::PropertiesFile::Options {});
    EXPECT_EQ(onDisk.getValue(Controller::outputDeviceNameKey), "Other");
}

} // namespace
} // namespace nolk::audio::test
