// The forwarding of UI-only tools, and the bounce and stem-separation requests read from tool
// arguments against an arrangement.
#include "host/HeadlessMcpHost.h"
#include "host/McpProjectScenario.h"
#include "McpJsonText.h"
#include "ToolErrorMessage.h"
#include "mcp/McpJson.h"
#include "mcp/McpTimelineRequests.h"
#include "mcp/ToolError.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <functional>

namespace nolk::mcp::test
{
namespace
{
// The request's range and audio clips, or "error: " and the refusal.
juce::String requestOutcome(const std::function<runtime::TimelineBounceRenderRequest()>& read)
{
    // Folds success and refusal into one string, so a table can hold either as its expected value.
    // A range of 384 to 768 with clip 1 reads "384..768 audio {1}". Other exceptions are not
    // caught and fail the test, because a refusal has to be a ToolError.
    try
    {
        const auto request = read();
        juce::StringArray clips;
        for (const auto id : request.audioClipIds)
            clips.add(juce::String(static_cast<juce::int64>(id)));
        return juce::String(request.startTick) + ".." + juce::String(request.endTick) + " audio {"
               + clips.joinIntoString(", ") + "}";
    }
    catch (const ToolError& error)
    {
        return juce::String("error: ") + error.what();
    }
}

juce::String forwarded(const juce::var& reply, bool withHook = true)
{
    // The hook stays empty when withHook is false, which stands for an application without the
    // workspace. Otherwise it ignores what it is sent and gives back the prepared reply, so the
    // result depends on the reply alone.
    DesktopToolHook hook;
    if (withHook)
        hook = [reply](const juce::String&, const juce::var&) { return reply; };
    try
    {
        // The last two texts belong to different failures: "unavailable" is the error when there
        // is no hook, and "Timeline tool failed" is used when a reply says false but brings no
        // usable error text.
        return "passed: " + json::toOneLineText(forwardToDesktopTool(hook, "set_timeline_tool", {}, "unavailable",
                                                                     "Timeline tool failed"));
    }
    catch (const ToolError& error)
    {
        return juce::String("error: ") + error.what();
    }
}

TEST(McpTimelineRequestsTest, ForwardersTurnOnlyABooleanFalseOkIntoAnError)
{
    // An error needs an object whose "ok" is the boolean false. The number 0, a missing "ok", an
    // array holding false and a bare string all pass through unchanged, and an empty error text is
    // treated like a missing one.
    const struct
    {
        const char* reply;
        const char* expected;
    } cases[] = {
        { R"({"ok": false, "error": "t"})", "error: t" },
        { R"({"ok": false})", "error: Timeline tool failed" },
        { R"({"ok": false, "error": ""})", "error: Timeline tool failed" },
        { R"({"ok": 0})", R"(passed: {"ok": 0})" },
        { R"({"ok": true, "tool": "draw"})", R"(passed: {"ok": true, "tool": "draw"})" },
        { R"({"tool": "draw"})", R"(passed: {"tool": "draw"})" },
        { R"([false])", R"(passed: [false])" },
        { R"("no object")", R"(passed: "no object")" },
    };
    // fromString is used because JSON::parse accepts objects and arrays only, and the last row is
    // a bare string.
    for (const auto& c : cases)
        EXPECT_EQ(forwarded(juce::JSON::fromString(c.reply)), juce::String(c.expected)) << c.reply;

    EXPECT_EQ(forwarded({}, false), "error: unavailable");
}

TEST(McpTimelineRequestsTest, TheServiceForwardsTheActionAndArgumentsOrNamesTheMissingWorkspace)
{
    // Asking for the instance creates JUCE's message manager on this thread if there is none yet,
    // so it is in place before the host is built.
    ASSERT_NE(juce::MessageManager::getInstance(), nullptr);
    HeadlessMcpHost host;
    const auto arguments = parsed(R"({"tool": "draw"})");

    // This host was given no workspace hooks, so both calls are refused with a message naming
    // their own workspace.
    EXPECT_EQ(messageOf([&] { host.service().browserTool("list_browser", arguments); }),
              "Browser workspace is not available");
    EXPECT_EQ(messageOf([&] { host.service().timelineTool("set_timeline_tool", arguments); }),
              "Timeline workspace is not available");

    // With the hooks set, each receives the action and the arguments unchanged.
    juce::StringArray received;
    // The lambdas hold references to the list of received calls, which is declared first and
    // therefore outlives the service that keeps them.
    desktop::DesktopMcpService::Callbacks callbacks;
    callbacks.browserTool = [&](const juce::String& action, const juce::var& args) {
        received.add("browser " + action + " " + json::toOneLineText(args));
        // One hook refuses and the other accepts, so a single pass shows a hook's own error text
        // reaching the caller and a successful reply coming back as it is.
        return parsed(R"({"ok": false, "error": "No such folder"})");
    };
    callbacks.timelineTool = [&](const juce::String& action, const juce::var& args) {
        received.add("timeline " + action + " " + json::toOneLineText(args));
        return parsed(R"({"ok": true})");
    };
    // A second service over the same session and engine as the host's own. The callbacks are moved
    // into it, so both hooks have to be set before this line.
    desktop::DesktopMcpService service(host.session(), host.audioEngine(), std::move(callbacks));
    EXPECT_EQ(messageOf([&] { service.browserTool("list_browser", arguments); }), "No such folder");
    EXPECT_EQ(json::toOneLineText(service.timelineTool("set_timeline_tool", arguments)), R"({"ok": true})");
    // The joined text proves that each hook ran exactly once, in call order, and that neither call
    // reached the other's hook.
    EXPECT_EQ(received.joinIntoString(" | "), R"(browser list_browser {"tool": "draw"} | timeline set_timeline_tool {"tool": "draw"})");
}

// Pattern block 0..384 (pad clip on pad 0), audio track 4: clips at 384..768 and 768..1152,
// MIDI clip 1536..1632 on instrument track 9.
class TimelineRequestFixture : public ::testing::Test
{
protected:
    // The setup runs here and not in a constructor so that ASSERT can be used. A fatal failure in
    // SetUp keeps gtest from running the test body, so the tests can rely on nonzero ids.
    void SetUp() override
    {
        const auto pattern = patterns.createPattern(0, "Beat");
        sequencer::PadEventDefaults defaults;
        defaults.lengthTicks = 24;
        patterns.addEvent(pattern, 0, 0, defaults);
        // The block is made after the event has been added, because its pad clip comes from that
        // event. The stem test later reads this clip at index 0.
        block = arrangement.createSequenceBlockFromPattern(patterns, pattern, 0);
        ASSERT_NE(block, 0u);

        ASSERT_TRUE(arrangement.registerAudioAssetMetadata(mcpLoopAsset()));
        lane = arrangement.createAudioLane(audioTrack, false);
        firstClip = arrangement.createAudioClip(lane, 1, 384, 384, 0, 48000);
        // Starts at 768, exactly where the first clip ends. The stem test needs this shared edge
        // to show that a clip merely touching the range is left out.
        secondClip = arrangement.createAudioClip(lane, 1, 768, 384, 48000, 48000);
        // Track 9 exists nowhere but in this call. The arrangement takes the number as it is,
        // since no project stands behind this fixture.
        midiClip = arrangement.createMidiClip(9, 1536, 96);
        ASSERT_NE(firstClip, 0u);
        ASSERT_NE(secondClip, 0u);
        ASSERT_NE(midiClip, 0u);
    }

    runtime::TimelineBounceRenderRequest bounce(const juce::String& arguments)
    {
        return timelineBounceRequestFromArgs(juce::JSON::parse(arguments), arrangement);
    }

    // The arrangement alone does not settle whether a track exists, so the request asks this
    // callback. It accepts track 4 and nothing else, which makes 5 an unknown track while both are
    // valid as numbers.
    runtime::TimelineBounceRenderRequest stems(const juce::String& arguments)
    {
        return stemSeparationRequestFromArgs(juce::JSON::parse(arguments), arrangement,
                                             [](std::uint64_t id) { return id == audioTrack; });
    }

    juce::String id(std::uint64_t value) const { return juce::String(static_cast<juce::int64>(value)); }

    // Being static and constexpr, it can be read by the lambda above, which captures nothing.
    static constexpr std::uint64_t audioTrack = 4;
    sequencer::SequencerPatternEngine patterns;
    sequencer::SequencerArrangementEngine arrangement;
    std::uint64_t block { 0 };
    std::uint64_t lane { 0 };
    std::uint64_t firstClip { 0 };
    std::uint64_t secondClip { 0 };
    std::uint64_t midiClip { 0 };
};

// The block covers 0 to 384 and the MIDI clip 1536 to 1632, so the range runs from the smaller
// start, 0, to the larger end, 1632. The gap between them belongs to the range although no chosen
// item lies in it.
TEST_F(TimelineRequestFixture, ABounceCoversItsItemsFromTheFirstStartToTheLastEnd)
{
    const auto request = bounce(R"({"sequenceBlockIds": [)" + id(block) + R"(], "midiClipIds": [)" + id(midiClip)
                                + "]}");
    EXPECT_EQ(request.startTick, 0);
    EXPECT_EQ(request.endTick, 1632);
    EXPECT_EQ(request.sequenceBlockIds, std::set<std::uint64_t> { block });
    EXPECT_EQ(request.midiClipIds, std::set<std::uint64_t> { midiClip });
    EXPECT_TRUE(request.padClipIds.empty());
    EXPECT_FALSE(request.playSelectedMuted);

    // An item alone gives its own range: the start is 768 and not 0, so a bounce does not reach
    // back to the beginning of the song.
    EXPECT_EQ(requestOutcome([&] { return bounce(R"({"audioClipIds": [)" + id(secondClip) + "]}"); }), "768..1152 audio {"
                                                                                                 + id(secondClip) + "}");
}

TEST_F(TimelineRequestFixture, ABounceRefusesNothingUnknownItemsAndAnEmptyRange)
{
    // A missing list and an empty list get the same answer, because neither names an item.
    const juce::String nothing = "error: Provide at least one of sequenceBlockIds, padClipIds, audioClipIds or midiClipIds";
    EXPECT_EQ(requestOutcome([&] { return bounce("{}"); }), nothing);
    EXPECT_EQ(requestOutcome([&] { return bounce(R"({"audioClipIds": []})"); }), nothing);
    EXPECT_EQ(requestOutcome([&] { return bounce(R"({"padClipIds": [9]})"); }), "error: Unknown padClipId 9");
    // Kinds are looked up in order, blocks first.
    EXPECT_EQ(requestOutcome([&] { return bounce(R"({"midiClipIds": [77], "sequenceBlockIds": [88]})"); }),
              "error: Unknown sequenceBlockId 88");
    EXPECT_EQ(requestOutcome([&] { return bounce(R"({"audioClipIds": [55]})"); }), "error: Unknown audioClipId 55");
    EXPECT_EQ(requestOutcome([&] { return bounce(R"({"midiClipIds": [66]})"); }), "error: Unknown midiClipId 66");
    // 1e300 is a valid JSON number but fits no integer id. It has to be refused while the list is
    // read, before a conversion could turn it into some other id.
    EXPECT_EQ(requestOutcome([&] { return bounce(R"({"padClipIds": [1e300]})"); }),
              "error: padClipIds must contain integer ids");

    // The length is set directly in the arrangement to get a clip that can be found but spans 384
    // to 384. This comes last in the test because the clip is of no use for other ranges
    // afterwards.
    arrangement.findAudioClipMutable(firstClip)->timelineLengthTicks = 0;
    EXPECT_EQ(requestOutcome([&] { return bounce(R"({"audioClipIds": [)" + id(firstClip) + "]}"); }),
              "error: Selected clips have no renderable range");
}

TEST_F(TimelineRequestFixture, StemSeparationTakesClipIdsOrTheTrackClipsOverlappingTheRange)
{
    const auto padClip = arrangement.getPadClipAt(0)->clipId;
    // Built in ascending id order, the order in which the request lists its clips; the first clip
    // was made first and has the lower id.
    const auto both = "{" + id(firstClip) + ", " + id(secondClip) + "}";

    // A nonempty list of audio clip ids settles the request by itself: in the row with track 99
    // and a range of "nonsense", neither is looked at. Other kinds of ids may widen the range but
    // cannot replace the audio clip, so a pad clip alone is refused.
    const struct
    {
        const char* description;
        // The range can come as an object or as top-level ticks, and both reach the same checks.
        // The track id is checked before the range is read: the row with track 0 has no range at
        // all and is still refused for the track.
        juce::String arguments;
        // With a track, the range stays as requested and is not trimmed to the clips: 0 to 2000 is
        // kept although they cover 384 to 1152. A clip counts when it starts before the range ends
        // and ends after the range starts, so an end of 384 misses the first clip and 385 takes it
        // in.
        juce::String expected;
    } cases[] = {
        { "clip ids", R"({"audioClipIds": [)" + id(secondClip) + "]}", "768..1152 audio {" + id(secondClip) + "}" },
        { "clip ids with a pad clip widen the range", R"({"audioClipIds": [)" + id(secondClip) + R"(], "padClipIds": [)"
                                                          + id(padClip) + "]}",
          "0..1152 audio {" + id(secondClip) + "}" },
        { "no audio clip among the ids", R"({"audioClipIds": [], "padClipIds": [)" + id(padClip) + "]}",
          "error: Provide at least one audioClipId" },
        { "no ids at all", R"({"audioClipIds": []})",
          "error: Provide at least one of sequenceBlockIds, padClipIds, audioClipIds or midiClipIds" },
        { "clip ids win over the track", R"({"audioClipIds": [)" + id(firstClip)
                                             + R"(], "audioTrackId": 99, "range": "nonsense"})",
          "384..768 audio {" + id(firstClip) + "}" },
        { "a range object", R"({"audioTrackId": 4, "range": {"startTick": 0, "endTick": 2000}})", "0..2000 audio " + both },
        { "top-level ticks", R"({"audioTrackId": 4, "startTick": 0, "endTick": 384})",
          "error: No audio clips on audioTrackId overlap the requested range" },
        { "top-level ticks overlapping", R"({"audioTrackId": 4, "startTick": 0, "endTick": 385})",
          "0..385 audio {" + id(firstClip) + "}" },
        { "touching at both ends is left out", R"({"audioTrackId": 4, "range": {"startTick": 768, "endTick": 1152}})",
          "768..1152 audio {" + id(secondClip) + "}" },
        { "an empty range", R"({"audioTrackId": 4, "range": {"startTick": 384, "endTick": 384}})",
          "error: range endTick must be greater than startTick" },
        { "a range that is no object", R"({"audioTrackId": 4, "range": [0, 384]})",
          "error: range must be an object with startTick and endTick" },
        { "a range without its end", R"({"audioTrackId": 4, "range": {"startTick": 0}})",
          "error: Missing required argument: endTick" },
        { "a negative start", R"({"audioTrackId": 4, "startTick": -1, "endTick": 384})",
          "error: startTick must be between 0 and 2147483647" },
        { "an unknown track", R"({"audioTrackId": 5, "startTick": 0, "endTick": 384})", "error: Unknown audioTrackId" },
        { "track id 0", R"({"audioTrackId": 0})", "error: audioTrackId must be between 1 and 2147483647" },
        { "a track id past 32 bits", R"({"audioTrackId": 2147483648})",
          "error: audioTrackId must be between 1 and 2147483647" },
        { "an end past 32 bits", R"({"audioTrackId": 4, "startTick": 0, "endTick": 2147483648})",
          "error: endTick must be between 0 and 2147483647" },
        { "neither", R"({"startTick": 0, "endTick": 384})", "error: Provide audioClipIds or audioTrackId with range" },
    };
    // The stem request does not change the arrangement, so all rows share the fixture's clips and
    // may run in any order.
    for (const auto& c : cases)
        EXPECT_EQ(requestOutcome([&] { return stems(c.arguments); }), c.expected) << c.description;
}

TEST_F(TimelineRequestFixture, TheFirstLaneOfATrackIsFoundInLaneOrder)
{
    // A second lane on the same track makes the choice real: the function has to return the lane
    // made in SetUp. For track 12, which has no lane, it returns 0, and callers must treat that as
    // no lane found.
    const auto secondLane = arrangement.createAudioLane(audioTrack, false);
    ASSERT_NE(secondLane, 0u);
    EXPECT_EQ(firstTimelineAudioLaneIdForTrack(arrangement, audioTrack), lane);
    EXPECT_EQ(firstTimelineAudioLaneIdForTrack(arrangement, 12), 0u);
}

} // namespace
} // namespace nolk::mcp::test
