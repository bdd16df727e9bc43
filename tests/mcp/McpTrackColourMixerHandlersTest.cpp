// The track colour and mixer channel tools on the controller's undo gesture: what each writes
// and names, and every refusal checked before a gesture is asked for.
#include "McpMixerHandlerFixture.h"
#include "McpResultChecks.h"
#include "domain/GroupModel.h"
#include "domain/PadTrackModel.h"
#include "mcp/tools/McpTrackColourMixerHandlers.h"

namespace nolk::mcp::test
{
namespace
{

// Drives the track colour and mixer handlers through a host and compares the returned JSON, the
// stored session state and the undo step names. The setters build a fresh handler from the host's
// service on each call, while groupColour reads back from the session, so a wrong write cannot
// hide behind a right answer. Step names and recorded hook calls build up as a test goes on. That
// is why the names are compared in the order of the edits, and the recorded calls are cleared
// before a repeated value is sent.
class McpTrackColourMixerHandlersTest : public McpMixerHandlerFixture
{
  protected:
    // colorHex is a var and not a string, so that a test can also send a number and see the type
    // refused.
    juce::var setColour(const juce::var& channel, const juce::var& colorHex)
    {
        return handlers::setTimelineTrackColour(host.service())(
            json::object({ { "target", channel }, { "colorHex", colorHex } }));
    }

    // The arguments go in whole because which fields are present matters: the step name lists
    // them, and absent ones must stay as they were.
    juce::var setMixer(const juce::var& arguments) { return handlers::setMixerChannel(host.service())(arguments); }

    // The group must exist, as the lookup result is used directly. The colour is returned by
    // value, so a later edit does not change it.
    domain::TrackColour groupColour(std::uint16_t group)
    {
        return host.session().findGroup(domain::GroupId{ group })->trackColour();
    }
};

TEST_F(McpTrackColourMixerHandlersTest, ColourTextsOfEitherCaseWithOrWithoutHashGiveOneColour)
{
    // The id is known only at run time, so the expected step name for the track is completed
    // inside the loop.
    const auto trackId = addAudioTrack();
    struct Case
    {
        juce::var channel;
        const char* colorHex;
        // A callable and not a value, so the colour is read after the edit; a value taken while
        // the table is built would be the old colour.
        std::function<domain::TrackColour()> stored;
        const char* step;
    };
    // One colour in three spellings: with a hash, with spaces around it, and in mixed case. FF is
    // 255, 80 is 8 * 16 = 128 and 00 is 0. Groups count from 1, so group 2 pad 3 is named GROUP B
    // PAD 3.
    const std::vector<Case> cases{
        { groupTarget(1), "#ff8000", [&] { return groupColour(1); }, "Change COLOR for GROUP A" },
        { padTarget(2, 3), " FF8000 ", [&] { return host.service().requirePad(2, 3).trackColour(); },
          "Change COLOR for GROUP B PAD 3" },
        { trackTarget(static_cast<juce::int64>(trackId)), "Ff8000",
          [&] { return host.session().findAudioTrack(trackId)->trackColour(); }, "Change COLOR for AUDIO TRACK " },
    };
    Names expectedSteps;
    for (const auto& [channel, colorHex, stored, step] : cases)
    {
        SCOPED_TRACE(colorHex);
        const auto answer = setColour(channel, colorHex);
        EXPECT_EQ(memberNames(answer), juce::StringArray({ "ok", "modelGeneration", "target", "trackColour" }));
        // The hex comes back in upper case with a hash, however it was sent.
        EXPECT_EQ(json::toOneLineText(answer["trackColour"]),
                  R"({"custom": true, "hex": "#FF8000", "red": 255, "green": 128, "blue": 0})");
        EXPECT_EQ(static_cast<int>(answer["modelGeneration"]), generation());
        EXPECT_EQ(stored(), (domain::TrackColour{ true, 255, 128, 0 }));
        // Only the audio track step ends in an id: a track with id 7 would give "Change COLOR for
        // AUDIO TRACK 7".
        expectedSteps.push_back(juce::String(step) + (channel["kind"] == "audio_track" ? juce::String(trackId) : ""));
    }
    EXPECT_EQ(undoNames(), expectedSteps);

    // The colour the group already has: answered at once, no gesture, no new generation.
    hooks->calls.clear();
    // Group 1 took #FF8000 in the first case. It is now sent without the hash, so the match has to
    // be made on the parsed colour and not on the text.
    const auto generationBefore = generation();
    EXPECT_EQ(static_cast<int>(setColour(groupTarget(1), "FF8000")["modelGeneration"]), generationBefore);
    EXPECT_EQ(generation(), generationBefore);
    EXPECT_TRUE(hooks->calls.empty());
    EXPECT_EQ(undoNames(), expectedSteps);
}

TEST_F(McpTrackColourMixerHandlersTest, MixerStepsNameTheFieldsSentAndWriteOnlyThose)
{
    // A copy, so its pan is still the one from before the edit. Index 1 is the channel addressed
    // as send_b.
    const auto sendBefore = host.session().sendMixState(1);
    const auto answer = setMixer(json::object({ { "target", target("send_b") }, { "levelDecibels", -6 } }));
    EXPECT_EQ(memberNames(answer), juce::StringArray({ "ok", "modelGeneration", "target", "mix" }));
    EXPECT_DOUBLE_EQ(host.session().sendMixState(1).levelDecibels, -6.0);
    EXPECT_DOUBLE_EQ(host.session().sendMixState(1).pan, sendBefore.pan);
    EXPECT_DOUBLE_EQ(static_cast<double>(answer["mix"]["levelDecibels"]), -6.0);

    setMixer(json::object({ { "target", groupTarget(1) }, { "pan", -0.5 }, { "muted", true } }));
    const auto& groupMix = host.session().findGroup(domain::GroupId{ 1 })->mixState();
    EXPECT_DOUBLE_EQ(groupMix.pan, -0.5);
    EXPECT_TRUE(groupMix.muted);
    EXPECT_FALSE(groupMix.soloed);

    // A pad keeps its output route; every field at once names them all.
    const auto routeBefore = host.service().requirePad(1, 1).mixState().outputRoute;
    // A field counts as sent by being present, not by its value: "muted": false still puts MUTE in
    // the step name.
    setMixer(json::object({ { "target", padTarget(1, 1) },
                            { "levelDecibels", -12.5 },
                            { "pan", 1 },
                            { "sendALevel", 0.25 },
                            { "sendBLevel", 1 },
                            { "muted", false },
                            { "soloed", true } }));
    const auto& padMix = host.service().requirePad(1, 1).mixState();
    EXPECT_DOUBLE_EQ(padMix.levelDecibels, -12.5);
    EXPECT_DOUBLE_EQ(padMix.sendALevel, 0.25);
    EXPECT_TRUE(padMix.soloed);
    EXPECT_EQ(padMix.outputRoute, routeBefore);

    setMixer(json::object({ { "target", target("master") }, { "soloed", true } }));
    EXPECT_TRUE(host.session().getProject().masterMixState().soloed);

    // Four calls give four steps, however many fields each one carried.
    EXPECT_EQ(undoNames(),
              (Names{ "Change LEVEL for SEND B", "Change PAN/MUTE for GROUP A",
                      "Change LEVEL/PAN/SEND A/SEND B/MUTE/SOLO for GROUP A PAD 1", "Change SOLO for MASTER" }));

    // The values a channel already has: answered from the channel, no gesture, no session call.
    hooks->calls.clear();
    const auto generationBefore = generation();
    const auto again = setMixer(json::object({ { "target", groupTarget(1) }, { "pan", -0.5 }, { "muted", true } }));
    EXPECT_EQ(json::toOneLineText(again["mix"]), json::toOneLineText(desktop::mixVar(groupMix)));
    EXPECT_EQ(generation(), generationBefore);
    EXPECT_TRUE(hooks->calls.empty());
    EXPECT_EQ(undoNames().size(), 4u);
}

// Every argument is read before the gesture: a bad one never reaches the begin hook.
TEST_F(McpTrackColourMixerHandlersTest, RefusalsComeBeforeTheGestureAndChangeNothing)
{
    const auto group = groupTarget(1);
    // The arguments are built here and captured by value. The initializer list's elements do not
    // outlive this call, so building the object inside the returned lambda would read dead
    // storage.
    const auto mixer = [&](std::initializer_list<std::pair<juce::Identifier, juce::var>> fields) {
        return [this, arguments = json::object(fields)] { setMixer(arguments); };
    };
    // "#FFF" fails on length, while "#12345G" has the right length and fails on its last digit.
    // The pan of 1.5 comes with a valid level, so one bad field must stop the good one too.
    // 2147483648 is one past the largest 32-bit signed value.
    expectRefusalsChangeNothing({
        { [&] { setColour(group, "#FFF"); }, "colorHex must be #RRGGBB or RRGGBB" },
        { [&] { setColour(group, "GG0000"); }, "colorHex must contain only hexadecimal digits" },
        { [&] { setColour(group, "#12345G"); }, "colorHex must contain only hexadecimal digits" },
        { [&] { setColour(group, 0xff8000); }, "colorHex must be a string" },
        { [&] { setColour(target("master"), "#FF8000"); },
          "Automation target.kind must be pad, group, or audio_track" },
        { [&] { setColour(target("send_a"), "#FF8000"); },
          "Automation target.kind must be pad, group, or audio_track" },
        { mixer({ { "target", group }, { "levelDecibels", -6 }, { "pan", 1.5 } }), "pan must be between -1 and 1" },
        { mixer({ { "target", group }, { "muted", "yes" } }), "muted must be a boolean" },
        { mixer({ { "target", group }, { "levelDecibels", 13 } }), "levelDecibels must be between -96 and 12" },
        { mixer({ { "target", group } }), "No mixer fields were provided" },
        { mixer({ { "target", trackTarget(2147483648LL) }, { "pan", 0 } }),
          "audioTrackId must be between 1 and 2147483647" },
        { mixer({ { "target", target("master") }, { "pan", 0.5 }, { "expectedGeneration", generation() + 1 } }),
          "Stale expectedGeneration: the project is now at generation " + std::to_string(generation())
              + ". Re-read state (nolk_get_project_state) and retry." },
    });
}

TEST_F(McpTrackColourMixerHandlersTest, AnEditWhileAnotherGestureIsOpenIsRefused)
{
    // Opened through the service's own callback and left open, so the begin that each handler
    // makes below is turned down.
    ASSERT_TRUE(host.service().getCallbacks().beginProjectUndoGesture("Drag LEVEL"));
    EXPECT_EQ(messageOf([&] {
                  setMixer(json::object({ { "target", target("master") }, { "pan", 0.5 } }));
              }),
              "Could not start undo gesture; another edit may be active");
    EXPECT_EQ(messageOf([&] { setColour(groupTarget(1), "#102030"); }),
              "Could not start undo gesture; another edit may be active");
    // The refused edits carried a pan of 0.5 and a custom colour, so either one leaking through
    // would show here.
    EXPECT_DOUBLE_EQ(host.session().getProject().masterMixState().pan, 0.0);
    EXPECT_FALSE(groupColour(1).custom);
}

} // namespace
} // namespace nolk::mcp::test
