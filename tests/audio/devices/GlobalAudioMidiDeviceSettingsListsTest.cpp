// The lists the device settings offer and the rules that turn stored values into choices.
#include "tests/audio/devices/DeviceSettingsFixture.h"

#include <tuple>

namespace nolk::audio::test
{
namespace
{

using Controller = GlobalAudioMidiDeviceSettingsController;

// Keeps the menu's order, so joining the result compares entries and order in one go.
juce::StringArray labels(const std::vector<AudioChannelPairChoice>& choices)
{
    juce::StringArray result;
    for (const auto& choice : choices)
        result.add(choice.label);
    return result;
}

std::vector<int> sizes(const std::vector<AudioBufferSizeChoice>& choices)
{
    std::vector<int> result;
    for (const auto& choice : choices)
        result.push_back(choice.size);
    return result;
}

class DeviceSettingsListsTest : public DeviceSettingsFixture
{
};

// Inputs list each group's mono channels before its pairs, with ADAT channels as a group after the
// others. Outputs list pairs, and a mono entry only for a last channel without a partner: three
// outputs give 1/2 and then 3.
TEST_F(DeviceSettingsListsTest, ChannelMenusOfOneDeviceInOrder)
{
    juce::StringArray adat = numberedChannelNames("In", 8);
    adat.addArray(numberedChannelNames("ADAT", 4));
    // Were the lower-case name not recognised, all four mono entries would precede both pairs. The
    // expected list has 1/2 before channel 3 instead.
    juce::StringArray lowerAdat = numberedChannelNames("In", 2);
    lowerAdat.addArray(numberedChannelNames("adat", 2));

    struct Case
    {
        // Also part of the type's and the device's name below, so it must differ from case to
        // case.
        const char* what;
        juce::StringArray inputs;
        juce::StringArray outputs;
        juce::StringArray inputChoices;
        juce::StringArray outputPairs;
    };
    const std::vector<Case> cases {
        { "three named inputs and outputs", numberedChannelNames("In", 3), numberedChannelNames("Out", 3),
          { "1 (MONO) - In 1", "2 (MONO) - In 2", "3 (MONO) - In 3", "1/2 - In 1 / In 2" },
          { "1/2 - Out 1 / Out 2", "3 (MONO) - Out 3" } },
        { "unnamed channels", { "", "" }, { "", "" }, { "1 (MONO)", "2 (MONO)", "1/2" }, { "1/2" } },
        { "analogue and ADAT", adat, numberedChannelNames("Out", 2),
          { "1 (MONO) - In 1", "2 (MONO) - In 2", "3 (MONO) - In 3", "4 (MONO) - In 4", "5 (MONO) - In 5",
            "6 (MONO) - In 6", "7 (MONO) - In 7", "8 (MONO) - In 8", "1/2 - In 1 / In 2", "3/4 - In 3 / In 4",
            "5/6 - In 5 / In 6", "7/8 - In 7 / In 8", "9 (MONO) - ADAT 1", "10 (MONO) - ADAT 2",
            "11 (MONO) - ADAT 3", "12 (MONO) - ADAT 4", "9/10 - ADAT 1 / ADAT 2", "11/12 - ADAT 3 / ADAT 4" },
          { "1/2 - Out 1 / Out 2" } },
        { "lower-case adat sorts last", lowerAdat, numberedChannelNames("Out", 2),
          { "1 (MONO) - In 1", "2 (MONO) - In 2", "1/2 - In 1 / In 2", "3 (MONO) - adat 1", "4 (MONO) - adat 2",
            "3/4 - adat 1 / adat 2" },
          { "1/2 - Out 1 / Out 2" } },
    };
    for (const auto& c : cases)
    {
        // Each case's device has a name of its own: names are looked up across all types.
        const juce::String name = juce::String("Box ") + c.what;
        auto& type = addType(juce::String("Type ") + c.what, { scriptedDevice(name, c.inputs, c.outputs) });
        // The types of earlier cases stay registered, so the case's own type is made current
        // before its device is opened.
        deviceManager.setCurrentAudioDeviceType(type.getTypeName(), false);
        openOutput(name);
        EXPECT_EQ(labels(controller.availableInputChannelChoices()).joinIntoString("|"), c.inputChoices.joinIntoString("|"));
        EXPECT_EQ(labels(controller.availableChannelPairs(false)).joinIntoString("|"), c.outputPairs.joinIntoString("|"));
        // The next case must start without an open device.
        deviceManager.closeAudioDevice();
    }
}

TEST_F(DeviceSettingsListsTest, ChannelNamesWithoutAnOpenDeviceComeFromATemporaryOne)
{
    auto& type = addType("Fake", { scriptedDevice("Interface", numberedChannelNames("In", 2), numberedChannelNames("Out", 2)) });
    // With a device open, the names could be read from that one and the count below would prove
    // nothing.
    ASSERT_EQ(deviceManager.getCurrentAudioDevice(), nullptr);

    EXPECT_EQ(controller.channelNames(true), numberedChannelNames("In", 2));
    EXPECT_EQ(controller.channelNames(false), numberedChannelNames("Out", 2));
    // One device for each of the two lookups above: the names are not kept from one call to the
    // next.
    EXPECT_EQ(type.devicesCreated(), 2);
    EXPECT_TRUE(controller.channelNamesForDevice(true, "Missing").isEmpty());
}

// Starts count from zero. A pair begins on an even channel and needs both its channels, otherwise
// it shrinks to one.
TEST_F(DeviceSettingsListsTest, StoredInputChoicesNormaliseToTheDevicesChannels)
{
    // A pair at 5 on four channels moves to the last pair, 2 and 3. On five channels it lands on
    // channel 4, which has no partner, so the count becomes 1. An odd start of 1 goes down to 0,
    // and a count of 9 is taken as 2. With no channels at all the start becomes 0 and the count
    // stays 2.
    const std::tuple<int, int, int, int, int> cases[] = {
        // start, count, channels -> start, count
        { 5, 2, 4, 2, 2 }, { 5, 2, 5, 4, 1 }, { 5, 1, 4, 3, 1 }, { -3, 1, 4, 0, 1 },
        { 1, 2, 4, 0, 2 }, { 0, 2, 1, 0, 1 }, { 3, 2, 0, 0, 2 }, { 2, 9, 6, 2, 2 },
    };
    for (const auto& [start, count, channels, wantedStart, wantedCount] : cases)
        EXPECT_EQ(Controller::normalisedInputChannelChoice(start, count, channels), std::make_pair(wantedStart, wantedCount))
            << start << " " << count << " on " << channels;
}

TEST_F(DeviceSettingsListsTest, TheStoredCountIsOneOrTwoElseDerivedFromTheChoices)
{
    const std::vector<AudioChannelPairChoice> choices { { 0, 1, "1 (MONO)" }, { 1, 1, "2 (MONO)" }, { 2, 1, "3 (MONO)" },
                                                        { 0, 2, "1/2" } };
    // A stored 1 or 2 stands even where the choices lack it: 2 at start 1 stays 2. Otherwise the
    // start decides: 0 has a pair and gives 2, while 1 and 2 have only a mono entry and give 1.
    // Start 9 is not listed and gives 2.
    const std::tuple<int, int, int> cases[] = {
        // stored count (0: missing), start -> count
        { 1, 0, 1 }, { 2, 1, 2 }, { 0, 0, 2 }, { 0, 1, 1 }, { 7, 2, 1 }, { 7, 0, 2 }, { 0, 9, 2 },
    };
    for (const auto& [storedCount, start, wanted] : cases)
    {
        // The key is removed rather than set to 0, since the round before may have left a value.
        if (storedCount == 0)
            stored().removeValue(Controller::inputChannelCountKey);
        else
            stored().setValue(Controller::inputChannelCountKey, storedCount);
        EXPECT_EQ(controller.storedInputChannelCount(choices, start), wanted) << storedCount << " at " << start;
    }
    // An invalid count with no choices to derive it from also falls back to a pair.
    stored().setValue(Controller::inputChannelCountKey, 7);
    EXPECT_EQ(controller.storedInputChannelCount({}, 0), 2);
}

// A device the sound server dropped stays the manager's current one, closed: the snapshot
// reports it closed and asks its ports nothing.
TEST_F(DeviceSettingsListsTest, SnapshotOfADroppedDeviceReadsNoLatency)
{
    auto device = stereoOutput("Interface");
    // Both latencies differ from zero, so the zeros expected after the close cannot come from the
    // device's own figures.
    device.inputLatencySamples = 64;
    device.outputLatencySamples = 96;
    addType("Fake", { device });
    openOutput("Interface");
    ASSERT_EQ(controller.snapshot().outputLatencySamples, 96);

    // Closed on the device itself: the manager's closeAudioDevice would also let go of the object,
    // and the snapshot would then see no device at all.
    deviceManager.getCurrentAudioDevice()->close();
    const auto snapshot = controller.snapshot();
    EXPECT_FALSE(snapshot.audioDeviceOpen);
    EXPECT_EQ(snapshot.inputLatencySamples, 0);
    EXPECT_EQ(snapshot.outputLatencySamples, 0);
}

TEST_F(DeviceSettingsListsTest, SnapshotNormalisesTheStoredInputChoiceToTheDevice)
{
    addType("Fake", { scriptedDevice("Interface", numberedChannelNames("In", 5), numberedChannelNames("Out", 4)) });
    openOutput("Interface");
    // A pair at 5 on five inputs becomes channel 4 alone, while the stored output start of 2 fits
    // the four outputs and is left as it is.
    stored().setValue(Controller::inputChannelStartKey, 5);
    stored().setValue(Controller::inputChannelCountKey, 2);
    stored().setValue(Controller::outputChannelStartKey, 2);

    const auto snapshot = controller.snapshot();
    EXPECT_EQ(snapshot.inputChannelStart, 4);
    EXPECT_EQ(snapshot.inputChannelCount, 1);
    EXPECT_EQ(snapshot.outputChannelStart, 2);
    EXPECT_EQ(snapshot.outputDeviceName, "Interface");
    EXPECT_EQ(snapshot.inputDeviceName, "Interface"); // no input open: the default input device
    EXPECT_EQ(snapshot.deviceName, "Interface");
    EXPECT_EQ(snapshot.sampleRate, 48000.0);
    EXPECT_EQ(snapshot.bufferSize, 512);
    EXPECT_TRUE(snapshot.audioDeviceOpen);
    EXPECT_EQ(snapshot.effectiveProcessBlockSize, 512);
    // About 10.67 ms: the time one process block of 512 samples lasts at 48 kHz.
    EXPECT_DOUBLE_EQ(snapshot.processLatencyMs, 512 * 1000.0 / 48000.0);
    EXPECT_EQ(snapshot.processBlockSizeChoices.size(), 5u);
    EXPECT_EQ(snapshot.bufferSizeChoices, (std::vector<AudioBufferSizeChoice> { { 512, "512 SAMPLES" } }));
}

TEST_F(DeviceSettingsListsTest, BufferSizesAreTheAllowedOnesAndTheDefault)
{
    // 96 is the device's default size and stays in the list; 4096 is offered by the device but
    // left out.
    addType("Fake", { stereoOutput("Interface", { 64, 96, 128, 4096 }, 96) });
    // Opened at 128, so 96 is not listed merely for being the size in use.
    openOutput("Interface", 128);
    EXPECT_EQ(sizes(controller.availableBufferSizes(false)), (std::vector<int> { 64, 96, 128 }));
    EXPECT_EQ(controller.availableBufferSizes(false).front().label, "64 SAMPLES");
}

// The two names match because one contains the other when case is ignored. The sizes of both
// devices are then merged in ascending order without repeats: 256 and 512 with 64 and 256 give 64,
// 256, 512.
TEST_F(DeviceSettingsListsTest, ASizeOnlyAnotherDriverOffersIsListedAndItsTemporaryDeviceOpensOnce)
{
    addType("Model A", { stereoOutput("Studio Interface", { 256, 512 }, 512) });
    auto& second = addType("Model B", { stereoOutput("STUDIO INTERFACE (USB)", { 64, 256 }, 256) });
    deviceManager.setCurrentAudioDeviceType("Model A", false);
    openOutput("Studio Interface");

    // Without the flag only the open device's own sizes are listed.
    EXPECT_EQ(sizes(controller.availableBufferSizes(false)), (std::vector<int> { 256, 512 }));
    // Taken here so that only devices made by the calls with the flag are counted.
    const int before = second.devicesCreated();
    EXPECT_EQ(sizes(controller.availableBufferSizes(true)), (std::vector<int> { 64, 256, 512 }));
    EXPECT_EQ(sizes(controller.availableBufferSizes(true)), (std::vector<int> { 64, 256, 512 }));
    // The second call is answered from the cache and makes no device.
    EXPECT_EQ(second.devicesCreated() - before, 1);

    // Once the cache is cleared, the next call has to make a temporary device again, the second
    // since the count was taken.
    controller.clearCompatibleBufferSizeCache();
    controller.availableBufferSizes(true);
    EXPECT_EQ(second.devicesCreated() - before, 2);
}

// The result is the name as the list spells it, not as it was asked for, and is empty when nothing
// matches.
TEST_F(DeviceSettingsListsTest, DeviceNamesMatchWhenOneContainsTheOtherIgnoringCase)
{
    const juce::StringArray listed { "Built-in", "STUDIO INTERFACE (USB)" };
    EXPECT_EQ(Controller::matchingAudioDeviceName(listed, "Studio Interface"), "STUDIO INTERFACE (USB)");
    EXPECT_EQ(Controller::matchingAudioDeviceName(listed, "Built-in"), "Built-in");
    EXPECT_EQ(Controller::matchingAudioDeviceName({}, "Studio Interface"), "");
    // Every name contains the empty string, so an empty request has to be ruled out or it would
    // match the first entry.
    EXPECT_EQ(Controller::matchingAudioDeviceName(listed, ""), "");
    EXPECT_EQ(Controller::matchingAudioDeviceName(listed, "Other"), "");
}

// A name offered by two types appears once, where it was first met, and one made only of spaces is
// dropped.
TEST_F(DeviceSettingsListsTest, DeviceNameListsSkipBlanksAndDuplicates)
{
    addType("Model A", { stereoOutput("Built-in"), stereoOutput(" ") });
    addType("Model B", { stereoOutput("Built-in"), stereoOutput("USB") });
    EXPECT_EQ(controller.availableAudioDeviceNames(false), (juce::StringArray { "Built-in", "USB" }));
    // With no input device to name, the result is an empty string.
    EXPECT_EQ(controller.firstAvailableAudioDeviceName(true), "");
}

TEST_F(DeviceSettingsListsTest, ProcessBlockSizesSnapAndAutoFollowsTheBuffer)
{
    // The nearest size wins and a tie goes down: 3072 lies midway between 2048 and 4096 and gives
    // 2048, while 3073 gives 4096. Values above the largest size are held at 4096, and negative
    // ones become 0, which means AUTO.
    const std::pair<int, int> stored_[] = { { 3000, 2048 }, { 3072, 2048 }, { 3073, 4096 }, { -5, 0 },
                                            { 768, 512 },   { 1536, 1024 }, { 9000, 4096 } };
    for (const auto& [value, wanted] : stored_)
    {
        stored().setValue(Controller::processBlockSizeKey, value);
        EXPECT_EQ(controller.currentProcessBlockSize(), wanted) << value;
    }
    EXPECT_EQ(controller.applyProcessBlockSize(1500), "");
    // The snapped value is what gets stored: 1500 is 476 away from 1024 but 548 away from 2048.
    EXPECT_EQ(stored().getIntValue(Controller::processBlockSizeKey), 1024);
    EXPECT_EQ(controller.applyProcessBlockSize(-1), "");
    // This stored 0 also puts the snapshot at the end of the test on AUTO.
    EXPECT_EQ(stored().getIntValue(Controller::processBlockSizeKey), 0);

    // AUTO rounds up instead of to the nearest, so that a block holds a whole buffer: 1500 gives
    // 2048 here, though as a stored value it would give 1024. It never goes below 512, even for a
    // buffer of 0.
    const std::pair<int, int> automatic[] = { { 256, 512 }, { 1500, 2048 }, { 0, 512 }, { 1024, 1024 }, { 4000, 4096 } };
    for (const auto& [buffer, wanted] : automatic)
        EXPECT_EQ(Controller::effectiveProcessBlockSize(0, buffer), wanted) << buffer;
    // A chosen size is used as it is, whatever the buffer.
    EXPECT_EQ(Controller::effectiveProcessBlockSize(2048, 256), 2048);

    // No device at all: AUTO gives 512.
    EXPECT_EQ(controller.snapshot().effectiveProcessBlockSize, 512);
}

TEST_F(DeviceSettingsListsTest, MidiPortsAreNamedByIdentifier)
{
    // The port lists take the name first and the identifier second; the choices expected below
    // hold them the other way round.
    midiPorts.inputs.add({ "Keys", "keys-1" });
    midiPorts.outputs.add({ "Synth", "synth-1" });
    stored().setValue(Controller::midiInputIdentifierKey, "keys-1");

    const auto snapshot = controller.snapshot();
    EXPECT_EQ(snapshot.midiInputs, (std::vector<MidiInputDeviceChoice> { { "keys-1", "Keys" } }));
    EXPECT_EQ(snapshot.midiOutputs, (std::vector<MidiOutputDeviceChoice> { { "synth-1", "Synth" } }));
    EXPECT_EQ(snapshot.midiInputName, "Keys");
    // Only identifiers are looked up: "Keys" is a port's name, so it finds nothing.
    EXPECT_EQ(controller.midiInputNameForIdentifier("Keys"), "");
}

} // namespace
} // namespace nolk::audio::test
