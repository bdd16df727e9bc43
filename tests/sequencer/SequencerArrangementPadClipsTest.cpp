/*
 * Checks how pad clips made from patterns are resized, looped, split, duplicated, moved and
 * deleted in an arrangement. The fixture builds a pattern and one detached clip linked to it;
 * tests add blocks, whose clips hold local phrase copies, when ownership matters. Calls that also
 * take the pattern store can look at the linked phrase, while the plain ones work from the clip's
 * own range. Refused calls are compared with the state or revision taken before them, and accepted
 * ones with worked-out start, length and source start.
 */
#include "ArrangementTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace nolk::sequencer;
using namespace nolk::sequencer::test;

namespace
{
// One detached linked clip [0, 384) of a one-bar 4/4 pattern with hits on pad 0.
class ArrangementPadClipsTest : public ArrangementTest
{
protected:
    void SetUp() override
    {
        pattern = makePattern(patterns, 0, 1, { { 0, 0 }, { 0, 200 } });
        clip = arrangement.createDetachedPatternClips(patterns, pattern, 0);
        ASSERT_NE(clip, 0u);
    }

    const PadClip& clipRecord(std::uint64_t clipId) const { return *arrangement.findPadClip(clipId); }

    std::uint64_t pattern { 0 };
    std::uint64_t clip { 0 };
};

// One row of the fixed-window table. The expected source start is compared for accepted rows
// alone; refused rows are checked against a snapshot instead.
struct RangeCase
{
    std::string name;
    std::int64_t start;
    std::int64_t end;
    bool accepted;
    std::int64_t expectedSourceStart;
};

TEST_F(ArrangementPadClipsTest, FixedWindowRangesStayInsideTheSource)
{
    // The window of a linked clip here is its own range: it may shrink, not grow.
    const std::vector<RangeCase> cases = {
        { "end one past the source", 0, 385, false, 0 },
        { "the current range", 0, 384, false, 0 },
        { "empty", 100, 100, false, 0 },
        { "negative start", -1, 384, false, 0 },
        { "trimmed start", 96, 384, true, 96 },
        { "back to the source start", 0, 300, true, 0 },
    };
    // The rows share one clip, so their order matters: the refused rows expect it still at [0,
    // 384), and the last row starts from the [96, 384) left by the one before.
    for (const auto& testCase : cases)
    {
        const auto before = capturePadSide(arrangement);
        EXPECT_EQ(arrangement.setPadClipTimelineRange(clip, testCase.start, testCase.end), testCase.accepted) << testCase.name;
        if (testCase.accepted)
        {
            EXPECT_EQ(clipRecord(clip).timelineStartTick, testCase.start) << testCase.name;
            EXPECT_EQ(clipRecord(clip).timelineLengthTicks, testCase.end - testCase.start) << testCase.name;
            EXPECT_EQ(clipRecord(clip).sourceStartTick, testCase.expectedSourceStart) << testCase.name;
            EXPECT_EQ(arrangement.getRevision(), before.revision + 1);
        }
        else
        {
            EXPECT_TRUE(capturePadSide(arrangement) == before) << testCase.name;
        }
    }

    // Moving the clip later moves the source with it: the start may not precede source tick 0.
    ASSERT_TRUE(arrangement.movePadClip(clip, 1000));
    // The clip is now [1000, 1300) with its source start at 0. A start of 999 would need source
    // tick -1, and an end of 1301 would need tick 301, one beyond where the last row ended the
    // clip.
    EXPECT_FALSE(arrangement.trimPadClipStart(clip, 999));
    EXPECT_TRUE(arrangement.trimPadClipEnd(clip, 1200));
    EXPECT_FALSE(arrangement.trimPadClipEnd(clip, 1301));
}

TEST_F(ArrangementPadClipsTest, PatternAwareRangesLoopTheLinkedClip)
{
    // With the pattern store at hand the range may run past the phrase by looping it: 1000 ticks
    // over a 384-tick pattern are two full passes and 232 ticks of a third.
    ASSERT_TRUE(arrangement.setPadClipTimelineRange(patterns, clip, 0, 1000));
    EXPECT_EQ(clipRecord(clip).timelineLengthTicks, 1000);
    EXPECT_EQ(clipRecord(clip).sourceStartTick, 0);

    ASSERT_TRUE(arrangement.trimPadClipStart(patterns, clip, 400));
    // The source start wraps at the pattern's length, 400 - 384 = 16, while the end stays at 1000
    // and leaves 600 ticks.
    EXPECT_EQ(clipRecord(clip).sourceStartTick, 16) << "400 lies 16 ticks into the second pass";
    EXPECT_EQ(clipRecord(clip).timelineLengthTicks, 600);

    EXPECT_FALSE(arrangement.setPadClipTimelineRange(patterns, clip, 400, 1000)) << "unchanged";
    EXPECT_FALSE(arrangement.setPadClipTimelineRange(patterns, clip, -1, 1000));
    ASSERT_TRUE(patterns.clearPadPhrase(pattern, 0));
    EXPECT_FALSE(arrangement.trimPadClipEnd(patterns, clip, 900)) << "the linked phrase is gone";
}

TEST_F(ArrangementPadClipsTest, DeletingARangeOfAClip)
{
    struct Case
    {
        std::string name;
        std::int64_t from;
        std::int64_t to;
        bool accepted;
        std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> remaining; // start, length, source start
    };
    // Ranges are half-open and may reach beyond the clip; only the overlap is removed. Cutting
    // [96, 192) from [0, 384) leaves [0, 96) and [192, 384), and the second piece starts at source
    // tick 192 so that its hits keep their place on the timeline.
    const std::vector<Case> cases = {
        { "middle", 96, 192, true, { { 0, 96, 0 }, { 192, 192, 192 } } },
        { "head", -50, 96, true, { { 96, 288, 96 } } },
        { "tail", 300, 5000, true, { { 0, 300, 0 } } },
        { "whole clip", 0, 384, true, {} },
        { "more than the clip", -10, 1000, true, {} },
        { "after the clip", 384, 500, false, { { 0, 384, 0 } } },
        { "empty range", 100, 100, false, { { 0, 384, 0 } } },
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        // A new engine for each row keeps one cut from affecting the next. It also drops the
        // fixture's clip, so the row works on its own target.
        arrangement = SequencerArrangementEngine {};
        const auto target = arrangement.createDetachedPatternClips(patterns, pattern, 0);
        const auto revision = arrangement.getRevision();

        std::uint64_t newClip = 42;
        EXPECT_EQ(arrangement.deletePadClipRange(target, testCase.from, testCase.to, newClip), testCase.accepted);
        EXPECT_EQ(arrangement.getRevision(), revision + (testCase.accepted ? 1u : 0u));
        // Only a cut in the middle needs a second clip. Starting from 42 shows that the output is
        // reset to 0 in the other rows, refused ones included.
        EXPECT_EQ(newClip != 0, testCase.name == "middle");
        ASSERT_EQ(arrangement.getPadClipCount(), static_cast<int>(testCase.remaining.size()));
        for (std::size_t index = 0; index < testCase.remaining.size(); ++index)
        {
            const auto& [start, length, sourceStart] = testCase.remaining[index];
            const auto& part = *arrangement.getPadClipAt(static_cast<int>(index));
            EXPECT_EQ(part.timelineStartTick, start);
            EXPECT_EQ(part.timelineLengthTicks, length);
            EXPECT_EQ(part.sourceStartTick, sourceStart);
        }
        if (testCase.remaining.empty())
        {
            EXPECT_EQ(arrangement.getPadLaneCount(), 0);
        }
        expectArrangementInvariants(arrangement);
    }
}

TEST_F(ArrangementPadClipsTest, SplittingClips)
{
    std::uint64_t right = 42;
    // Ticks 0 and 384 are the clip's borders, where one part would be empty, so a split there is
    // refused.
    EXPECT_FALSE(arrangement.splitPadClipAtTick(clip, 0, right));
    EXPECT_EQ(right, 0u);
    EXPECT_FALSE(arrangement.splitPadClipAtTick(clip, 384, right));
    EXPECT_FALSE(arrangement.splitPadClipAtTick(patterns, clip, 384, right));

    ASSERT_TRUE(arrangement.splitPadClipAtTick(clip, 100, right));
    EXPECT_EQ(clipRecord(clip).timelineLengthTicks, 100);
    EXPECT_EQ(clipRecord(right).timelineStartTick, 100);
    EXPECT_EQ(clipRecord(right).sourceStartTick, 100);
    EXPECT_EQ(clipRecord(right).timelineLengthTicks, 284);
    EXPECT_TRUE(arrangement.isPadClipLinked(right));

    // A refused pattern-aware split keeps the clip whole and spends its id.
    ASSERT_TRUE(patterns.clearPadPhrase(pattern, 0));
    const auto before = capturePadSide(arrangement);
    std::uint64_t refused = 42;
    EXPECT_FALSE(arrangement.splitPadClipAtTick(patterns, right, 200, refused));
    EXPECT_EQ(refused, 0u);
    EXPECT_TRUE(capturePadSide(arrangement) == before);
    // The ids run clip, clip + 1 for the right part and clip + 2 for the refused attempt, so the
    // next is clip + 3. The earlier splits at the borders used none.
    EXPECT_EQ(arrangement.nextClipId(), clip + 3);
}

TEST_F(ArrangementPadClipsTest, DuplicatingAndMovingClips)
{
    const auto block = arrangement.createSequenceBlockFromPattern(patterns, pattern, 384);
    const auto blockClip = clipsOfBlock(arrangement, block)[0];

    const auto copy = arrangement.duplicatePadClip(blockClip.clipId, 2000);
    ASSERT_NE(copy, 0u);
    EXPECT_EQ(clipRecord(copy).sequenceBlockId, 0u) << "a duplicate is detached";
    EXPECT_EQ(clipRecord(copy).localPhraseId, blockClip.localPhraseId);
    // The duplicate points at the same local phrase instead of copying it, so the phrase has two
    // users and must outlive the first of them to go.
    EXPECT_EQ(arrangement.countLocalPhraseReferences(blockClip.localPhraseId), 2);
    EXPECT_EQ(arrangement.duplicatePadClip(blockClip.clipId, -1), 0u);
    EXPECT_EQ(arrangement.duplicatePadClip(999, 0), 0u);

    auto revision = arrangement.getRevision();
    ASSERT_TRUE(arrangement.movePadClip(blockClip.clipId, 100));
    EXPECT_EQ(clipRecord(blockClip.clipId).sequenceBlockId, block) << "the owning block stays";
    // Moving a single clip does not take its block along: the clip lies at 100 while the block
    // still starts at 384.
    EXPECT_EQ(arrangement.findSequenceBlock(block)->timelineStartTick, 384);
    ASSERT_TRUE(arrangement.movePadClip(blockClip.clipId, 100));
    EXPECT_EQ(arrangement.getRevision(), revision + 2) << "a move to the same tick still counts";
    revision = arrangement.getRevision();
    EXPECT_FALSE(arrangement.movePadClip(blockClip.clipId, -1));
    EXPECT_FALSE(arrangement.movePadClip(999, 0));
    EXPECT_EQ(arrangement.getRevision(), revision);

    // The shared phrase lives while a clip uses it.
    ASSERT_TRUE(arrangement.deletePadClip(copy));
    EXPECT_NE(arrangement.findLocalPadPhrase(blockClip.localPhraseId), nullptr);
    ASSERT_TRUE(arrangement.deletePadClipPreservingSequenceBlock(blockClip.clipId));
    // Deleting the last user frees the phrase. The fixture's linked clip is still there but holds
    // no local phrase, so the count falls to 0.
    EXPECT_EQ(arrangement.getLocalPadPhraseCount(), 0);
    EXPECT_NE(arrangement.findSequenceBlock(block), nullptr);
    EXPECT_FALSE(arrangement.deletePadClip(blockClip.clipId));
}

TEST_F(ArrangementPadClipsTest, DeletingTheClipsOfOnePatternPlacement)
{
    const auto other = makePattern(patterns, 0, 1, { { 1, 0 } });
    const auto number = sequences.createSequence("");
    ASSERT_TRUE(sequences.assignPatternToGroup(patterns, number, 0, pattern));
    ASSERT_TRUE(sequences.addPatternClipToGroup(patterns, number, 0, other, 384));
    // The block starts at 1000, so the slots at 0 and 384 become clips at timeline ticks 1000 and
    // 1384. The deletions below name a placement by its block, pattern and timeline tick together.
    const auto block = arrangement.createSequenceBlockFromSequence(patterns, sequences, number, 1000);
    ASSERT_EQ(arrangement.getPadClipCountForBlock(block), 2);
    const auto detachedOther = arrangement.createDetachedPatternClips(patterns, other, 1000);
    const auto revision = arrangement.getRevision();

    EXPECT_FALSE(arrangement.deletePatternClipsInSequenceBlock(block, 0, 1000));
    EXPECT_FALSE(arrangement.deletePatternClipsInSequenceBlock(block, pattern, 1384)) << "no placement there";
    EXPECT_FALSE(arrangement.deletePatternClipsInSequenceBlock(999, pattern, 1000));
    EXPECT_EQ(arrangement.getRevision(), revision);

    ASSERT_TRUE(arrangement.deletePatternClipsInSequenceBlock(block, other, 1384));
    EXPECT_EQ(arrangement.getPadClipCountForBlock(block), 1);
    EXPECT_NE(arrangement.findPadClip(detachedOther), nullptr) << "detached clips are another placement";
    ASSERT_TRUE(arrangement.deletePatternClipsInSequenceBlock(block, pattern, 1000));
    EXPECT_NE(arrangement.findSequenceBlock(block), nullptr) << "the emptied block stays";

    // Block id 0 selects detached clips, matching the sequenceBlockId of 0 that they carry. The
    // fixture's clip differs in both pattern and tick, so it stays.
    ASSERT_TRUE(arrangement.deletePatternClipsInSequenceBlock(0, other, 1000));
    EXPECT_EQ(arrangement.findPadClip(detachedOther), nullptr);
    EXPECT_NE(arrangement.findPadClip(clip), nullptr);
}

TEST_F(ArrangementPadClipsTest, RangeWithinAStatedSourceWindow)
{
    // Source tick 0 lies at tick 100 and the source ends at 600.
    ASSERT_TRUE(arrangement.movePadClip(clip, 200));
    // The last two arguments state the source's limits on the timeline. The source start is 150 -
    // 100 = 50, and the length of 450 may exceed the clip's earlier 384 because the window offers
    // 500 ticks.
    ASSERT_TRUE(arrangement.setPadClipTimelineRangeWithinSource(clip, 150, 600, 100, 600));
    EXPECT_EQ(clipRecord(clip).timelineStartTick, 150);
    EXPECT_EQ(clipRecord(clip).sourceStartTick, 50);
    EXPECT_EQ(clipRecord(clip).timelineLengthTicks, 450);

    EXPECT_FALSE(arrangement.setPadClipTimelineRangeWithinSource(clip, 150, 600, 100, 600)) << "unchanged";
    EXPECT_FALSE(arrangement.setPadClipTimelineRangeWithinSource(clip, 150, 601, 100, 600)) << "past the window";
    EXPECT_FALSE(arrangement.setPadClipTimelineRangeWithinSource(clip, 99, 600, 100, 600)) << "before the window";
    EXPECT_FALSE(arrangement.setPadClipTimelineRangeWithinSource(clip, 150, 500, 600, 600)) << "empty window";
    EXPECT_FALSE(arrangement.setPadClipTimelineRangeWithinSource(999, 150, 500, 100, 600));
}

TEST_F(ArrangementPadClipsTest, RemovingReferencesToADeletedPattern)
{
    // The blocks differ in what their clips hold: the first keeps a local copy of the phrase,
    // while relinking makes the second depend on the pattern, like the fixture's detached clip.
    const auto block = arrangement.createSequenceBlockFromPattern(patterns, pattern, 1000);
    const auto linkedBlock = arrangement.createSequenceBlockFromPattern(patterns, pattern, 2000);
    ASSERT_TRUE(arrangement.relinkPadClipToPattern(patterns, clipsOfBlock(arrangement, linkedBlock)[0].clipId));
    const auto localClip = clipsOfBlock(arrangement, block)[0].clipId;

    // Deleting the pattern leaves the arrangement's references in place, so a separate call
    // removes them. A repeated call finds none and returns false.
    ASSERT_TRUE(patterns.deletePattern(pattern));
    ASSERT_TRUE(arrangement.removeReferencesToPattern(pattern));
    EXPECT_EQ(arrangement.findPadClip(clip), nullptr);
    EXPECT_EQ(arrangement.findSequenceBlock(linkedBlock), nullptr) << "its only clip was linked";
    EXPECT_NE(arrangement.findPadClip(localClip), nullptr) << "local copies keep playing";
    EXPECT_EQ(arrangement.getPadClipCount(), 1);
    EXPECT_FALSE(arrangement.removeReferencesToPattern(pattern));
}
} // namespace
