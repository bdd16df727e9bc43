// The sources an audio track can record from, and the default one for a new track.
#include "tests/audio/devices/DeviceSettingsFixture.h"

namespace nolk::audio::test
{
namespace
{

using Controller = GlobalAudioMidiDeviceSettingsController;

class RecordingInputSourcesTest : public DeviceSettingsFixture
{
};

TEST_F(RecordingInputSourcesTest, DeviceChannelsThenTheSystemAudio)
{
    addType("Fake", { scriptedDevice("Interface", numberedChannelNames("In", 2), numberedChannelNames("Out", 2)) });
    openOutput("Interface");

    // Starts count from zero and labels from one, so the mono source with start 1 reads 2M. The
    // order is checked too: mono sources, the pair, then the system audio, whose start of -1 names
    // no device channel.
    const std::vector<RecordingInputSourceChoice> wanted {
        { "device-mono:0", "device", 0, 1, "DEVICE 1M - In 1", "1M", true },
        { "device-mono:1", "device", 1, 1, "DEVICE 2M - In 2", "2M", true },
        { "device:0", "device", 0, 2, "DEVICE 1/2 - In 1 / In 2", "1/2", true },
        { "system:audio", "system_audio", -1, 2, "SYSTEM AUDIO", "SYSTEM", false },
    };
    EXPECT_EQ(controller.recordingInputSources(), wanted);
}

TEST_F(RecordingInputSourcesTest, UnnamedChannelsGiveOnlyTheShortLabel)
{
    addType("Fake", { scriptedDevice("Interface", { "", "" }, numberedChannelNames("Out", 2)) });
    openOutput("Interface");
    const auto sources = controller.recordingInputSources();
    // An assert, because the indexing below would run past the end of a shorter list.
    ASSERT_EQ(sources.size(), 4u);
    EXPECT_EQ(sources[0].label, "DEVICE 1M");
    EXPECT_EQ(sources[2].label, "DEVICE 1/2");
}

TEST_F(RecordingInputSourcesTest, WithoutInputChannelsOnlyTheSystemAudio)
{
    addType("Fake", { stereoOutput("Built-in") });
    openOutput("Built-in");
    const auto sources = controller.recordingInputSources();
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].id, "system:audio");
    EXPECT_FALSE(sources[0].available);
}

TEST_F(RecordingInputSourcesTest, TheDefaultSourceReadsTheStoredChoiceAsItIs)
{
    struct Case
    {
        int start;
        int count; // 0: not stored
        const char* id;
    };
    // A start below zero reads as 0, so -3 gives device-mono:0. Only a count of 1 gives the mono
    // id; 5 and a missing count both give the device: form. This test opens no device, so starts 4
    // and 7 are not held against one.
    const Case cases[] = { { -3, 1, "device-mono:0" }, { 2, 5, "device:2" }, { 4, 0, "device:4" }, { 7, 1, "device-mono:7" } };
    for (const auto& c : cases)
    {
        stored().setValue(Controller::inputChannelStartKey, c.start);
        // Settings carry over between rows: without the removal the third row would read the 5 of
        // the second and never try a missing count.
        if (c.count == 0)
            stored().removeValue(Controller::inputChannelCountKey);
        else
            stored().setValue(Controller::inputChannelCountKey, c.count);
        EXPECT_EQ(controller.defaultRecordingInputSourceId(), c.id) << c.start << " " << c.count;
    }
}

} // namespace
} // namespace nolk::audio::test
