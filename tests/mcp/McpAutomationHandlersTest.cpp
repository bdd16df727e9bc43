// The automation tools: the lane a call writes (flat or from points), the curve a parameter
// gets by default, the value read back at a tick, and refusals that leave the project, its
// generation and the undo history as they were.
#include "McpMixerHandlerFixture.h"
#include "McpResultChecks.h"
#include "domain/AutomationState.h"
#include "mcp/tools/McpAutomationHandlers.h"

namespace nolk::mcp::test
{
namespace
{
using Arguments = std::initializer_list<std::pair<juce::Identifier, juce::var>>;

juce::var point(double beat, double value)
{
    return json::object({ { "beat", beat }, { "value", value } });
}

// Calls the handlers directly with hand-built arguments. Lanes are read back from the service's
// stored state through laneOf, so a test does not rely on the tool's own answer to know what was
// written.
class McpAutomationHandlersTest : public McpMixerHandlerFixture
{
  protected:
    juce::var setLane(const juce::var& channel, const char* parameterId, Arguments more = {})
    {
        auto arguments = json::object({ { "target", channel }, { "parameterId", parameterId } });
        // Extra arguments are set last, so one named like a basic argument would replace it.
        for (const auto& [name, value] : more)
            arguments.getDynamicObject()->setProperty(name, value);
        return handlers::setAutomationLane(host.service())(arguments);
    }

    juce::var removeLane(const juce::var& channel, const char* parameterId)
    {
        return handlers::removeAutomationLane(host.service())(
            json::object({ { "target", channel }, { "parameterId", parameterId } }));
    }

    // The tick is a juce::var so that a test can also pass a 64-bit number beyond the int range.
    juce::var valueAt(const juce::var& channel, const char* parameterId, juce::var tick)
    {
        return handlers::getAutomationValue(host.service())(
            json::object({ { "target", channel }, { "parameterId", parameterId }, { "timelineTick", tick } }));
    }

    // "curve beat:value beat:value ..." of the stored lane.
    std::string laneOf(const juce::var& channel, const std::string& parameterId)
    {
        const auto* state = host.service().automationStateForTarget(
            host.service().requireAutomationTarget(json::object({ { "target", channel } })));
        for (const auto& lane : state->lanes)
            if (lane.parameterId == parameterId)
            {
                // Any curve other than step is written as "linear".
                std::string text = lane.curve == domain::AutomationCurve::step ? "step" : "linear";
                for (const auto& stored : lane.points)
                    text +=
                        " " + juce::String(stored.beat).toStdString() + ":" + juce::String(stored.value).toStdString();
                return text;
            }
        // Tells a missing lane from one without points, which would give the curve word alone.
        return "none";
    }
};

TEST_F(McpAutomationHandlersTest, LanesAreWrittenFlatOrFromPointsWithTheParametersCurve)
{
    const auto group = groupTarget(1);
    const auto pad = padTarget(1, 2);
    const auto track = trackTarget(static_cast<juce::int64>(addAudioTrack()));

    // With neither value nor points, the lane is flat at 0 with a point at beat 0 and another at
    // beat 384.
    const auto answer = setLane(group, "mix.levelDecibels");
    EXPECT_EQ(memberNames(answer), juce::StringArray({ "ok", "modelGeneration", "target", "lanes" }));
    EXPECT_EQ(laneOf(group, "mix.levelDecibels"), "linear 0:0 384:0");
    // An end at beat 0 would put both points of the flat lane on the same beat, so a single point
    // is stored.
    setLane(group, "mix.pan", { { "value", -0.5 }, { "endBeat", 0 } });
    EXPECT_EQ(laneOf(group, "mix.pan"), "linear 0:-0.5");
    // No curve is passed here: mute gets step by default, where level and pan got linear.
    setLane(pad, "mix.mute");
    EXPECT_EQ(laneOf(pad, "mix.mute"), "step 0:0 384:0");
    // Points win over the flat form: value 5 and endBeat 9 leave no trace in the stored lane. The
    // explicit curve is kept, and -24 and 24 are both accepted as pitch values.
    setLane(pad, "pad.pitch",
            { { "curve", "step" },
              { "points", json::array({ point(0, -24), point(2.5, 24) }) },
              { "value", 5 },
              { "endBeat", 9 } });
    EXPECT_EQ(laneOf(pad, "pad.pitch"), "step 0:-24 2.5:24");
    // The lane is stored although it is disabled. The text from laneOf does not show the enabled
    // flag, so only curve and points are checked here.
    setLane(track, "mix.sendA", { { "value", 0.5 }, { "endBeat", 8 }, { "enabled", false } });
    EXPECT_EQ(laneOf(track, "mix.sendA"), "linear 0:0.5 8:0.5");

    // One step for each of the five calls, oldest first. The names use the parameter's label and
    // the target's label, not the ids passed in.
    EXPECT_EQ(undoNames(), (Names{ "Set automation LEVEL for GROUP A", "Set automation PAN for GROUP A",
                                   "Set automation MUTE for GROUP A PAD 2", "Set automation PITCH for GROUP A PAD 2",
                                   "Set automation SEND A for AUDIO TRACK " + track["audioTrackId"].toString() }));

    // Beat 1 of a step lane still holds its first point.
    const auto value = valueAt(pad, "pad.pitch", 96);
    EXPECT_EQ(memberNames(value), juce::StringArray({ "ok", "modelGeneration", "target", "parameterId", "timelineTick",
                                                      "hasValue", "value" }));
    EXPECT_TRUE(static_cast<bool>(value["hasValue"]));
    // Tick 96 is beat 1, at 96 ticks per beat. Linear interpolation between -24 at beat 0 and 24
    // at beat 2.5 would give -4.8 here, so -24 shows that the step curve is honoured.
    EXPECT_DOUBLE_EQ(static_cast<double>(value["value"]), -24.0);

    const auto removed = removeLane(group, "mix.pan");
    // The answer lists the lanes left on this target: the group still has its level lane. Lanes on
    // the pad and the track are not counted.
    EXPECT_EQ(removed["lanes"].size(), 1);
    EXPECT_EQ(laneOf(group, "mix.pan"), "none");
    EXPECT_EQ(undoNames().back(), "Remove automation PAN for GROUP A");
}

TEST_F(McpAutomationHandlersTest, AParameterWithoutALaneHasNoValueAndCannotBeRemoved)
{
    const auto group = groupTarget(1);
    const auto value = valueAt(group, "mix.pan", 0);
    // A parameter without a lane is answered, not refused. The value is then 0, which a real lane
    // could also hold, so a caller has to look at hasValue first.
    EXPECT_FALSE(static_cast<bool>(value["hasValue"]));
    EXPECT_DOUBLE_EQ(static_cast<double>(value["value"]), 0.0);
    // One above the largest 32-bit signed integer, so the tick is refused instead of being wrapped
    // to a negative number.
    EXPECT_EQ(messageOf([&] { valueAt(group, "mix.pan", 2147483648LL); }),
              "timelineTick must be between 0 and 2147483647");

    // A known parameter without a lane and an unknown parameter get the same message on removal.
    expectRefusalsChangeNothing({
        { [&] { removeLane(group, "mix.pan"); }, "Automation lane remove was rejected" },
        { [&] { removeLane(group, "no.such"); }, "Automation lane remove was rejected" },
    });
}

TEST_F(McpAutomationHandlersTest, BadLanesAreRefusedBeforeTheGesture)
{
    const auto group = groupTarget(1);
    const auto set = [&](const char* parameterId, Arguments more) {
        // Returns a call to be made later, so that the check can run it and catch its refusal. An
        // initializer_list only refers to its elements, so they are copied into a vector that the
        // closure owns.
        return [this, group, parameterId, more = std::vector(more)] {
            auto arguments = json::object({ { "target", group }, { "parameterId", parameterId } });
            for (const auto& [name, value] : more)
                arguments.getDynamicObject()->setProperty(name, value);
            handlers::setAutomationLane(host.service())(arguments);
        };
    };
    // Shared by the descending pair (beat 4, then 2) and the repeated beat (2, then 2): points are
    // not sorted or merged for the caller.
    const auto invalid = "Automation lane is invalid: points must be finite and strictly increasing by beat";
    // Curve names are case-sensitive, and an empty points array is refused instead of falling back
    // to a flat lane. The level range of -96 to 12 holds both for a point and for the flat value.
    // Pitch is a parameter of pads but not of groups, so it is unknown for this target. The last
    // two rows fail on the target itself: a kind that cannot be automated, and a track id one
    // above the 32-bit limit.
    expectRefusalsChangeNothing({
        { set("mix.levelDecibels", { { "points", json::array({ point(4, 1), point(2, 0) }) } }), invalid },
        { set("mix.levelDecibels", { { "points", json::array({ point(2, 1), point(2, 0) }) } }), invalid },
        { set("mix.levelDecibels", { { "curve", "Linear" } }), "curve must be linear or step" },
        { set("mix.levelDecibels", { { "curve", 1 } }), "curve must be linear or step" },
        { set("mix.levelDecibels", { { "points", json::array({}) } }), "points must contain at least one point" },
        { set("mix.levelDecibels", { { "points", point(0, 0) } }), "points must be an array" },
        { set("mix.levelDecibels", { { "points", json::array({ 3 }) } }), "Each point must be an object" },
        { set("mix.levelDecibels", { { "points", json::array({ point(0, 13) }) } }),
          "value must be between -96 and 12" },
        { set("mix.levelDecibels", { { "points", json::array({ point(-1, 0) }) } }),
          "beat must be between 0 and 1e+06" },
        { set("mix.levelDecibels", { { "value", 20 } }), "value must be between -96 and 12" },
        { set("mix.levelDecibels", { { "enabled", "yes" } }), "enabled must be a boolean" },
        { set("pad.pitch", {}), "Unknown automation parameterId for target" },
        { [&] { setLane(target("master"), "mix.pan"); }, "Automation target.kind must be pad, group, or audio_track" },
        { [&] { setLane(trackTarget(2147483648LL), "mix.pan"); }, "audioTrackId must be between 1 and 2147483647" },
    });
}

TEST_F(McpAutomationHandlersTest, TheListingsAnswerForTheTargetTheyName)
{
    // The listing of targets needs no arguments, so an empty var is enough.
    const auto targets = handlers::listAutomationTargets(host.service())(juce::var());
    // Comparing the text compares the content of the two answers, including the order of their
    // members.
    EXPECT_EQ(json::toOneLineText(targets), json::toOneLineText(host.service().automationTargetsResult()));

    // Group first, then pad, both counted from 1: (2, 1) is GROUP B PAD 1.
    const auto arguments = json::object({ { "target", padTarget(2, 1) } });
    const auto parameters = handlers::listAutomationParameters(host.service())(arguments);
    EXPECT_EQ(parameters["target"]["label"].toString(), "GROUP B PAD 1");
    // Only a lower bound, so further pad parameters do not break the test.
    EXPECT_GT(parameters["parameters"].size(), 6);
    // A valid target without lanes gives an empty list, not a refusal.
    EXPECT_EQ(handlers::getAutomationLanes(host.service())(arguments)["lanes"].size(), 0);
    // The send channel itself cannot be automated, although mix.sendA is a parameter of an audio
    // track.
    EXPECT_EQ(messageOf([&] {
                  handlers::getAutomationLanes(host.service())(json::object({ { "target", target("send_a") } }));
              }),
              "Automation target.kind must be pad, group, or audio_track");
}

} // namespace
} // namespace nolk::mcp::test
