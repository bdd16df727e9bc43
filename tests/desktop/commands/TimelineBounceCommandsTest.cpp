// The SONG page's bounces through the real controller and session: offline onto a new track or
// in place, what a failure leaves (nothing), and that the temporary render never stays.
#include "tests/desktop/commands/TimelineCommandsControllerFixture.h"

#include "runtime/TimelineAudioClipRenderResult.h"
#include "runtime/TimelineBounceRenderRequest.h"

#include <gtest/gtest.h>

namespace nolk::test
{
namespace
{

using desktop::DesktopTimelineBounceCommands;
using desktop::TimelineBounceSelection;

// Three short clips on one lane and a selection over all of them, bounced through the controller's
// own ports. The counts of steps and tracks serve as the baseline against which a test measures
// one bounce.
class TimelineBounceCommandsTest : public TimelineCommandsControllerFixture
{
protected:
    TimelineBounceCommandsTest()
    {
        const auto first = placeClip(tone("a", 440.0, 0.5), 0);
        sourceTrackId = first.audioTrackId;
        sourceLaneId = first.audioLaneId;
        // The second and third clips are given the first one's lane, so the in-place tests can
        // treat the three as one lane's content.
        clips = { first.audioClipId, placeClip(tone("b", 330.0, 0.5), 384, sourceLaneId).audioClipId,
                  placeClip(tone("c", 220.0, 0.5), 768, sourceLaneId).audioClipId };
        selection.startTick = 0;
        // The third clip starts at 768, and the range runs 192 ticks beyond that, to 960.
        selection.endTick = 768 + 192;
        selection.audioClipIds = { clips.begin(), clips.end() };
        // Taken last, so that the steps and the track made while placing the clips are not
        // counted.
        stepsBefore = undoNames().size();
        tracksBefore = session().getProject().audioTracks().size();
    }

    // The controller's bounce commands with the render's file noted, or replaced by `render`.
    DesktopTimelineBounceCommands commandsNotingRenders(
        std::function<runtime::TimelineAudioClipRenderResult(const runtime::TimelineBounceRenderRequest&)> render = {})
    {
        // Wraps only the render port in a copy of the controller's ports. The wrapper refers to
        // the fixture through this, so the returned commands must not outlive it.
        auto ports = impl().bounceCommandPorts();
        auto real = ports.render;
        ports.render = [this, real, render](const runtime::TimelineBounceRenderRequest& request) {
            auto result = render ? render(request) : real(request);
            // The path is noted before the result goes back, so a test can still ask for the file
            // after the command has removed it.
            renders.push_back(result.file);
            return result;
        };
        return DesktopTimelineBounceCommands(std::move(ports));
    }

    std::uint64_t sourceTrackId = 0;
    std::uint64_t sourceLaneId = 0;
    std::vector<std::uint64_t> clips;
    TimelineBounceSelection selection;
    std::size_t stepsBefore = 0;
    std::size_t tracksBefore = 0;
    std::vector<juce::File> renders;
};

TEST_F(TimelineBounceCommandsTest, BounceToNewTrackAddsOneClipOnABounceTrackAndMutesTheSourcesAsOneStep)
{
    std::uint64_t instrumentTrackId = 0;
    ASSERT_TRUE(session().createInstrumentTrackForSongTimeline(sequencer(), instrumentTrackId));
    const auto midiClipId = arrangement().createMidiClip(instrumentTrackId, 0, 384);
    ASSERT_NE(midiClipId, 0u);
    selection.midiClipIds = { midiClipId };
    // The instrument track belongs to the setup and not to the bounce, so both baselines are moved
    // past it before the bounce runs.
    ++tracksBefore;
    stepsBefore = undoNames().size();

    auto commands = commandsNotingRenders();
    commands.bounceTimelineSelectionToNewTrack(selection);

    const auto& tracks = session().getProject().audioTracks();
    ASSERT_EQ(tracks.size(), tracksBefore + 1);
    const auto& bounced = tracks.back();
    EXPECT_EQ(juce::String(bounced.name()), "BOUNCE " + juce::String(bounced.id()));
    const auto lane = laneOf(bounced.id());
    ASSERT_EQ(arrangement().getAudioClipCountForLane(lane), 1);
    EXPECT_EQ(arrangement().getAudioClipForLaneAt(lane, 0)->timelineStartTick, 0);
    // A bounce to a new track keeps its sources and only mutes them, the MIDI clip included. The
    // in-place bounce removes them.
    for (const auto clip : clips)
        EXPECT_TRUE(clipMuted(clip)) << clip;
    EXPECT_TRUE(arrangement().findMidiClip(midiClipId)->muted);
    ASSERT_EQ(undoNames().size(), stepsBefore + 1);
    EXPECT_EQ(undoNames().back(), "Bounce to new track");
    ASSERT_EQ(renders.size(), 1u);
    EXPECT_FALSE(renders[0].existsAsFile()) << "the temporary render goes";

    // One undo has to take back both the track and the mutes, which shows that they belong to the
    // same step.
    ASSERT_TRUE(impl().undoFromUi());
    EXPECT_EQ(session().getProject().audioTracks().size(), tracksBefore);
    EXPECT_FALSE(clipMuted(clips[0]));
    EXPECT_FALSE(arrangement().findMidiClip(midiClipId)->muted);
}

TEST_F(TimelineBounceCommandsTest, BounceInPlaceReplacesTheSelectionOnTheLaneAsOneStep)
{
    // The third clip is left out, and the range ends at 768, where it begins.
    selection.audioClipIds = { clips[0], clips[1] };
    selection.endTick = 768;
    auto commands = commandsNotingRenders();
    commands.bounceTimelineSelectionInPlace(selection, sourceLaneId);

    EXPECT_EQ(arrangement().findAudioClip(clips[0]), nullptr);
    EXPECT_EQ(arrangement().findAudioClip(clips[1]), nullptr);
    ASSERT_NE(arrangement().findAudioClip(clips[2]), nullptr) << "what was not selected stays";
    // Two clips remain: the bounced one at tick 0 in place of the selected pair, and the untouched
    // third.
    ASSERT_EQ(arrangement().getAudioClipCountForLane(sourceLaneId), 2);
    EXPECT_EQ(arrangement().getAudioClipForLaneAt(sourceLaneId, 0)->timelineStartTick, 0);
    EXPECT_EQ(session().getProject().audioTracks().size(), tracksBefore);
    ASSERT_EQ(undoNames().size(), stepsBefore + 1);
    EXPECT_EQ(undoNames().back(), "Bounce in place");
    ASSERT_EQ(renders.size(), 1u);
    EXPECT_FALSE(renders[0].existsAsFile());
}

TEST_F(TimelineBounceCommandsTest, AnEmptyRangeOrNoLaneBouncesNothing)
{
    auto commands = commandsNotingRenders();
    // The first range is empty, from 384 to 384, and the second runs backwards, from 768 to 0.
    // Both still carry selected clips, so the range alone must stop the bounce.
    for (const auto& [start, end] : { std::pair<std::int64_t, std::int64_t> { 384, 384 }, { 768, 0 } })
    {
        auto empty = selection;
        empty.startTick = start;
        empty.endTick = end;
        commands.bounceTimelineSelectionToNewTrack(empty);
        commands.bounceTimelineSelectionInPlace(empty, sourceLaneId);
    }
    // Lane id 0 stands for no lane, here with a selection that is otherwise valid.
    commands.bounceTimelineSelectionInPlace(selection, 0);
    // The render is not even called, and no problem is shown: these are treated as nothing to do,
    // not as failures.
    EXPECT_TRUE(renders.empty());
    EXPECT_EQ(undoNames().size(), stepsBefore);
    EXPECT_EQ(session().getProject().audioTracks().size(), tracksBefore);
    EXPECT_FALSE(problem().isVisible());
}

TEST_F(TimelineBounceCommandsTest, FailuresLeaveNoTrackNoStepAndNoRenderAndShowWhyUnderBounceFailed)
{
    struct Case
    {
        const char* name;
        bool renderOk;
        juce::String renderMessage;
        juce::String shown; // empty: the import's own message, whatever it is
    };
    // The first two rows fail in the render, with and without a reason. The third reports a good
    // render, but its file holds plain text, so the failure comes only at the import.
    const std::vector<Case> cases {
        { "render failed", false, "Selected clips have no renderable range.", "Selected clips have no renderable range." },
        { "render failed without a reason", false, "", "Bounce failed." },
        { "import failed", true, "", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The list and the overlay live as long as the fixture, so both are cleared to let each
        // row see only its own.
        renders.clear();
        Access::pluginProblemOverlay(impl()).dismiss();
        auto commands = commandsNotingRenders([&](const runtime::TimelineBounceRenderRequest&) {
            runtime::TimelineAudioClipRenderResult result;
            result.ok = c.renderOk;
            result.message = c.renderMessage;
            result.file = folder.file(juce::String("render-") + c.name + ".wav");
            // A file is written for failed renders too, since the commands have to remove it on
            // that path as well. Both commands in a row use the same name, so the second render
            // writes it anew.
            result.file.replaceWithText("not a wave file");
            return result;
        });
        commands.bounceTimelineSelectionToNewTrack(selection);
        commands.bounceTimelineSelectionInPlace(selection, sourceLaneId);

        EXPECT_EQ(session().getProject().audioTracks().size(), tracksBefore);
        EXPECT_EQ(undoNames().size(), stepsBefore);
        for (const auto clip : clips)
            EXPECT_FALSE(clipMuted(clip));
        // One render for each of the two commands. Fewer would mean that a command gave up before
        // rendering and the row proved nothing about cleaning up.
        ASSERT_EQ(renders.size(), 2u);
        for (const auto& render : renders)
            EXPECT_FALSE(render.existsAsFile());
        EXPECT_EQ(problem().title, "Bounce failed");
        if (c.shown.isNotEmpty())
            EXPECT_EQ(problem().message, c.shown);
        else
            EXPECT_TRUE(problem().message.isNotEmpty());
    }
}

} // namespace
} // namespace nolk::test
