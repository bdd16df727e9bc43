// The song timeline's view state and rows: which rows a project gets, their titles, subtitles and
// heights at each scale, the group prefix of the target labels, and the disarming of a deleted
// instrument track.
#include "TimelineTrackAreaFixture.h"

#include "desktop/timeline/TimelineRow.h"
#include "desktop/timeline/TimelineViewState.h"
#include "sequencer/PadClip.h"

#include <gtest/gtest.h>

namespace
{
using namespace nolk;
using desktop::TimelineRow;
using desktop::TimelineRowType;

// Checks which rows the song timeline shows and how they are labelled and sized. The first tests
// call the view state and row helpers directly; the later ones change a real session and
// arrangement and read the track area's rows back. There the order counts: the engine is attached
// first, pattern clips are created and then announced, and the rows are fetched again after a
// change, since toggling, scaling or deleting alters them. The helper here fills a plugin state
// whose names decide the title of an instrument row.
domain::ExternalPluginInsertState plugin(const std::string& name, const std::string& descriptive)
{
    domain::ExternalPluginInsertState state;
    state.name = name;
    state.descriptiveName = descriptive;
    state.formatName = "VST3";
    state.identifier = "/plugins/" + name + ".vst3";
    state.fileOrIdentifier = state.identifier;
    return state;
}

TEST(TimelineViewStateTest, ANewRecordStartsAtTheDefaultZoomLengthAndTool)
{
    const desktop::TimelineViewState view;
    EXPECT_EQ(view.pixelsPerBar, 88);
    EXPECT_EQ(view.barCount, 96);
    EXPECT_EQ(view.scrollX, 0);
    EXPECT_EQ(view.scrollY, 0);
    EXPECT_EQ(view.tool, desktop::TimelineEditTool::SELECT);
    EXPECT_FALSE(view.automationMode);
    // The numeric values are pinned too, so inserting or moving a tool among these six breaks the
    // test.
    const std::vector<desktop::TimelineEditTool> order { desktop::TimelineEditTool::SELECT, desktop::TimelineEditTool::CUT,
                                                         desktop::TimelineEditTool::ERASE, desktop::TimelineEditTool::LISTEN,
                                                         desktop::TimelineEditTool::BEND, desktop::TimelineEditTool::DRAW };
    for (std::size_t i = 0; i < order.size(); ++i)
        EXPECT_EQ(static_cast<int>(order[i]), static_cast<int>(i));
}

TEST(TimelineRowLabelTest, GroupsGetThePrefixOnlyWhenTheirNameLacksItAndTheOtherRowsTheirKind)
{
    struct Case
    {
        TimelineRowType type;
        std::string title;
        std::string label;
    };
    // Only the whole word counts as the prefix, in either case: "Group b" is just upper-cased, but
    // "GROUPIE" still gets GROUP in front. The value 9 matches none of the kinds above and takes
    // the general label.
    const std::vector<Case> cases {
        { TimelineRowType::group, "GROUP A", "GROUP A" },
        { TimelineRowType::group, "Group b", "GROUP B" },
        { TimelineRowType::group, "Drums", "GROUP DRUMS" },
        { TimelineRowType::group, "GROUPIE", "GROUP GROUPIE" },
        { TimelineRowType::padTrack, "01  Kick", "PAD 01  KICK" },
        { TimelineRowType::audioTrack, "VOX", "AUDIO TRACK VOX" },
        { TimelineRowType::instrumentTrack, "SYNTH", "MIDI TRACK SYNTH" },
        { static_cast<TimelineRowType>(9), "X", "TIMELINE ROW" },
    };
    for (const auto& c : cases)
    {
        TimelineRow row;
        row.type = c.type;
        row.title = c.title;
        EXPECT_EQ(desktop::timelineRowTargetLabel(row), c.label) << c.title;
    }
}

TEST(TimelineRowHeightTest, ScalesRoundAndClampEachKindOfRow)
{
    struct Case
    {
        float scale;
        int group;
        int pad;
        int track;
    };
    // The base heights are 32, 26 and 44. At 0.72 they give 23.04, 18.72 and 31.68, rounded to 23,
    // 19 and 32. At 0.5 the pad's 13 is raised to 16 and the track's 22 to 26, their lower limits.
    for (const auto& c : std::vector<Case> { { 1.0f, 32, 26, 44 }, { 0.72f, 23, 19, 32 }, { 3.4f, 109, 88, 150 },
                                             { 0.5f, 16, 16, 26 } })
    {
        EXPECT_EQ(desktop::timelineScaledRowHeight(32, c.scale), c.group) << c.scale;
        EXPECT_EQ(desktop::timelineScaledRowHeight(26, c.scale), c.pad) << c.scale;
        EXPECT_EQ(desktop::timelineTrackRowHeight({}, 7, c.scale), c.track) << c.scale;
    }
    // A stored height is kept within 26 to 250 but not scaled: 10 at scale 3.4 would be 34, yet
    // the result is 26.
    EXPECT_EQ(desktop::timelineTrackRowHeight({ { 7, 300 } }, 7, 1.0f), 250);
    EXPECT_EQ(desktop::timelineTrackRowHeight({ { 7, 10 } }, 7, 3.4f), 26);
}

TEST(TimelineRowMatchTest, PadClipsBelongToTheirGroupAndPadRowsOnly)
{
    sequencer::PadClip clip;
    // Sixteen pads make a group, counted from zero in this index and from one in the ids: 17 is 16
    // + 1, hence group 2, pad 2.
    clip.globalPadIndex = 17; // group B, pad 2
    TimelineRow group;
    group.type = TimelineRowType::group;
    group.groupId = { 2 };
    TimelineRow otherGroup = group;
    otherGroup.groupId = { 1 };
    TimelineRow pad;
    pad.type = TimelineRowType::padTrack;
    pad.padTrackId = domain::PadTrackId(domain::GroupId { 2 }, 2);
    TimelineRow track;
    track.type = TimelineRowType::audioTrack;
    EXPECT_TRUE(desktop::timelineRowMatchesPadClip(group, clip));
    EXPECT_FALSE(desktop::timelineRowMatchesPadClip(otherGroup, clip));
    EXPECT_TRUE(desktop::timelineRowMatchesPadClip(pad, clip));
    // The audio track row has no pad or group to compare, so its type alone rules the clip out.
    EXPECT_FALSE(desktop::timelineRowMatchesPadClip(track, clip));
    clip.globalPadIndex = 200;
    EXPECT_FALSE(desktop::timelineRowMatchesPadClip(group, clip));
    // An id that cannot be turned into a pad index gives -1, which callers have to check before
    // using it as one.
    EXPECT_EQ(desktop::timelineGlobalPadIndex(domain::PadTrackId("not-an-id")), -1);
}

TEST(TimelineRowsRebuildTest, AnEmptyCallbackIsAProgrammingError)
{
    auto project = domain::createDefaultDesktopProject();
    // Calling an empty std::function throws bad_function_call. Even a default project gets that
    // far, so callers have to pass a working function.
    EXPECT_THROW(desktop::rebuildTimelineRows(project, { 0 }, {}, 32, 26, {}, {}, {}), std::bad_function_call);
}

using TimelineTrackAreaRowsTest = test::TimelineTrackAreaFixture;

TEST_F(TimelineTrackAreaRowsTest, NoClipsAndNoTracksGiveNoRows)
{
    attachEngine();
    // The project already has groups at this point; without clips on the timeline they get no row.
    EXPECT_TRUE(area->getRows().empty());
}

TEST_F(TimelineTrackAreaRowsTest, PadClipsOfACollapsedGroupGiveOneHeaderRowAndExpandingShowsEachPad)
{
    attachEngine();
    // Pads 0 and 3 leave a gap on purpose of the check: the rows carry the pads' own numbers, 01
    // and 04, not a running count.
    const auto pattern = addPattern(0, "Beat", { 0, 3 });
    ASSERT_NE(arrangement().createDetachedPatternClips(patterns(), pattern, 0), 0u);
    announce();

    ASSERT_EQ(area->getRows().size(), 1u);
    // This reference is read only before the toggle; afterwards the rows are fetched anew because
    // the toggle changes the list.
    const auto& header = area->getRows()[0];
    EXPECT_EQ(header.type, TimelineRowType::group);
    EXPECT_EQ(header.title, session.getProject().groups()[0].name());
    EXPECT_EQ(header.subtitle, "2 PAD TRACKS");
    EXPECT_EQ(header.height, 32);
    // A header row carries a pad id as well, that of the group's first pad, so a valid padTrackId
    // does not mean a pad row.
    EXPECT_EQ(header.padTrackId, domain::PadTrackId(domain::GroupId { 1 }, 1));

    area->toggleGroup(domain::GroupId { 1 });
    const auto& pads = session.getProject().groups()[0].padTracks();
    ASSERT_EQ(area->getRows().size(), 3u);
    EXPECT_EQ(area->getRows()[1].title, "01  " + pads[0].name());
    EXPECT_EQ(area->getRows()[2].title, "04  " + pads[3].name());
    EXPECT_EQ(area->getRows()[2].height, 26);
    EXPECT_EQ(area->getRows()[2].padTrackId, pads[3].id());

    area->toggleGroup(domain::GroupId { 1 });
    EXPECT_EQ(area->getRows().size(), 1u);
}

TEST_F(TimelineTrackAreaRowsTest, HeightsFollowTheScaleAndAStoredTrackHeightIsClamped)
{
    attachEngine();
    const auto pattern = addPattern(0, "Beat", { 0 });
    arrangement().createDetachedPatternClips(patterns(), pattern, 0);
    announce();
    std::uint64_t track = 0;
    ASSERT_TRUE(session.createAudioTrackForSongTimeline(sequencer, track, domain::AudioTrackChannelMode::mono));
    area->toggleGroup(domain::GroupId { 1 });

    struct Case
    {
        float scale;
        int group;
        int pad;
        int track;
    };
    for (const auto& c : std::vector<Case> { { 1.0f, 32, 26, 44 }, { 0.72f, 23, 19, 32 }, { 3.4f, 109, 88, 150 } })
    {
        area->setRowHeightScale(c.scale);
        // The indices below rely on the order header, its single pad, audio track, so the count is
        // asserted first.
        ASSERT_EQ(area->getRows().size(), 3u);
        EXPECT_EQ(area->getRows()[0].height, c.group) << c.scale;
        EXPECT_EQ(area->getRows()[1].height, c.pad) << c.scale;
        EXPECT_EQ(area->getRows()[2].height, c.track) << c.scale;
    }
    EXPECT_EQ(area->getRows()[2].subtitle, "MONO TRACK");
    // The scale is still 3.4 from the loop, but a stored height replaces the scaled one: 10 ends
    // at the minimum of 26, not at 34.
    area->setAudioTrackRowHeight(track, 300);
    EXPECT_EQ(area->getRows()[2].height, 250);
    area->setAudioTrackRowHeight(track, 10);
    EXPECT_EQ(area->getRows()[2].height, 26);
}

TEST_F(TimelineTrackAreaRowsTest, TracksFollowTheGroupsWithTheirPluginNamesKindsAndLanes)
{
    attachEngine();
    std::uint64_t audio = 0;
    std::uint64_t synth = 0;
    std::uint64_t bare = 0;
    ASSERT_TRUE(session.createAudioTrackForSongTimeline(sequencer, audio, domain::AudioTrackChannelMode::stereo));
    ASSERT_TRUE(session.createInstrumentTrackForSongTimeline(sequencer, synth));
    ASSERT_TRUE(session.createInstrumentTrackForSongTimeline(sequencer, bare));
    ASSERT_TRUE(session.assignInstrumentPluginToInstrumentTrack(synth, plugin("Synth", "Big Synth")));
    // The track's own lane comes first; a second lane on the same track does not take the row.
    ASSERT_GE(arrangement().getAudioLaneCount(), 1);
    const auto lane = arrangement().getAudioLaneAt(0)->audioLaneId;
    ASSERT_EQ(arrangement().getAudioLaneAt(0)->outputRouteId, audio);
    // The second lane shares the track's route, so a row that took the last match instead of the
    // first would show the wrong id.
    ASSERT_NE(arrangement().createAudioLane(audio, false), 0u);
    // Rebuilt by hand so that the rows read below are sure to come after the second lane exists.
    area->rebuildRows();

    const auto& rows = area->getRows();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].type, TimelineRowType::audioTrack);
    EXPECT_EQ(rows[0].subtitle, "STEREO TRACK");
    EXPECT_EQ(rows[0].audioLaneId, lane);
    EXPECT_EQ(rows[1].type, TimelineRowType::instrumentTrack);
    // With both plugin names set, the descriptive one is taken and upper-cased.
    EXPECT_EQ(rows[1].title, "BIG SYNTH");
    EXPECT_EQ(rows[1].subtitle, "MIDI TRACK");
    EXPECT_EQ(rows[1].audioLaneId, 0u);
    // An instrument track without a plugin falls back to its own name, upper-cased.
    EXPECT_EQ(rows[2].title, juce::String(session.findAudioTrack(bare)->name()).toUpperCase().toStdString());

    // No rebuild is called here: assigning the plugin has to refresh the rows by itself.
    ASSERT_TRUE(session.assignInstrumentPluginToInstrumentTrack(synth, plugin("Synth", "")));
    EXPECT_EQ(area->getRows()[1].title, "SYNTH");
}

TEST_F(TimelineTrackAreaRowsTest, DeletingTheArmedInstrumentTrackDisarmsItOnce)
{
    attachEngine();
    std::uint64_t armed = 0;
    std::uint64_t other = 0;
    ASSERT_TRUE(session.createInstrumentTrackForSongTimeline(sequencer, armed));
    ASSERT_TRUE(session.createInstrumentTrackForSongTimeline(sequencer, other));
    int fired = 0;
    area->onInstrumentTrackArmChanged = [&] { ++fired; };
    area->setArmedInstrumentTrackId(armed);

    // Deleting the other track comes first, while the counter is still zero, to show that only the
    // armed track's removal disarms.
    ASSERT_TRUE(session.deleteAudioTrackFromSongTimeline(sequencer, other));
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(area->getArmedInstrumentTrackId(), armed);

    ASSERT_TRUE(session.deleteAudioTrackFromSongTimeline(sequencer, armed));
    // One more rebuild after the deletion: by now the armed id is gone, and the callback still has
    // to have fired only once.
    area->rebuildRows();
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(area->getArmedInstrumentTrackId(), 0u);
}

TEST_F(TimelineTrackAreaRowsTest, SelectingAPadOffTheTimelineLeavesTheScopeAlone)
{
    attachEngine();
    const auto pattern = addPattern(0, "Beat", { 0 });
    arrangement().createDetachedPatternClips(patterns(), pattern, 0);
    announce();
    // Group 2 has no clip on the timeline. The session accepts the selection, yet the area's scope
    // stays unset.
    ASSERT_TRUE(session.selectPadTrack(domain::PadTrackId(domain::GroupId { 2 }, 5)));
    EXPECT_FALSE(area->getScopePadTrackId().isValid());
    // Group 1 has not been expanded, so a pad can take the scope without a row of its own on show.
    ASSERT_TRUE(session.selectPadTrack(domain::PadTrackId(domain::GroupId { 1 }, 1)));
    EXPECT_EQ(area->getScopePadTrackId(), domain::PadTrackId(domain::GroupId { 1 }, 1));
    EXPECT_EQ(area->getScopeGroupId(), domain::GroupId { 1 });
    // The earlier scope survives: a pad that is not on the timeline neither replaces nor clears
    // it.
    ASSERT_TRUE(session.selectPadTrack(domain::PadTrackId(domain::GroupId { 2 }, 5)));
    EXPECT_EQ(area->getScopePadTrackId(), domain::PadTrackId(domain::GroupId { 1 }, 1));
}

} // namespace
