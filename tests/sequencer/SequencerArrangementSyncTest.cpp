/*
 * Checks that blocks placed in an arrangement follow later edits to the patterns and sequences
 * they came from. The fixture places two blocks of one sequence; a test edits a pattern, slot,
 * clip or block, runs a sync and reads the clips and their local phrases back. A sync returns true
 * when it changed something, so most tests run it again and expect false, which proves that the
 * result is stable. The last test uses a second kind of sync that fills in missing clips, for
 * blocks made directly from a pattern too.
 */
#include "ArrangementTestHelpers.h"

#include <gtest/gtest.h>

using namespace nolk::sequencer;
using namespace nolk::sequencer::test;

namespace
{
// Pattern A (group A, one bar, pad 0 at ticks 0 and 96) placed at bars 1 and 2 of a two-bar
// sequence, and two blocks made from that sequence at ticks 0 and 768.
class ArrangementSyncTest : public ArrangementTest
{
protected:
    void SetUp() override
    {
        patternA = makePattern(patterns, 0, 1, { { 0, 0 }, { 0, 96 } });
        number = sequences.createSequence("");
        ASSERT_TRUE(sequences.assignPatternToGroup(patterns, number, 0, patternA));
        ASSERT_TRUE(sequences.addPatternClipToGroup(patterns, number, 0, patternA, 384));
        firstBlock = arrangement.createSequenceBlockFromSequence(patterns, sequences, number, 0);
        secondBlock = arrangement.createSequenceBlockFromSequence(patterns, sequences, number, 768);
        ASSERT_NE(secondBlock, 0u);
        ASSERT_EQ(arrangement.getPadClipCount(), 4);
    }

    bool sync() { return arrangement.syncSequenceBlockPatternReferenceClips(patterns, sequences); }

    // Run after a sync to catch a clip whose source range no longer fits its phrase, for example
    // because the phrase was shortened under it. The clip is printed because the loop gives no
    // other clue to which one failed.
    void expectEveryClipPlayable()
    {
        for (int index = 0; index < arrangement.getPadClipCount(); ++index)
        {
            const auto& clip = *arrangement.getPadClipAt(index);
            EXPECT_TRUE(arrangement.validateClipSourceRange(patterns, clip)) << ::testing::PrintToString(clip);
        }
        for (int index = 0; index < arrangement.getSequenceBlockCount(); ++index)
            EXPECT_TRUE(arrangement.isSequenceBlockValidForSong(patterns, arrangement.getSequenceBlockAt(index)->blockId));
    }

    std::uint64_t patternA { 0 };
    std::uint8_t number { 0 };
    std::uint64_t firstBlock { 0 };
    std::uint64_t secondBlock { 0 };
};

TEST_F(ArrangementSyncTest, ARemovedSlotLeavesEveryBlockOnce)
{
    EXPECT_FALSE(sync()) << "blocks fresh from their sequence are in step";
    // The revision of 2 comes from the two block creations in the set-up; the idle sync adds
    // nothing.
    EXPECT_EQ(arrangement.getRevision(), 2u);

    ASSERT_TRUE(sequences.removePatternClip(number, 0, patternA, 384));
    EXPECT_TRUE(sync());
    for (const auto block : { firstBlock, secondBlock })
    {
        const auto clips = clipsOfBlock(arrangement, block);
        ASSERT_EQ(clips.size(), 1u);
        EXPECT_EQ(clips[0].timelineStartTick, arrangement.findSequenceBlock(block)->timelineStartTick);
    }
    EXPECT_EQ(arrangement.getLocalPadPhraseCount(), 2) << "the removed clips' phrases are freed";

    const auto revision = arrangement.getRevision();
    EXPECT_FALSE(sync());
    EXPECT_EQ(arrangement.getRevision(), revision);
}

TEST_F(ArrangementSyncTest, PatternEditsReachSequenceBlocksKeepingUnchangedEventIds)
{
    const auto firstClip = clipsOfBlock(arrangement, firstBlock)[0];
    // A copy of the events, since the sync rewrites this phrase under the same phrase id and the
    // old event ids are needed for the comparison below.
    const auto before = arrangement.findLocalPadPhrase(firstClip.localPhraseId)->events;
    ASSERT_EQ(before.size(), 2u);

    const auto& patternEvents = patterns.findPadPhrase(patternA, 0)->events;
    ASSERT_TRUE(patterns.setEventVelocity(patternA, patternEvents[1].eventId, 50));
    EXPECT_TRUE(sync());

    const auto& after = arrangement.findLocalPadPhrase(firstClip.localPhraseId)->events;
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0].eventId, before[0].eventId) << "an unchanged event keeps its id";
    EXPECT_NE(after[1].eventId, before[1].eventId) << "a changed event gets a new one";
    EXPECT_EQ(after[1].velocity, 50);
    EXPECT_FALSE(sync());

    // A longer pattern lengthens its clips up to the block's end, never past it.
    ASSERT_TRUE(patterns.setPatternBars(patternA, 2));
    EXPECT_TRUE(sync());
    const auto clips = clipsOfBlock(arrangement, firstBlock);
    ASSERT_EQ(clips.size(), 2u);
    // The length is the smaller of the pattern's 768 ticks and the room up to the block's end at
    // 768: the clip at 0 gets 768, the one at 384 gets 768 - 384 = 384. The two now overlap.
    EXPECT_EQ(clips[0].timelineLengthTicks, 768);
    EXPECT_EQ(clips[1].timelineLengthTicks, 384);
    EXPECT_EQ(arrangement.findSequenceBlock(firstBlock)->timelineLengthTicks, 768);
    EXPECT_EQ(arrangement.findLocalPadPhrase(clips[0].localPhraseId)->coordinateLengthTicks, 768);
    expectEveryClipPlayable();
}

TEST_F(ArrangementSyncTest, ClipsThatNoSlotPlacesAnyMoreGo)
{
    // A clip moved by hand no longer matches its slot: it goes, and the slot gets a new clip.
    const auto moved = clipsOfBlock(arrangement, firstBlock)[0].clipId;
    ASSERT_TRUE(arrangement.movePadClip(moved, 10));
    EXPECT_TRUE(sync());
    EXPECT_EQ(arrangement.findPadClip(moved), nullptr);
    EXPECT_EQ(clipsOfBlock(arrangement, firstBlock)[0].timelineStartTick, 0);

    // A pattern moved to another group no longer fits its slots: the blocks are emptied, not removed.
    ASSERT_TRUE(patterns.clearPattern(patternA));
    ASSERT_TRUE(patterns.setPatternGroup(patternA, 1));
    // The event makes the pattern non-empty again, so the missing clips are due to its group: the
    // slots are in group 0, the pattern is now in group 1.
    ASSERT_NE(patterns.addEvent(patternA, 16, 0, {}), 0u);
    EXPECT_TRUE(sync());
    EXPECT_EQ(arrangement.getPadClipCount(), 0);
    EXPECT_EQ(arrangement.getSequenceBlockCount(), 2);
    EXPECT_EQ(arrangement.getLocalPadPhraseCount(), 0);
    EXPECT_FALSE(sync());
}

TEST_F(ArrangementSyncTest, SplitSequenceBlockStaysPlayableAfterASync)
{
    // The split leaves the left and right parts of the first clip sharing one phrase; the sync
    // shortens the left one and must not cut the phrase under the right one.
    std::uint64_t rightBlock = 0;
    // The cut at 192 falls inside the first clip [0, 384): the left part uses source ticks [0,
    // 192) and the right one [192, 384).
    ASSERT_TRUE(arrangement.splitSequenceBlockAtTick(patterns, firstBlock, 192, rightBlock));
    const auto rightPart = clipsOfBlock(arrangement, rightBlock)[0];
    ASSERT_EQ(rightPart.sourceStartTick, 192);

    EXPECT_TRUE(sync());
    EXPECT_EQ(*arrangement.findPadClip(rightPart.clipId), rightPart);
    // The right part still reads up to source tick 384, so the shared phrase keeps that length,
    // and the left part gets a phrase of its own that is 192 ticks long.
    EXPECT_EQ(arrangement.findLocalPadPhrase(rightPart.localPhraseId)->coordinateLengthTicks, 384);
    const auto leftPart = clipsOfBlock(arrangement, firstBlock)[0];
    EXPECT_NE(leftPart.localPhraseId, rightPart.localPhraseId);
    EXPECT_EQ(arrangement.findLocalPadPhrase(leftPart.localPhraseId)->coordinateLengthTicks, 192);
    expectEveryClipPlayable();

    EXPECT_FALSE(sync()) << "the sync settles";
}

TEST_F(ArrangementSyncTest, DuplicatedBlocksOfDifferentLengthsSettle)
{
    const auto longPattern = makePattern(patterns, 1, 2, { { 16, 0 }, { 16, 500 } });
    const auto longNumber = sequences.createSequence("");
    ASSERT_TRUE(sequences.assignPatternToGroup(patterns, longNumber, 1, longPattern));
    const auto block = arrangement.createSequenceBlockFromSequence(patterns, sequences, longNumber, 4000);
    std::uint64_t duplicate = 0;
    ASSERT_TRUE(arrangement.duplicateSequenceBlock(patterns, block, 5000, duplicate));
    // Two blocks of one sequence now differ in length, [4000, 4768) and [5000, 5384), so one
    // pattern needs clips of 768 and 384 ticks. A second sync without changes shows that neither
    // result undoes the other.
    ASSERT_TRUE(arrangement.trimSequenceBlockEnd(duplicate, 5384));

    EXPECT_TRUE(sync());
    EXPECT_EQ(clipsOfBlock(arrangement, block)[0].timelineLengthTicks, 768);
    EXPECT_EQ(clipsOfBlock(arrangement, duplicate)[0].timelineLengthTicks, 384);
    expectEveryClipPlayable();
    EXPECT_FALSE(sync()) << "the sync settles";
    expectEveryClipPlayable();
}

TEST_F(ArrangementSyncTest, AddingMissingClipsOnly)
{
    auto syncMissing = [this] { return arrangement.syncPatternReferenceClips(patterns, sequences); };
    const auto patternBlock = arrangement.createSequenceBlockFromPattern(patterns, patternA, 3000);
    EXPECT_FALSE(syncMissing());

    // A hand-deleted sequence clip comes back; the pattern block gets a clip for a new phrase.
    ASSERT_TRUE(arrangement.deletePadClipPreservingSequenceBlock(clipsOfBlock(arrangement, secondBlock)[1].clipId));
    ASSERT_NE(patterns.addEvent(patternA, 1, 0, {}), 0u);
    // The block grows from [3000, 3384) to [3000, 3768) before the sync, so the clip added for pad
    // 1 must cover twice the pattern's 384 ticks.
    ASSERT_TRUE(arrangement.trimSequenceBlockEnd(patternBlock, 3000 + 768)); // stretched past its pattern
    EXPECT_TRUE(syncMissing());

    EXPECT_EQ(arrangement.getPadClipCountForBlock(patternBlock), 2);
    const auto added = clipsOfBlock(arrangement, patternBlock)[1];
    EXPECT_EQ(added.globalPadIndex, 1);
    EXPECT_EQ(added.timelineLengthTicks, 768) << "the clip spans the block";
    EXPECT_EQ(arrangement.findLocalPadPhrase(added.localPhraseId)->coordinateLengthTicks, 768)
        << "its copy covers the whole clip";
    // One clip was left after the deletion; the sync restores the other and adds pad 1 for both
    // slots, so 1 + 1 + 2 = 4.
    EXPECT_EQ(arrangement.getPadClipCountForBlock(secondBlock), 4) << "the deleted clip and the new phrase's two";
    expectEveryClipPlayable();
    EXPECT_FALSE(syncMissing());
}
} // namespace
