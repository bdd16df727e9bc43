// The track area's rectangles, tick and row mapping, clip widths, scroll range growth, scroll bar
// thumbs and the hit tests that turn a point into a timeline item.
#include "TimelineTrackAreaFixture.h"

#include "desktop/timeline/TimelineGeometry.h"

#include <gtest/gtest.h>

namespace
{
using namespace nolk;
using Box = juce::Rectangle<int>;

// The scroll bars take 14 pixels on the right and at the bottom, and the header band 42 at the
// top. For the 300 x 80 area with a 220 list that leaves a canvas of 300 - 220 - 14 = 66 by 80 -
// 42 - 14 = 24.
TEST(TimelineGeometryTest, AreasOfTheTrackAreaFollowTheSidebarBandAndScrollBars)
{
    struct Case
    {
        Box bounds;
        int trackList;
        Box canvas;
        Box header;
        Box content;
    };
    // The third area is smaller than its list and header: edges are pulled back to 200 - 14 = 186
    // and 40 - 14 = 26, so sizes reach zero instead of going negative. The second checks that an
    // origin other than 0, 0 is carried through.
    const std::vector<Case> cases {
        { { 0, 0, 300, 80 }, 220, { 220, 42, 66, 24 }, { 220, 0, 66, 42 }, { 220, 0, 66, 66 } },
        { { 10, 20, 1000, 400 }, 256, { 266, 62, 730, 344 }, { 266, 20, 730, 42 }, { 266, 20, 730, 386 } },
        { { 0, 0, 200, 40 }, 220, { 186, 26, 0, 0 }, { 186, 0, 0, 26 }, { 186, 0, 0, 26 } },
        { { 0, 0, 0, 0 }, 220, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        const auto rects = desktop::timelineAreaRects(c.bounds, c.trackList);
        EXPECT_EQ(rects.canvas, c.canvas) << c.bounds.toString();
        EXPECT_EQ(rects.headerBand, c.header) << c.bounds.toString();
        EXPECT_EQ(rects.content, c.content) << c.bounds.toString();
        EXPECT_GE(rects.canvas.getWidth(), 0);
        EXPECT_GE(rects.canvas.getHeight(), 0);
    }
}

TEST(TimelineGeometryTest, TicksMapToXAndBackAtEachSignatureAndScroll)
{
    desktop::TimelineViewState view;
    view.pixelsPerBar = 96;
    view.barCount = 100;
    struct Case
    {
        std::int64_t ticksPerBar;
        int scrollX;
        std::int64_t tick;
        int x;
    };
    // x is 220 + tick * 96 / ticksPerBar - scrollX, rounded to the nearest pixel: ticks 1, 2 and 3
    // lie 0.25, 0.5 and 0.75 pixels in and give 220, 221 and 221.
    for (const auto& c : std::vector<Case> { { 384, 0, 384, 316 }, { 288, 0, 288, 316 }, { 384, 96, 768, 316 },
                                             { 384, 0, 1, 220 }, { 384, 0, 2, 221 }, { 384, 0, 3, 221 } })
    {
        view.scrollX = c.scrollX;
        EXPECT_EQ(desktop::timelineXForTick(220, view, c.ticksPerBar, static_cast<double>(c.tick)), c.x) << c.tick;
    }
    view.scrollX = 0;
    // An x left of the canvas, which starts at 220, clamps to tick 0; one far to the right clamps
    // to the end of the 100 bars.
    EXPECT_EQ(desktop::timelineRawTickForX(100, 220, view, 384), 0);
    EXPECT_EQ(desktop::timelineRawTickForX(316, 220, view, 384), 384);
    EXPECT_EQ(desktop::timelineRawTickForX(1000000, 220, view, 384), 100 * 384);
    // A zoom of 0 must not divide by zero; it counts as one pixel per bar, so one pixel in is a
    // whole bar.
    view.pixelsPerBar = 0;
    EXPECT_EQ(desktop::timelineRawTickForX(221, 220, view, 384), 384);
}

// One tick is far less than a pixel wide at the default zoom, so the widths of 10, 8, 8 and 28 are
// the minimums. The heights come from the row or band: 44 less 4 above and below gives 36 for
// audio, 44 less 3 on both sides gives 38 for MIDI and pad clips.
TEST(TimelineGeometryTest, ClipsNeverDrawNarrowerThanTheirMinimumWidths)
{
    desktop::TimelineViewState view;
    const Box canvas(220, 42, 500, 200);
    const Box row(220, 42, 500, 44);
    EXPECT_EQ(desktop::timelineAudioClipRect(canvas, row, view, 384, 0, 1), Box(220, 46, 10, 36));
    EXPECT_EQ(desktop::timelineMidiClipRect(canvas, row, view, 384, 0, 1), Box(220, 45, 8, 38));
    EXPECT_EQ(desktop::timelinePadClipRect(canvas, row, view, 384, 0, 1), Box(220, 45, 8, 38));
    EXPECT_EQ(desktop::timelineSequenceBlockRect({ 220, 0, 500, 42 }, view, 384, 0, 1), Box(220, 6, 28, 30));
    // Above the minimum the length decides: 768 ticks are two bars of 88 pixels.
    EXPECT_EQ(desktop::timelineAudioClipRect(canvas, row, view, 384, 384, 768).getWidth(), 176);
}

// With 100 bars, a right edge at bar 93 leaves the range alone and one at bar 94 already extends
// it, so growth starts before the end comes into view. Bar 300 goes straight to 350 in a single
// call.
TEST(TimelineGeometryTest, TheRangeGrowsInStepsOfFiftyBarsAndTheOffsetsStayInRange)
{
    struct Case
    {
        int barCount;
        int rightBar;
        int grownTo;
    };
    // The width is list, canvas and scroll bar, which makes the canvas exactly one bar wide at
    // this zoom.
    const Box bounds(0, 0, 220 + 100 + 14, 200);
    for (const auto& c : std::vector<Case> { { 100, 95, 150 }, { 100, 300, 350 }, { 100, 93, 100 }, { 100, 94, 150 } })
    {
        desktop::TimelineViewState view;
        view.pixelsPerBar = 100;
        view.barCount = c.barCount;
        view.scrollX = c.rightBar * 100 - 100; // canvas 100 px: the right edge shows bar rightBar
        // Growth has to look at the requested offset before clamping it: for bar 300 the offset is
        // 29900, while 100 bars allow only 9900, and clamping first would stop the range at 150.
        desktop::clampTimelineScrollOffsets(view, bounds, 220, 0);
        EXPECT_EQ(view.barCount, c.grownTo) << c.rightBar;
    }
    desktop::TimelineViewState view;
    view.scrollX = -50;
    view.scrollY = 900;
    desktop::clampTimelineScrollOffsets(view, bounds, 220, 300);
    EXPECT_EQ(view.scrollX, 0);
    // The lowest row stops at the canvas bottom: 300 pixels of rows less the 144 visible ones
    // gives 156.
    EXPECT_EQ(view.scrollY, 300 - (186 - 42));
}

TEST(TimelineGeometryTest, ThumbsAreEmptyWhenTheContentFitsAndProportionalOtherwise)
{
    desktop::TimelineViewState view;
    view.pixelsPerBar = 24;
    view.barCount = 10; // 240 px of song in a 500 px viewport
    const Box bounds(0, 0, 734, 300);
    auto layout = desktop::timelineScrollbarLayout(bounds, 220, view, 100);
    EXPECT_EQ(layout.horizontalThumb, Box());
    EXPECT_EQ(layout.verticalThumb, Box());
    EXPECT_EQ(layout.viewport, Box(220, 42, 500, 244));
    // The tracks are inset 8 pixels at both ends, hence 500 - 16 = 484 here and 244 - 16 = 228 for
    // the vertical one.
    EXPECT_EQ(layout.horizontalTrack, Box(228, 290, 484, 6));
    EXPECT_EQ(layout.verticalTrack, Box(724, 50, 6, 228));

    view.barCount = 100; // 2400 px
    // 2400 - 500 = 1900 is the furthest scroll position, so the thumb must end flush with its
    // track.
    view.scrollX = 1900;
    layout = desktop::timelineScrollbarLayout(bounds, 220, view, 100000);
    // 484 * 500 / 2400 is 100.8, rounded to 101.
    EXPECT_EQ(layout.horizontalThumb.getWidth(), 101);
    EXPECT_EQ(layout.horizontalThumb.getRight(), layout.horizontalTrack.getRight());
    // The proportional height, 228 * 244 / 100000, would be under one pixel; 28 is the floor that
    // keeps the thumb visible.
    EXPECT_EQ(layout.verticalThumb.getHeight(), 28);
    EXPECT_EQ(layout.verticalThumb.getY(), 50);
}

using TimelineHitTest = test::TimelineTrackAreaFixture;

TEST_F(TimelineHitTest, ACollapsedGroupRowHitsThePatternInstanceAndAnExpandedOneNothing)
{
    attachEngine();
    const auto pattern = addPattern(0, "Beat", { 0, 1 });
    const auto block = arrangement().createSequenceBlockFromPattern(patterns(), pattern, 0);
    announce();
    const auto canvas = area->canvasBounds();
    // The group row is 32 pixels high, so 16 is its middle.
    const juce::Point<int> onGroup(canvas.getX() + 20, canvas.getY() + 16);

    const auto hit = area->timelineItemAt(onGroup);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->kind, desktop::TimelineItemKind::patternInstance);
    EXPECT_EQ(hit->sequenceBlockId, block);
    EXPECT_EQ(hit->sourcePatternId, pattern);
    // A collapsed row stands for the whole pattern, so the hit names no single pad clip.
    EXPECT_EQ(hit->padClipId, 0u);

    // y 20 lies in the header band above the rows, where the same x selects the block instead of
    // the pattern instance.
    const auto header = area->timelineItemAt({ canvas.getX() + 20, 20 });
    ASSERT_TRUE(header.has_value());
    EXPECT_EQ(header->kind, desktop::TimelineItemKind::sequenceBlock);
    EXPECT_EQ(header->sequenceBlockId, block);

    area->toggleGroup(domain::GroupId { 1 });
    EXPECT_FALSE(area->arrangementItemAt(onGroup).has_value());
    // The first pad row, under the group row, hits that pad's clip.
    const auto pad = area->arrangementItemAt({ canvas.getX() + 20, canvas.getY() + 32 + 13 });
    ASSERT_TRUE(pad.has_value());
    EXPECT_EQ(pad->kind, desktop::TimelineItemKind::padClip);
    EXPECT_NE(pad->padClipId, 0u);
    // Five pixels left of the canvas is the track list, which holds no arrangement items.
    EXPECT_FALSE(area->arrangementItemAt({ canvas.getX() - 5, canvas.getY() + 16 }).has_value());
}

TEST_F(TimelineHitTest, OverlappingAudioClipsHitTheLaterOneAndTrackRowsAnswerTheirIds)
{
    attachEngine();
    std::uint64_t audio = 0;
    std::uint64_t synth = 0;
    ASSERT_TRUE(session.createAudioTrackForSongTimeline(sequencer, audio, domain::AudioTrackChannelMode::stereo));
    ASSERT_TRUE(session.createInstrumentTrackForSongTimeline(sequencer, synth));
    sequencer::AudioAssetMetadata metadata;
    metadata.audioAssetId = 3;
    metadata.sourceLengthSamples = 96000;
    metadata.sourceSampleRate = 48000.0;
    metadata.numChannels = 2;
    ASSERT_TRUE(arrangement().registerAudioAssetMetadata(metadata));
    ASSERT_GE(arrangement().getAudioLaneCount(), 1);
    const auto lane = arrangement().getAudioLaneAt(0)->audioLaneId;
    // The clips cover ticks 0..768 and 384..1152, so they overlap throughout the second bar.
    const auto early = arrangement().createAudioClip(lane, 3, 0, 768, 0, 48000);
    const auto late = arrangement().createAudioClip(lane, 3, 384, 768, 0, 48000);
    const auto midi = arrangement().createMidiClip(synth, 0, 384);
    ASSERT_NE(midi, 0u);
    announce();
    area->rebuildRows();
    ASSERT_EQ(area->getRows().size(), 2u);
    // The y positions below rely on this order: the audio row first, the instrument row under it,
    // 44 pixels each.
    ASSERT_EQ(area->getRows()[0].audioLaneId, lane);

    const auto canvas = area->canvasBounds();
    const int audioY = canvas.getY() + 22;
    // 98 pixels at 88 per bar is about tick 427, inside both clips; the 10 pixels used further
    // down are about tick 43, where only the early one lies.
    const auto overlap = area->timelineItemAt({ canvas.getX() + 88 + 10, audioY });
    ASSERT_TRUE(overlap.has_value());
    EXPECT_EQ(overlap->kind, desktop::TimelineItemKind::audioClip);
    EXPECT_EQ(overlap->audioClipId, late);
    EXPECT_EQ(area->timelineItemAt({ canvas.getX() + 10, audioY })->audioClipId, early);
    EXPECT_EQ(area->audioTrackRowIndexAt({ canvas.getX() + 10, audioY }), std::optional<int>(0));

    const int midiY = canvas.getY() + 44 + 22;
    const auto midiHit = area->timelineItemAt({ canvas.getX() + 10, midiY });
    ASSERT_TRUE(midiHit.has_value());
    EXPECT_EQ(midiHit->kind, desktop::TimelineItemKind::midiClip);
    EXPECT_EQ(midiHit->midiClipId, midi);
    const auto row = area->instrumentTrackRowAt({ canvas.getX() + 10, midiY });
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->first, synth);
    // The returned rectangle spans the full canvas width, not just the clip that was hit.
    EXPECT_EQ(row->second, Box(canvas.getX(), canvas.getY() + 44, canvas.getWidth(), 44));
    EXPECT_FALSE(area->instrumentTrackRowAt({ canvas.getX() + 10, audioY }).has_value());
}

} // namespace
