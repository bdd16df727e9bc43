/*
 * Tests the block operations of the arrangement engine: creating blocks from patterns and
 * sequences, duplicating, reflowing, moving, trimming, splitting and deleting them, and judging
 * whether they can go into a song. Source data is built in the pattern and sequence engines, a
 * block is made from it, and the block record, its clips and their local phrases are then read
 * back. Two kinds of clip matter throughout: clips holding a private local phrase, and clips
 * linked to a pattern, which loop it and depend on it still being there. Refused edits are checked
 * by comparing a snapshot of the arrangement or its revision counter before and after. The numbers
 * count ticks, 96 to a quarter note, so a 4/4 bar is 384 and a 3/4 bar 288.
 */
#include "ArrangementTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace nolk::sequencer;
using namespace nolk::sequencer::test;

namespace
{
using Ids = std::vector<std::uint64_t>;

// Adds a cheap block maker to the shared fixture, whose pattern, sequence and arrangement engines
// the tests use directly.
class ArrangementBlocksTest : public ArrangementTest
{
protected:
    // A pattern block of a one-bar 4/4 pattern with one hit on pad 0: one local clip.
    std::uint64_t makeOneClipBlock(std::int64_t startTick)
    {
        // The pattern is made on the first call and reused, so several blocks in a test have the
        // same source but different clips. Its two events, at 0 and 192, lie on the same pad and
        // so belong to one phrase, which gives one clip.
        if (onePadPattern == 0)
            onePadPattern = makePattern(patterns, 0, 1, { { 0, 0 }, { 0, 192 } });
        const auto block = arrangement.createSequenceBlockFromPattern(patterns, onePadPattern, startTick);
        EXPECT_NE(block, 0u);
        return block;
    }

    // Stays 0 until makeOneClipBlock has run, so a test that reads it must make a block first.
    std::uint64_t onePadPattern { 0 };
};

// Pad 0 has two events and pad 1 has one, yet the block gets two clips, because clips are made per
// phrase and not per event.
TEST_F(ArrangementBlocksTest, PatternBlockTakesOnePrivateCopyPerPhrase)
{
    const auto pattern = makePattern(patterns, 0, 1, { { 0, 0 }, { 1, 96 }, { 0, 288 } });
    // Setting a probability is enough to give pad 2 a phrase. Since that phrase has no events, it
    // must not produce a third clip below.
    ASSERT_TRUE(patterns.setPadPhraseProbabilityPercent(pattern, 2, 50)); // a phrase without events

    const auto block = arrangement.createSequenceBlockFromPattern(patterns, pattern, 768);
    ASSERT_NE(block, 0u);
    const auto& record = *arrangement.findSequenceBlock(block);
    // Sequence number 0 marks a block made straight from a pattern.
    EXPECT_EQ(record.sourceSequenceNumber, 0);
    EXPECT_EQ(record.sourcePatternId, pattern);
    EXPECT_EQ(record.timelineStartTick, 768);
    EXPECT_EQ(record.timelineLengthTicks, 384);

    const auto clips = clipsOfBlock(arrangement, block);
    // An assertion and not an expectation, because the next line indexes both clips.
    ASSERT_EQ(clips.size(), 2u);
    EXPECT_NE(clips[0].localPhraseId, clips[1].localPhraseId);
    for (const auto& clip : clips)
    {
        SCOPED_TRACE(::testing::PrintToString(clip));
        EXPECT_EQ(clip.timelineStartTick, 768);
        EXPECT_EQ(clip.timelineLengthTicks, 384);
        EXPECT_EQ(clip.sourceStartTick, 0);
        EXPECT_EQ(clip.contentKind, PadClipContentKind::localPhrase);
        // The clip remembers the phrase it came from, so the copy can be compared with its source
        // by id, whatever order the clips come in.
        const auto& source = *patterns.findPadPhraseById(pattern, clip.sourcePhraseId);
        EXPECT_EQ(source.globalPadIndex, clip.globalPadIndex);
        const auto& copy = *arrangement.findLocalPadPhrase(clip.localPhraseId);
        EXPECT_EQ(copy.coordinateLengthTicks, 384);
        EXPECT_EQ(copy.originPatternId, pattern);
        EXPECT_EQ(copy.originPhraseId, source.phraseId);
        // The sizes must agree before the loop indexes both event lists together.
        ASSERT_EQ(copy.events.size(), source.events.size());
        for (std::size_t index = 0; index < copy.events.size(); ++index)
            EXPECT_EQ(copy.events[index].startTick, source.events[index].startTick);
    }

    // Later pattern edits do not reach the block.
    const auto before = capturePadSide(arrangement);
    // Two different kinds of edit are tried: a new event in a phrase that was copied, and a
    // doubled length, which would make a block that followed its pattern 768 ticks long.
    ASSERT_NE(patterns.addEvent(pattern, 0, 96, {}), 0u);
    ASSERT_TRUE(patterns.setPatternBars(pattern, 2));
    EXPECT_TRUE(capturePadSide(arrangement) == before);
}

// Each creation call reports refusal by returning 0, and a refused call must leave no half-made
// block, clip or phrase behind.
TEST_F(ArrangementBlocksTest, RefusedCreationsChangeNothing)
{
    const auto pattern = makePattern(patterns, 0, 1, { { 0, 0 } });
    const auto silent = makePattern(patterns, 0, 1, {});
    // The probability gives this pattern a phrase on pad 3, so it is refused for lacking events
    // and not for lacking phrases.
    ASSERT_TRUE(patterns.setPadPhraseProbabilityPercent(silent, 3, 40));
    const auto number = sequences.createSequence("");
    const auto emptySequence = sequences.createSequence("");
    ASSERT_TRUE(sequences.assignPatternToGroup(patterns, number, 0, pattern));
    // Taken after the setup is finished and shared by the cases, so anything left behind by one
    // case also shows in those after it.
    const auto before = capturePadSide(arrangement);

    // Wrapping each call in a function lets creations with different arguments run through one
    // loop. In the timeline's end case the start itself is the maximum tick, so the pattern's 384
    // ticks would run past it.
    const std::vector<std::pair<std::string, std::function<std::uint64_t()>>> cases = {
        { "pattern at a negative tick", [&] { return arrangement.createSequenceBlockFromPattern(patterns, pattern, -1); } },
        { "missing pattern", [&] { return arrangement.createSequenceBlockFromPattern(patterns, 999, 0); } },
        { "pattern without events", [&] { return arrangement.createSequenceBlockFromPattern(patterns, silent, 0); } },
        { "pattern past the timeline's end",
          [&] { return arrangement.createSequenceBlockFromPattern(patterns, pattern, SequencerArrangementEngine::maximumTimelineTick); } },
        { "sequence at a negative tick", [&] { return arrangement.createSequenceBlockFromSequence(patterns, sequences, number, -384); } },
        { "missing sequence", [&] { return arrangement.createSequenceBlockFromSequence(patterns, sequences, 42, 0); } },
        { "sequence without slots", [&] { return arrangement.createSequenceBlockFromSequence(patterns, sequences, emptySequence, 0); } },
        { "detached clips of length 0", [&] { return arrangement.createDetachedPatternClips(patterns, pattern, 0, 0); } },
        { "detached clips at a negative tick", [&] { return arrangement.createDetachedPatternClips(patterns, pattern, -1); } },
        { "detached clips of a silent pattern", [&] { return arrangement.createDetachedPatternClips(patterns, silent, 0); } },
    };
    for (const auto& [name, create] : cases)
    {
        EXPECT_EQ(create(), 0u) << name;
        EXPECT_TRUE(capturePadSide(arrangement) == before) << name;
    }
}

// Covers slots in several groups, a repeated pattern, patterns of different lengths and a slot
// that no longer fits its group.
TEST_F(ArrangementBlocksTest, SequenceBlockSpansTheSequenceAndPlacesEachSlot)
{
    const auto groupA = makePattern(patterns, 0, 1, { { 0, 0 } });
    const auto groupB = makePattern(patterns, 1, 2, { { 16, 0 }, { 17, 400 } });
    const auto regrouped = makePattern(patterns, 2, 1, {});
    const auto number = sequences.createSequence("");
    ASSERT_TRUE(sequences.assignPatternToGroup(patterns, number, 0, groupA));
    ASSERT_TRUE(sequences.addPatternClipToGroup(patterns, number, 0, groupA, 384)); // bar 2
    ASSERT_TRUE(sequences.assignPatternToGroup(patterns, number, 1, groupB));
    ASSERT_TRUE(sequences.assignPatternToGroup(patterns, number, 2, regrouped));
    // The order of these steps matters: the pattern is put in group 2's slot first and moved to
    // group 3 afterwards. The event added next makes it audible, so its absence from the block can
    // only come from the mismatch and not from an empty phrase.
    ASSERT_TRUE(patterns.setPatternGroup(regrouped, 3)); // its slot in group C no longer matches
    ASSERT_NE(patterns.addEvent(regrouped, 48, 0, {}), 0u);

    const auto block = arrangement.createSequenceBlockFromSequence(patterns, sequences, number, 384);
    ASSERT_NE(block, 0u);
    const auto& record = *arrangement.findSequenceBlock(block);
    EXPECT_EQ(record.sourceSequenceNumber, number);
    // The record has room for one pattern id although the sequence uses several; here it is the
    // pattern of group 0.
    EXPECT_EQ(record.sourcePatternId, groupA);
    EXPECT_EQ(record.timelineStartTick, 384);
    // The block reaches to the end of the latest slot. The second placement of groupA ends at 384
    // + 384 = 768, and the two bars of groupB end there too.
    EXPECT_EQ(record.timelineLengthTicks, 768);

    // One expected clip, with its start given on the arrangement's timeline and not relative to
    // the block.
    struct Expected
    {
        std::uint64_t patternId;
        int pad;
        std::int64_t start;
        std::int64_t length;
    };
    // Starts are the block's start plus the slot's offset: the second groupA slot lies at 384 in
    // the sequence, so its clip starts at 384 + 384 = 768. The list is ordered by start and then
    // by pad, and has no entry for the regrouped pattern.
    const std::vector<Expected> expected = {
        { groupA, 0, 384, 384 }, { groupB, 16, 384, 768 }, { groupB, 17, 384, 768 }, { groupA, 0, 768, 384 },
    };
    const auto clips = clipsOfBlock(arrangement, block);
    ASSERT_EQ(clips.size(), expected.size());
    for (std::size_t index = 0; index < clips.size(); ++index)
    {
        SCOPED_TRACE(::testing::PrintToString(clips[index]));
        EXPECT_EQ(clips[index].sourcePatternId, expected[index].patternId);
        EXPECT_EQ(clips[index].globalPadIndex, expected[index].pad);
        EXPECT_EQ(clips[index].timelineStartTick, expected[index].start);
        EXPECT_EQ(clips[index].timelineLengthTicks, expected[index].length);
        EXPECT_EQ(clips[index].contentKind, PadClipContentKind::localPhrase);
        EXPECT_EQ(arrangement.findLocalPadPhrase(clips[index].localPhraseId)->coordinateLengthTicks, expected[index].length);
    }
    // Clips 0 and 3 come from the same phrase of groupA. Sharing comes from duplicating or
    // splitting a block, not from placing a pattern twice in a sequence.
    EXPECT_EQ(clips[0].localPhraseId == clips[3].localPhraseId, false) << "every placement has its own copy";
}

// Only the number of bars is taken from the pattern; the length of a bar comes from the sequence,
// so 1 bar gives 3 x 96 = 288 ticks and not the pattern's own 384.
TEST_F(ArrangementBlocksTest, PatternBarsAreMeasuredInTheSequencesSignature)
{
    // A one-bar 4/4 pattern in a 3/4 sequence lasts one 3/4 bar; its event at 300 is kept, unheard.
    const auto pattern = makePattern(patterns, 0, 1, { { 0, 0 }, { 0, 300 } });
    const auto number = sequences.createSequence("");
    ASSERT_TRUE(sequences.setSequenceSignature(number, 3, 4));
    ASSERT_TRUE(sequences.assignPatternToGroup(patterns, number, 0, pattern));

    const auto block = arrangement.createSequenceBlockFromSequence(patterns, sequences, number, 0);
    ASSERT_NE(block, 0u);
    const auto clips = clipsOfBlock(arrangement, block);
    ASSERT_EQ(clips.size(), 1u);
    EXPECT_EQ(clips[0].timelineLengthTicks, 288);
    const auto& phrase = *arrangement.findLocalPadPhrase(clips[0].localPhraseId);
    // The copy's coordinate length follows the clip, while its events keep their ticks, so an
    // event may lie beyond that length.
    EXPECT_EQ(phrase.coordinateLengthTicks, 288);
    ASSERT_EQ(phrase.events.size(), 2u);
    EXPECT_EQ(phrase.events[1].startTick, 300);
}

// Detached clips belong to no block and stay linked to the pattern, which is why they can be
// longer than it.
TEST_F(ArrangementBlocksTest, DetachedLinkedClipsLoopTheirPattern)
{
    const auto pattern = makePattern(patterns, 0, 1, { { 0, 0 } }, 3, 4);
    ASSERT_EQ(patterns.getPatternLengthTicks(pattern), 288);

    // The returned id is used as a clip id. The pattern has one phrase, so there is one clip here,
    // asked to last two passes of 288 ticks.
    const auto looping = arrangement.createDetachedPatternClips(patterns, pattern, 0, 2 * 288);
    ASSERT_NE(looping, 0u);
    EXPECT_TRUE(arrangement.isPadClipLinked(looping));
    EXPECT_EQ(arrangement.findPadClip(looping)->timelineLengthTicks, 576);
    EXPECT_EQ(arrangement.findPadClip(looping)->sequenceBlockId, 0u);
    EXPECT_EQ(arrangement.getSequenceBlockCount(), 0);

    // Without a length argument the clip lasts one pass of the pattern.
    const auto single = arrangement.createDetachedPatternClips(patterns, pattern, 1000);
    EXPECT_EQ(arrangement.findPadClip(single)->timelineLengthTicks, 288);
    // The end is an absolute tick: 1000 + 576 = 1576. Going past the pattern's end is allowed
    // because a linked clip repeats its source.
    ASSERT_TRUE(arrangement.trimPadClipEnd(patterns, single, 1000 + 2 * 288));
    EXPECT_EQ(arrangement.findPadClip(single)->timelineLengthTicks, 576);

    std::uint64_t right = 0;
    // The cut at 1318 is 318 ticks into the clip. That is one full pass of 288 plus 30, so the
    // right part starts reading the pattern at 30 and keeps 576 - 318 = 258 ticks.
    ASSERT_TRUE(arrangement.splitPadClipAtTick(patterns, single, 1000 + 288 + 30, right));
    EXPECT_EQ(arrangement.findPadClip(right)->sourceStartTick, 30);
    EXPECT_EQ(arrangement.findPadClip(right)->timelineLengthTicks, 288 - 30);
    EXPECT_EQ(arrangement.findPadClip(single)->timelineLengthTicks, 288 + 30);
}

// Duplicating makes new clips but no new phrases: both blocks refer to the same local phrases,
// which are counted by reference.
TEST_F(ArrangementBlocksTest, DuplicatedBlockSharesLocalPhrasesAndShiftsItsClips)
{
    const auto pattern = makePattern(patterns, 0, 1, { { 0, 0 }, { 1, 0 } });
    const auto block = arrangement.createSequenceBlockFromPattern(patterns, pattern, 0);
    const auto first = clipsOfBlock(arrangement, block)[0].clipId;
    const auto revision = arrangement.getRevision();
    // Succeeds without touching the revision, because the clip already has a local phrase and
    // nothing has to be copied.
    ASSERT_TRUE(arrangement.makePadClipIndependent(patterns, first));
    EXPECT_EQ(arrangement.getRevision(), revision) << "a block's clip is independent already";

    std::uint64_t duplicate = 0;
    ASSERT_TRUE(arrangement.duplicateSequenceBlock(patterns, block, 1000, duplicate));
    ASSERT_NE(duplicate, 0u);
    EXPECT_EQ(arrangement.findSequenceBlock(duplicate)->timelineLengthTicks, 384);
    const auto originals = clipsOfBlock(arrangement, block);
    const auto copies = clipsOfBlock(arrangement, duplicate);
    ASSERT_EQ(copies.size(), originals.size());
    for (std::size_t index = 0; index < copies.size(); ++index)
    {
        EXPECT_EQ(copies[index].timelineStartTick, 1000);
        EXPECT_EQ(copies[index].sequenceBlockId, duplicate);
        EXPECT_EQ(copies[index].contentKind, PadClipContentKind::localPhrase);
        EXPECT_EQ(copies[index].localPhraseId, originals[index].localPhraseId);
        EXPECT_EQ(arrangement.countLocalPhraseReferences(copies[index].localPhraseId), 2);
    }
    // Four clips now exist, yet the phrase count is still the two made for the original block.
    EXPECT_EQ(arrangement.getLocalPadPhraseCount(), 2);
}

// A refusal restores the contents but not the id counters, so later ids cannot be predicted by
// counting successful calls.
TEST_F(ArrangementBlocksTest, RefusedDuplicateAddsNothingButSpendsItsIds)
{
    const auto block = makeOneClipBlock(0);
    const auto clip = arrangement.getPadClipAt(0)->clipId;
    // Relinking makes the clip depend on the pattern again. With a local phrase the duplicate
    // would not need the source, and deleting the pattern would not cause a refusal.
    ASSERT_TRUE(arrangement.relinkPadClipToPattern(patterns, clip));
    ASSERT_TRUE(patterns.deletePattern(onePadPattern)); // the linked clip's source is gone
    const auto before = capturePadSide(arrangement);

    // Starts at a value other than 0 to show that a refused call clears the result.
    std::uint64_t duplicate = 42;
    EXPECT_FALSE(arrangement.duplicateSequenceBlock(patterns, block, 384, duplicate));
    EXPECT_EQ(duplicate, 0u);
    EXPECT_TRUE(capturePadSide(arrangement) == before);
    // The next block id would have been block + 1 had nothing been tried; the refused call used
    // that one up.
    EXPECT_EQ(arrangement.nextBlockId(), block + 2) << "the refused duplicate spent a block id";
    EXPECT_EQ(arrangement.nextClipId(), clip + 2) << "and a clip id";
}

// Deleting a clip has two forms: one keeps a block that becomes empty, the other sweeps empty
// blocks away.
TEST_F(ArrangementBlocksTest, EmptyBlocksStayOnlyWhereAskedFor)
{
    const auto first = makeOneClipBlock(0);
    ASSERT_TRUE(arrangement.deletePadClipPreservingSequenceBlock(arrangement.getPadClipAt(0)->clipId));
    ASSERT_NE(arrangement.findSequenceBlock(first), nullptr);
    EXPECT_EQ(arrangement.getPadClipCountForBlock(first), 0);
    // The deleted clip held the last reference to the phrase, so the phrase goes even though the
    // block stays.
    EXPECT_EQ(arrangement.getLocalPadPhraseCount(), 0);
    // A block without clips counts as valid, since it has no clip whose source could be lacking.
    EXPECT_TRUE(arrangement.isSequenceBlockValidForSong(patterns, first));

    std::uint64_t emptyCopy = 0;
    ASSERT_TRUE(arrangement.duplicateSequenceBlock(patterns, first, 384, emptyCopy));
    EXPECT_EQ(arrangement.getPadClipCountForBlock(emptyCopy), 0);
    EXPECT_EQ(arrangement.getSequenceBlockCount(), 2);

    // Deleting the last clip of a block removes the block, and every other empty one with it.
    const auto other = makeOneClipBlock(768);
    // Three blocks exist at this point: two kept empty on purpose and this one. The ordinary
    // delete empties the third and removes all three, so a deliberately empty block lasts only
    // until such a sweep.
    ASSERT_TRUE(arrangement.deletePadClip(clipsOfBlock(arrangement, other)[0].clipId));
    EXPECT_EQ(arrangement.getSequenceBlockCount(), 0);
    EXPECT_EQ(arrangement.getPadLaneCount(), 0);
}

// The order of the id list decides the new layout, not the old positions, which are 5000, 100 and
// 2000 here.
TEST_F(ArrangementBlocksTest, ReflowLaysBlocksEndToEndWithTheirClips)
{
    const auto longPattern = makePattern(patterns, 0, 2, { { 1, 0 } });
    const auto first = makeOneClipBlock(5000);
    const auto second = arrangement.createSequenceBlockFromPattern(patterns, longPattern, 100);
    const auto third = makeOneClipBlock(2000);
    // A clip moved inside its block keeps its offset from the block's start.
    const auto offsetClip = clipsOfBlock(arrangement, third)[0].clipId;
    // The block starts at 2000, so the clip now has an offset of 48, which the reflow must carry
    // over.
    ASSERT_TRUE(arrangement.movePadClip(offsetClip, 2048));

    const Ids order { first, second, third };
    const auto revision = arrangement.getRevision();
    // Each block starts where the one before it ends. With lengths of 384, 768 and 384 the starts
    // are 0, 384 and 384 + 768 = 1152.
    ASSERT_TRUE(arrangement.reflowSequenceBlocksSequentially(order.data(), 3, 0));
    // The whole reflow counts as one change, however many blocks it shifts.
    EXPECT_EQ(arrangement.getRevision(), revision + 1);
    EXPECT_EQ(arrangement.findSequenceBlock(first)->timelineStartTick, 0);
    EXPECT_EQ(arrangement.findSequenceBlock(second)->timelineStartTick, 384);
    EXPECT_EQ(arrangement.findSequenceBlock(third)->timelineStartTick, 1152);
    EXPECT_EQ(clipsOfBlock(arrangement, first)[0].timelineStartTick, 0);
    EXPECT_EQ(clipsOfBlock(arrangement, second)[0].timelineStartTick, 384);
    EXPECT_EQ(arrangement.findPadClip(offsetClip)->timelineStartTick, 1152 + 48);
    expectArrangementInvariants(arrangement);

    const auto before = capturePadSide(arrangement);
    // One refused call. The count is stored apart from the list so that it can be wrong on its
    // own.
    struct Case
    {
        std::string name;
        Ids ids;
        int count;
        std::int64_t start;
    };
    // The list must name each block of the arrangement exactly once, so leaving one out is refused
    // as well. Two cases reverse the order, so a partly applied layout would show in the snapshot.
    // The last fails because the blocks need 1536 ticks and only 1000 are left.
    const std::vector<Case> refusals = {
        { "repeated id", { first, first, third }, 3, 0 },
        { "missing id", { first, second, 999 }, 3, 0 },
        { "too few ids", { first, second }, 2, 0 },
        { "negative count", { first, second, third }, -1, 0 },
        { "negative start", { third, second, first }, 3, -1 },
        { "past the timeline's end", { third, second, first }, 3, SequencerArrangementEngine::maximumTimelineTick - 1000 },
    };
    for (const auto& refusal : refusals)
    {
        EXPECT_FALSE(arrangement.reflowSequenceBlocksSequentially(refusal.ids.data(), refusal.count, refusal.start))
            << refusal.name;
        EXPECT_TRUE(capturePadSide(arrangement) == before) << refusal.name;
    }
    EXPECT_FALSE(arrangement.reflowSequenceBlocksSequentially(nullptr, 3, 0));

    SequencerArrangementEngine empty;
    EXPECT_TRUE(empty.reflowSequenceBlocksSequentially(order.data(), 0, 0));
    EXPECT_EQ(empty.getRevision(), 1u) << "an empty reflow still counts as a change";
}

// After the block's start was trimmed past its first clip, the clip starts before the block;
// shifting the block to tick 0 holds that clip at tick 0 instead of losing it below 0.
TEST_F(ArrangementBlocksTest, ShiftedBlocksHoldEarlyClipsAtTickZero)
{
    // One way of shifting a block. The function also reports which block to inspect: the same one
    // for a move or reflow, the new one for a duplicate.
    struct Case
    {
        std::string name;
        std::function<bool(SequencerArrangementEngine&, std::uint64_t, std::uint64_t&)> shift;
    };
    const std::vector<Case> cases = {
        { "move", [](SequencerArrangementEngine& a, std::uint64_t block, std::uint64_t& result) {
             result = block;
             return a.moveSequenceBlock(block, 0);
         } },
        { "reflow", [](SequencerArrangementEngine& a, std::uint64_t block, std::uint64_t& result) {
             result = block;
             return a.reflowSequenceBlocksSequentially(&block, 1, 0);
         } },
        { "duplicate", [this](SequencerArrangementEngine& a, std::uint64_t block, std::uint64_t& result) {
             return a.duplicateSequenceBlock(patterns, block, 0, result);
         } },
    };
    for (const auto& testCase : cases)
    {
        SCOPED_TRACE(testCase.name);
        // Each case starts from an empty arrangement. The source pattern lives in the pattern
        // engine and survives this, so makeOneClipBlock can go on using it.
        arrangement = SequencerArrangementEngine {};
        const auto block = makeOneClipBlock(384);
        const auto clip = clipsOfBlock(arrangement, block)[0].clipId;
        // The block now starts at 500 while its clip stays at 384, an offset of -116. Shifting the
        // block to 0 would put the clip at -116, which is where holding it at 0 comes in.
        ASSERT_TRUE(arrangement.trimSequenceBlockStart(block, 500));
        ASSERT_EQ(arrangement.findPadClip(clip)->timelineStartTick, 384) << "trimming a block leaves its clips";

        std::uint64_t shifted = 0;
        ASSERT_TRUE(testCase.shift(arrangement, block, shifted));
        EXPECT_EQ(arrangement.findSequenceBlock(shifted)->timelineStartTick, 0);
        const auto clips = clipsOfBlock(arrangement, shifted);
        ASSERT_EQ(clips.size(), 1u) << "no clip is lost";
        EXPECT_EQ(clips[0].timelineStartTick, 0);
        // The clip is pushed to 0 whole; the 116 ticks are not cut from its length.
        EXPECT_EQ(clips[0].timelineLengthTicks, 384);
        EXPECT_TRUE(arrangement.isSequenceBlockValidForSong(patterns, shifted));
        expectArrangementInvariants(arrangement);
    }
}

// Covers what moving does to the clips and the revision, and that a deletion takes the block's own
// clips and phrases but spares other blocks.
TEST_F(ArrangementBlocksTest, MovingAndDeletingBlocks)
{
    const auto block = makeOneClipBlock(0);
    const auto clip = clipsOfBlock(arrangement, block)[0];
    auto revision = arrangement.getRevision();

    ASSERT_TRUE(arrangement.moveSequenceBlock(block, 768));
    EXPECT_EQ(arrangement.findPadClip(clip.clipId)->timelineStartTick, 768);
    ASSERT_TRUE(arrangement.moveSequenceBlock(block, 768));
    EXPECT_EQ(arrangement.getRevision(), revision + 2) << "a move to the same tick still counts";
    revision = arrangement.getRevision();
    EXPECT_FALSE(arrangement.moveSequenceBlock(block, -1));
    EXPECT_FALSE(arrangement.moveSequenceBlock(999, 0));
    // The start lies within the timeline, but the block's end would not, so the length counts too.
    EXPECT_FALSE(arrangement.moveSequenceBlock(block, SequencerArrangementEngine::maximumTimelineTick));
    EXPECT_EQ(arrangement.getRevision(), revision);

    // Made from the same pattern as the block about to be deleted, but with its own local phrase,
    // so it must come through the deletion unharmed.
    const auto kept = makeOneClipBlock(0);
    EXPECT_FALSE(arrangement.deleteSequenceBlock(999));
    ASSERT_TRUE(arrangement.deleteSequenceBlock(block));
    EXPECT_EQ(arrangement.findSequenceBlock(block), nullptr);
    EXPECT_EQ(arrangement.findPadClip(clip.clipId), nullptr);
    EXPECT_EQ(arrangement.findLocalPadPhrase(clip.localPhraseId), nullptr);
    EXPECT_EQ(arrangement.getSequenceBlockCount(), 1);
    EXPECT_EQ(arrangement.getPadClipCountForBlock(kept), 1);
}

// Changing a block's range only changes the block record, unlike moving or splitting, which also
// change the clips.
TEST_F(ArrangementBlocksTest, BlockRangesLeaveTheirClipsAlone)
{
    const auto block = makeOneClipBlock(384);
    const auto clipBefore = clipsOfBlock(arrangement, block)[0];
    const auto revision = arrangement.getRevision();

    struct Case
    {
        std::string name;
        std::function<bool()> edit;
    };
    // The range is given as a start and an end tick, here 384 and 768. A range that changes
    // nothing is refused, whereas moving a block to its current tick succeeds and counts as a
    // change.
    const std::vector<Case> refusals = {
        { "the current range", [&] { return arrangement.setSequenceBlockTimelineRange(block, 384, 768); } },
        { "empty range", [&] { return arrangement.setSequenceBlockTimelineRange(block, 500, 500); } },
        { "negative start", [&] { return arrangement.setSequenceBlockTimelineRange(block, -1, 500); } },
        { "missing block", [&] { return arrangement.setSequenceBlockTimelineRange(999, 0, 500); } },
        { "start at the current start", [&] { return arrangement.trimSequenceBlockStart(block, 384); } },
        { "start at the end", [&] { return arrangement.trimSequenceBlockStart(block, 768); } },
        { "end at the current end", [&] { return arrangement.trimSequenceBlockEnd(block, 768); } },
        { "end at the start", [&] { return arrangement.trimSequenceBlockEnd(block, 384); } },
    };
    for (const auto& refusal : refusals)
        EXPECT_FALSE(refusal.edit()) << refusal.name;
    EXPECT_EQ(arrangement.getRevision(), revision);

    // The end goes from 768 to 500 and the start from 384 to 400, which leaves 100 ticks of block
    // around an unchanged clip of 384.
    ASSERT_TRUE(arrangement.trimSequenceBlockEnd(block, 500));
    ASSERT_TRUE(arrangement.trimSequenceBlockStart(block, 400));
    EXPECT_EQ(arrangement.findSequenceBlock(block)->timelineStartTick, 400);
    EXPECT_EQ(arrangement.findSequenceBlock(block)->timelineLengthTicks, 100);
    EXPECT_EQ(clipsOfBlock(arrangement, block)[0], clipBefore) << "the clip stays longer than its block";
    ASSERT_TRUE(arrangement.setSequenceBlockTimelineRange(block, 0, 1000));
    EXPECT_EQ(clipsOfBlock(arrangement, block)[0], clipBefore);
}

// A clip that crosses the cut is divided with its block: the left part keeps its ids and the right
// part gets new ones.
TEST_F(ArrangementBlocksTest, SplittingABlockCutsItsClips)
{
    const auto block = makeOneClipBlock(0);
    const auto clip = clipsOfBlock(arrangement, block)[0];

    std::uint64_t right = 0;
    // The cut must lie strictly inside the block; its start and its end are both refused, as one
    // side would have no length.
    EXPECT_FALSE(arrangement.splitSequenceBlockAtTick(patterns, block, 0, right));
    EXPECT_FALSE(arrangement.splitSequenceBlockAtTick(patterns, block, 384, right));
    ASSERT_TRUE(arrangement.splitSequenceBlockAtTick(patterns, block, 96, right));
    ASSERT_NE(right, 0u);

    const auto& rightBlock = *arrangement.findSequenceBlock(right);
    EXPECT_EQ(rightBlock.sourceSequenceNumber, 0);
    EXPECT_EQ(rightBlock.sourcePatternId, onePadPattern);
    EXPECT_EQ(rightBlock.timelineStartTick, 96);
    EXPECT_EQ(rightBlock.timelineLengthTicks, 288);
    EXPECT_EQ(arrangement.findSequenceBlock(block)->timelineLengthTicks, 96);

    const auto leftClips = clipsOfBlock(arrangement, block);
    const auto rightClips = clipsOfBlock(arrangement, right);
    ASSERT_EQ(leftClips.size(), 1u);
    ASSERT_EQ(rightClips.size(), 1u);
    EXPECT_EQ(leftClips[0].clipId, clip.clipId);
    EXPECT_EQ(leftClips[0].timelineLengthTicks, 96);
    EXPECT_EQ(rightClips[0].timelineStartTick, 96);
    EXPECT_EQ(rightClips[0].timelineLengthTicks, 288);
    // The right clip starts 96 ticks into the phrase, so it goes on where the left one stops. This
    // offset is what lets both parts use one phrase without copying it.
    EXPECT_EQ(rightClips[0].sourceStartTick, 96);
    EXPECT_EQ(rightClips[0].localPhraseId, clip.localPhraseId) << "the parts share the local phrase";
}

TEST_F(ArrangementBlocksTest, SplittingABlockLoopsItsLinkedClips)
{
    const auto block = makeOneClipBlock(0);
    const auto clip = clipsOfBlock(arrangement, block)[0].clipId;
    ASSERT_TRUE(arrangement.relinkPadClipToPattern(patterns, clip));
    // The linked clip is stretched to two passes of the pattern, and the next line extends the
    // block to match, so the cut at 480 falls inside both.
    ASSERT_TRUE(arrangement.setPadClipTimelineRange(patterns, clip, 0, 768));
    ASSERT_TRUE(arrangement.trimSequenceBlockEnd(block, 768));

    std::uint64_t right = 0;
    ASSERT_TRUE(arrangement.splitSequenceBlockAtTick(patterns, block, 480, right));
    const auto rightClips = clipsOfBlock(arrangement, right);
    ASSERT_EQ(rightClips.size(), 1u);
    EXPECT_TRUE(arrangement.isPadClipLinked(rightClips[0].clipId));
    // The source offset wraps at the pattern's length: 480 - 384 = 96. The right part keeps 768 -
    // 480 = 288 ticks.
    EXPECT_EQ(rightClips[0].sourceStartTick, 96) << "480 is 96 ticks into the pattern's second pass";
    EXPECT_EQ(rightClips[0].timelineLengthTicks, 288);
    EXPECT_TRUE(arrangement.isSequenceBlockValidForSong(patterns, block));
    EXPECT_TRUE(arrangement.isSequenceBlockValidForSong(patterns, right));
}

// A split clears away a side that gets no clips, so a successful split does not always leave two
// blocks.
TEST_F(ArrangementBlocksTest, SplitsThatLeaveOneSideEmpty)
{
    // Every clip ends before the tick: the new block is made and removed again at once.
    const auto block = makeOneClipBlock(0);
    // Lengthens the block past its clip, which still ends at 384, so a cut at 500 meets no clip.
    ASSERT_TRUE(arrangement.trimSequenceBlockEnd(block, 768));
    std::uint64_t right = 0;
    ASSERT_TRUE(arrangement.splitSequenceBlockAtTick(patterns, block, 500, right));
    // The call succeeds and reports an id although that block is already gone, so a caller has to
    // look the block up before using it.
    EXPECT_NE(right, 0u);
    EXPECT_EQ(arrangement.findSequenceBlock(right), nullptr);
    EXPECT_EQ(arrangement.getSequenceBlockCount(), 1);
    EXPECT_EQ(arrangement.findSequenceBlock(block)->timelineLengthTicks, 500);

    // Every clip starts after the tick: the old block goes.
    ASSERT_TRUE(arrangement.setSequenceBlockTimelineRange(block, 0, 384));
    const auto late = makeOneClipBlock(1000);
    // The block now covers 800 to 1384 while its clip starts at 1000. A cut at 900 leaves the left
    // side without clips, so here the old id disappears and the new one holds the clip.
    ASSERT_TRUE(arrangement.setSequenceBlockTimelineRange(late, 800, 1384));
    ASSERT_TRUE(arrangement.splitSequenceBlockAtTick(patterns, late, 900, right));
    EXPECT_EQ(arrangement.findSequenceBlock(late), nullptr);
    EXPECT_EQ(arrangement.getPadClipCountForBlock(right), 1);
    EXPECT_EQ(arrangement.getSequenceBlockCount(), 2);
}

// The sweep after a split covers the whole arrangement, so it also takes a block elsewhere that
// was kept empty on purpose.
TEST_F(ArrangementBlocksTest, SplittingABlockRemovesEveryOtherEmptyBlock)
{
    const auto emptied = makeOneClipBlock(2000);
    ASSERT_TRUE(arrangement.deletePadClipPreservingSequenceBlock(clipsOfBlock(arrangement, emptied)[0].clipId));
    const auto block = makeOneClipBlock(0);
    ASSERT_NE(arrangement.findSequenceBlock(emptied), nullptr);

    std::uint64_t right = 0;
    ASSERT_TRUE(arrangement.splitSequenceBlockAtTick(patterns, block, 192, right));
    EXPECT_EQ(arrangement.findSequenceBlock(emptied), nullptr);
    // The two that remain are the halves of the split block.
    EXPECT_EQ(arrangement.getSequenceBlockCount(), 2);
}

// Validity depends on the clips' sources: a linked clip needs its phrase in the pattern engine, so
// an edit there can make a block invalid without touching the arrangement.
TEST_F(ArrangementBlocksTest, BlockValidityForTheSong)
{
    const auto block = makeOneClipBlock(0);
    EXPECT_TRUE(arrangement.isSequenceBlockValidForSong(patterns, block));
    EXPECT_FALSE(arrangement.isSequenceBlockValidForSong(patterns, 999));

    const auto clip = clipsOfBlock(arrangement, block)[0].clipId;
    // The relinked clip is still valid while the pattern has its phrase, which shows that the
    // failure below comes from clearing the phrase and not from the link.
    ASSERT_TRUE(arrangement.relinkPadClipToPattern(patterns, clip));
    EXPECT_TRUE(arrangement.isSequenceBlockValidForSong(patterns, block));
    ASSERT_TRUE(patterns.clearPadPhrase(onePadPattern, 0));
    EXPECT_FALSE(arrangement.isSequenceBlockValidForSong(patterns, block)) << "the linked clip lost its phrase";
}
} // namespace
