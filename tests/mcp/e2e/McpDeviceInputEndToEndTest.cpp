// The real application on a JACK device with two inputs, driven by the MCP SDK's own client: an
// armed track asked to record from an input pair the device lacks is refused at once, and the
// application keeps answering (the device was once reopened for that pair without end, the
// message thread inside, until the process was killed).
#include "McpApplicationSession.h"

#include "mcp/McpJson.h"

#include <gtest/gtest.h>

namespace
{
using namespace nolk::test;
using nolk::mcp::json::object;

TEST(McpDeviceInputEndToEndTest, AnInputPairTheDeviceLacksIsRefusedAndTheApplicationKeepsAnswering)
{
    McpApplicationSession session;
    ASSERT_EQ(session.problem(), "");
    ASSERT_TRUE(session.start());

    const auto track = session.succeed("nolk_add_audio_track")["audioTrackId"];
    session.succeed("nolk_set_audio_track_record_arm", object({ { "audioTrackId", track }, { "armed", true } }));

    const auto refused = session.call("nolk_set_audio_track_input", object({ { "audioTrackId", track }, { "firstChannel", 1 } }));
    EXPECT_TRUE(static_cast<bool>(refused["isError"])) << juce::JSON::toString(refused);
    EXPECT_EQ(refused["structuredContent"]["error"].toString(),
              "Input device:1 is not an input of the current audio device");

    const auto state = session.succeed("nolk_get_recording_state");
    ASSERT_EQ(state["tracks"].size(), 1);
    EXPECT_EQ(state["tracks"][0]["inputSourceId"].toString(), "device:0");
    EXPECT_TRUE(static_cast<bool>(state["tracks"][0]["armed"]));

    // A pair the device has is taken, and the application still answers after the reopen.
    const auto mono = session.succeed("nolk_set_audio_track_input",
                                      object({ { "audioTrackId", track }, { "firstChannel", 1 }, { "channelCount", 1 } }));
    EXPECT_EQ(mono["sourceId"].toString(), "device-mono:1");
    EXPECT_EQ(session.succeed("nolk_get_recording_state")["tracks"][0]["inputSourceId"].toString(), "device-mono:1");
}
} // namespace
