// The timeline edits' arithmetic and item rules: move snapping, playhead folding, source
// sample offsets, item identity and the normalised list.
#include "desktop/timeline/TimelineEditArithmetic.h"
#include "desktop/timeline/TimelineSelectionItems.h"

#include <gtest/gtest.h>

namespace
{
using namespace nolk::desktop;

// A step is taken once the remainder reaches 18 of 24 ticks, not at the midpoint: 17 stays at 0
// and 18 jumps to 24. Later steps use the same threshold, so 41 (24 + 17) stays at 24 while 42 (24
// + 18) reaches 48.
TEST(TimelineEditArithmeticTest, MoveOffsetsSnapInWholeGridStepsFromThreeQuartersOfOne)
{
    struct Case
    {
        std::int64_t offset;
        std::int64_t grid;
        std::int64_t snapped;
    };
    // Negative offsets mirror positive ones, and a grid of 0 switches snapping off, so 17 and -5
    // come back unchanged.
    const Case cases[] = { { 17, 24, 0 },   { 18, 24, 24 },  { -17, 24, 0 }, { -18, 24, -24 }, { 41, 24, 24 },
                           { 42, 24, 48 },  { 0, 24, 0 },    { 17, 0, 17 },  { -5, 0, -5 },    { 287, 384, 0 },
                           { 288, 384, 384 } };
    for (const auto& c : cases)
        EXPECT_EQ(snapTimelineMoveOffset(c.offset, c.grid), c.snapped) << c.offset << " on " << c.grid;
}

TEST(TimelineEditArithmeticTest, PixelsBecomeTicksTruncatedTowardZero)
{
    EXPECT_EQ(timelineMoveOffsetForPixels(88, 384, 88), 384);
    // 5 * 384 / 88 is 21.8 and loses its fraction. The mirrored drag must give -21, not the floor
    // of -22, so that equal drags left and right move equally far.
    EXPECT_EQ(timelineMoveOffsetForPixels(5, 384, 88), 21);
    EXPECT_EQ(timelineMoveOffsetForPixels(-5, 384, 88), -21);
    EXPECT_EQ(timelineMoveOffsetForPixels(3, 384, 0), 1152) << "a zero zoom counts as one pixel per bar";
}

// The loop covers 384 to 1152. Its end tick is kept instead of wrapping to 384, also after two
// whole loops (1920 gives 1152), while 1162 lies 10 ticks past the end and folds to 394. Ticks
// before the loop stay put; with looping off the tick is only clamped to 0..3840.
TEST(TimelineEditArithmeticTest, ThePlayheadFoldsIntoTheLoopWithAWholeLoopAtItsEnd)
{
    struct Case
    {
        std::int64_t tick;
        bool loop;
        std::int64_t folded;
    };
    // Loop from 384 for 768 ticks; the song ends at 3840.
    const Case cases[] = { { 384 + 768, true, 1152 }, { 384 + 2 * 768, true, 1152 }, { 384 + 768 + 10, true, 394 },
                           { 100, true, 100 },        { 384, true, 384 },            { 5000, false, 3840 },
                           { -4, false, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ(foldTimelinePlayheadTick(c.tick, c.loop, 384, 768, 3840), c.folded) << c.tick;
    EXPECT_EQ(foldTimelinePlayheadTick(2000, true, 384, 0, 3840), 2000) << "an empty loop folds nothing";
}

TEST(TimelineEditArithmeticTest, ASourceSampleExistsOnlyStrictlyInsideTheClip)
{
    // Halfway through the clip's 384 ticks is halfway through its 48000 source samples.
    EXPECT_EQ(timelineSourceSampleOffset(192, 384, 48000), 24000);
    EXPECT_EQ(timelineSourceSampleOffset(0, 384, 48000), std::nullopt);
    EXPECT_EQ(timelineSourceSampleOffset(384, 384, 48000), std::nullopt);
    // 1 * 100 / 384 is about 0.26, so a tick inside the clip can still land on the first sample,
    // which counts as no offset.
    EXPECT_EQ(timelineSourceSampleOffset(1, 384, 100), std::nullopt) << "rounds to sample 0";
    EXPECT_EQ(timelineSourceSampleOffset(10, 0, 48000), std::nullopt);
    EXPECT_EQ(timelineSourceSampleOffset(10, 384, 0), std::nullopt);
}

SelectedTimelineItem block(std::uint64_t id)
{
    return { .kind = TimelineItemKind::sequenceBlock, .sequenceBlockId = id };
}
SelectedTimelineItem instance(std::uint64_t blockId, std::uint64_t pattern, std::int64_t start)
{
    return { .kind = TimelineItemKind::patternInstance,
             .sequenceBlockId = blockId,
             .sourcePatternId = pattern,
             .startTick = start };
}
SelectedTimelineItem padClip(std::uint64_t blockId, std::uint64_t pattern, std::int64_t start, std::uint64_t id)
{
    return { .kind = TimelineItemKind::padClip,
             .sequenceBlockId = blockId,
             .sourcePatternId = pattern,
             .startTick = start,
             .padClipId = id };
}
SelectedTimelineItem audioClip(std::uint64_t id, std::int64_t start = 0)
{
    return { .kind = TimelineItemKind::audioClip, .startTick = start, .audioClipId = id };
}

TEST(TimelineSelectionItemsTest, IdentityIgnoresTheInformationalFields)
{
    EXPECT_TRUE(sameTimelineItem(audioClip(3, 0), audioClip(3, 500)));
    // Block, pattern and start all differ here; the shared pad clip id 9 alone decides.
    EXPECT_TRUE(sameTimelineItem(padClip(1, 2, 0, 9), padClip(7, 8, 96, 9)));
    EXPECT_FALSE(sameTimelineItem(instance(1, 2, 0), instance(1, 2, 96))) << "an instance is named by its start";
    EXPECT_FALSE(sameTimelineItem(block(1), audioClip(1)));
    EXPECT_TRUE(sameTimelineItem({}, {}));
}

TEST(TimelineSelectionItemsTest, NormalisingDropsWhatABlockOrAnInstanceAlreadyCovers)
{
    // The pad clip goes because it carries the id of the selected block 7; the survivors keep
    // their input order.
    const auto normalised = normalizeTimelineItems({ block(7), padClip(7, 2, 0, 11), audioClip(4) });
    ASSERT_EQ(normalised.size(), 2u);
    EXPECT_TRUE(sameTimelineItem(normalised[0], block(7)));
    EXPECT_TRUE(sameTimelineItem(normalised[1], audioClip(4)));

    // Pad clip 11 precedes the instance that covers it, so coverage can't depend on list order.
    // Clip 12 shares block and pattern but starts at 0, not 96, and survives. The second audio
    // clip 4 differs only in its start, which is no part of its identity.
    const auto covered = normalizeTimelineItems(
        { padClip(5, 2, 96, 11), instance(5, 2, 96), padClip(5, 2, 0, 12), {}, audioClip(4), audioClip(4, 9) });
    ASSERT_EQ(covered.size(), 3u) << "the instance's clip goes, another start stays, no empty item, no repeat";
    EXPECT_TRUE(sameTimelineItem(covered[0], instance(5, 2, 96)));
    EXPECT_TRUE(sameTimelineItem(covered[1], padClip(5, 2, 0, 12)));
    EXPECT_TRUE(sameTimelineItem(covered[2], audioClip(4)));
}

} // namespace
