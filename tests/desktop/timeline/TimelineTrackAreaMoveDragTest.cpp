// Dragging clips on the track area with real events: grid snapping and the free modifier, the
// song's bounds, what moves with the grabbed clip, audio clips across audio rows, and one undo
// step per drag with nothing touched when nothing moved.
#include "tests/desktop/timeline/TimelineEditingFixture.h"

#include <gtest/gtest.h>

namespace
{
using namespace nolk;
using namespace nolk::test;
using desktop::TimelineRowType;
using Mods = juce::ModifierKeys;

// The tests add their own tracks, since they need different layouts of clips and lanes. A zoom of
// 88 px per bar holds unless a test changes it.
class TimelineTrackAreaMoveDragTest : public TimelineEditingFixture
{
protected:
    std::int64_t startOf(std::uint64_t clip) { return arrangement().findAudioClip(clip)->timelineStartTick; }
};

TEST_F(TimelineTrackAreaMoveDragTest, OneSixteenthSnapsFromThreeQuartersOfAStepAndCtrlFollowsTicks)
{
    const auto clip = addAudioTracks(1, 0, 384);
    const auto row = rowIndexOf(TimelineRowType::audioTrack);
    view.pixelsPerBar = 384; // one pixel per tick
    area->notifyViewChanged();
    struct Case
    {
        int pixels;
        std::int64_t moved;
    };
    // A sixteenth is 384 / 16 = 24 ticks and the snap waits for three quarters of it, 18: at one
    // pixel per tick 17 px moves nothing and 18 px moves a full 24 ticks, the same to the left.
    // The cases share one clip, whose start goes 384, 384, 408, 384.
    const Case cases[] = { { 17, 0 }, { 18, 24 }, { -18, -24 } };
    for (const auto& c : cases)
    {
        const auto before = startOf(clip);
        drag(at(row, before, 10), at(row, before, 10 + c.pixels));
        EXPECT_EQ(startOf(clip) - before, c.moved) << c.pixels << " px";
    }
    EXPECT_EQ(steps.size(), 3u) << "each drag is one gesture";
    EXPECT_EQ(openGestures, 0);

    // The clip is selected now: a Ctrl-drag on it moves it by the pointer's ticks.
    const auto before = startOf(clip);
    // The 17 px that came to nothing on the grid now count tick for tick.
    drag(at(row, before, 10), at(row, before, 27), Mods::ctrlModifier);
    EXPECT_EQ(startOf(clip) - before, 17);
}

TEST_F(TimelineTrackAreaMoveDragTest, NoTargetStartsBeforeZeroOrEndsAfterTheSong)
{
    const auto clip = addAudioTracks(1, 0, 0);
    const auto row = rowIndexOf(TimelineRowType::audioTrack);
    // The pointer goes 36 px left, about 157 ticks, which would put the start before zero.
    drag(at(row, 0, 40), at(row, 0, 4));
    EXPECT_EQ(startOf(clip), 0);

    const auto item = audioItem(clip);
    const auto press = at(row, 0, 10).roundToInt();
    // Direct calls let the pointer go a million pixels out, far beyond the window. The limits
    // apply to the clip's whole span: its start stays at 0 or later and its 384 ticks must still
    // end within the song, so the largest delta is the song's length less 384.
    area->beginMoveDrag(item, press);
    area->updateMoveDrag({ press.x + 1000000, press.y }, {});
    EXPECT_EQ(area->moveDragTickDelta(), area->totalSongTicks() - 384);
    area->updateMoveDrag({ press.x - 1000000, press.y }, {});
    EXPECT_EQ(area->moveDragTickDelta(), 0);
}

TEST_F(TimelineTrackAreaMoveDragTest, AnUnselectedClipGrabbedMovesAloneAndBecomesTheSelection)
{
    const auto a = addAudioTracks(1, 0, 0);
    const auto b = addAudioClip(0, 768);
    const auto c = addAudioClip(0, 1536);
    area->rebuildRows();
    const auto row = rowIndexOf(TimelineRowType::audioTrack);
    area->setTimelineSelection({ audioItem(a), audioItem(b) });
    // The grabbed clip is outside the selection, so the press replaces the selection with it and
    // the two clips selected before stay at 0 and 768.
    drag(at(row, 1536), at(row, 1536, 4 + 88));
    EXPECT_EQ(startOf(c), 1920);
    EXPECT_EQ(startOf(a), 0);
    EXPECT_EQ(startOf(b), 768);
    ASSERT_EQ(area->getSelectedTimelineItems().size(), 1u);
    EXPECT_TRUE(sameTimelineItem(area->getSelectedTimelineItems()[0], audioItem(c)));
}

TEST_F(TimelineTrackAreaMoveDragTest, AnAudioClipDroppedOnTheThirdAudioRowMovesToItsLaneSkippingRowsWithoutOne)
{
    const auto clip = addAudioTracks(4, 0, 0);
    // This leaves lanes on the first, third and fourth tracks while the rows still number four.
    // Counted by lanes the fourth row is two steps from the first, counted by rows it would be
    // three.
    ASSERT_TRUE(arrangement().deleteAudioLane(laneOf(1), true));
    announce();
    area->rebuildRows();
    const auto first = rowIndexOf(TimelineRowType::audioTrack, 0);
    const auto fourth = rowIndexOf(TimelineRowType::audioTrack, 3);
    ASSERT_EQ(area->getRows()[rowIndexOf(TimelineRowType::audioTrack, 1)].audioLaneId, 0u);
    const auto target = laneOf(3);
    drag(at(first, 0), at(fourth, 0, 4 + 88));
    const auto* moved = arrangement().findAudioClip(clip);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->audioLaneId, target) << "the third row with a lane is the fourth track";
    EXPECT_EQ(moved->timelineStartTick, 384);
    EXPECT_EQ(steps, std::vector<std::string> { "Move timeline clip" });
}

TEST_F(TimelineTrackAreaMoveDragTest, WithAPadClipGrabbedAudioClipsMoveInTimeOnly)
{
    const auto clip = addAudioTracks(2, 0, 0);
    const auto lane = laneOf(0);
    area->toggleGroup(area->getRows()[0].groupId);
    const auto padRow = rowIndexOf(TimelineRowType::padTrack);
    const auto secondAudio = rowIndexOf(TimelineRowType::audioTrack, 1);
    const auto grabbed = area->arrangementItemAt(at(padRow, 0).roundToInt());
    ASSERT_TRUE(grabbed.has_value());
    ASSERT_EQ(grabbed->kind, desktop::TimelineItemKind::padClip);
    const auto padClipId = grabbed->padClipId;
    // The pad clip is the primary item and the one under the pointer, so the drag has no audio
    // lane to count from. The audio clip follows by 384 ticks and keeps its lane, though the
    // pointer ends on the second audio row.
    area->setTimelineSelection({ padItem(padClipId), audioItem(clip) }, padItem(padClipId));
    drag(at(padRow, 0), at(secondAudio, 0, 4 + 88));
    EXPECT_EQ(arrangement().findPadClip(padClipId)->timelineStartTick, 384);
    EXPECT_EQ(startOf(clip), 384);
    EXPECT_EQ(arrangement().findAudioClip(clip)->audioLaneId, lane);
    EXPECT_TRUE(area->isTimelineItemSelected(padItem(padClipId))) << "the selection follows the moved start";
}

TEST_F(TimelineTrackAreaMoveDragTest, AReleaseWithoutMovementCallsNoArrangementOperation)
{
    addAudioTracks(1, 0, 0);
    const auto row = rowIndexOf(TimelineRowType::audioTrack);
    const auto revision = arrangement().getRevision();
    // The pointer moves about 2 px, some 9 ticks at this zoom, below the 18 ticks the first snap
    // needs.
    drag(at(row, 0), at(row, 0, 6));
    EXPECT_EQ(arrangement().getRevision(), revision);
    EXPECT_EQ(openGestures, 0) << "the gesture opened at the press is closed";
    EXPECT_FALSE(area->isMoveDragActive());
}

TEST_F(TimelineTrackAreaMoveDragTest, APatternInstanceMovesAllItsClips)
{
    const auto groupRow = rowIndexOf(TimelineRowType::group);
    // Two bars of 88 px are 768 ticks, and the clips of the block have to arrive there together.
    drag(at(groupRow, 0), at(groupRow, 0, 4 + 2 * 88));
    for (const auto id : arrangement().findSequenceBlock(block)->padClipIds)
        EXPECT_EQ(arrangement().findPadClip(id)->timelineStartTick, 768);
    auto moved = instanceItem();
    moved.startTick = 768;
    EXPECT_TRUE(area->isTimelineItemSelected(moved)) << "the instance is named by its new start";
}

} // namespace
