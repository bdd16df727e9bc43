// The device channel a recording source id names.
#include "audio/engine/RecordingInputSource.h"

#include <gtest/gtest.h>

#include <limits>
#include <tuple>
#include <utility>

namespace nolk::audio::test
{
namespace
{

// A channel needs the exact lower-case prefix and then digits only, so a sign, a space or a
// trailing letter gives -1. A number too large for int is held at the maximum instead of wrapping.
TEST(RecordingInputSourceTest, TheChannelAfterADevicePrefix)
{
    const std::pair<const char*, int> cases[] = {
        { "device:0", 0 },
        { "device:3", 3 },
        { "device-mono:12", 12 },
        { "device:20", 20 },
        { "device:99999999999999", std::numeric_limits<int>::max() },
        { "device:", -1 },
        { "device:-2", -1 },
        { "device:3x", -1 },
        { "device: 3", -1 },
        { "system:audio", -1 },
        { "", -1 },
        { "Device:3", -1 },
    };
    for (const auto& [sourceId, channel] : cases)
        EXPECT_EQ(deviceRecordingInputSourceChannel(sourceId), channel) << sourceId;

    EXPECT_TRUE(isDeviceMonoRecordingSource("device-mono:1"));
    EXPECT_FALSE(isDeviceStereoRecordingSource("device-mono:1"));
    EXPECT_TRUE(isDeviceStereoRecordingSource("device:1"));
    EXPECT_FALSE(isDeviceMonoRecordingSource("system:audio"));
}

TEST(RecordingInputSourceTest, IdsAndChannelCountsOfDeviceInputs)
{
    // A negative channel becomes 0. A count below 2 selects the mono prefix, and 2 or more the
    // stereo one.
    const std::tuple<int, int, const char*> ids[] = {
        { -4, 1, "device-mono:0" }, { 5, 2, "device:5" }, { 3, 0, "device-mono:3" }, { 0, 8, "device:0" },
    };
    for (const auto& [channel, count, id] : ids)
    {
        EXPECT_EQ(deviceRecordingInputSourceId(channel, count), id) << channel << " " << count;
        // The id keeps only mono or stereo, so the count does not survive the round trip exactly:
        // 8 comes back as 2, and 0 as 1.
        EXPECT_EQ(deviceRecordingInputSourceChannelCount(id), count < 2 ? 1 : 2) << id;
    }
    // Zero marks an id that is not a device input.
    EXPECT_EQ(deviceRecordingInputSourceChannelCount("system:audio"), 0);
    EXPECT_EQ(deviceRecordingInputSourceChannelCount(""), 0);
}

} // namespace
} // namespace nolk::audio::test
