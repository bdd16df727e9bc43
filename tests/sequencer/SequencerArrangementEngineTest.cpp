/*
 * Drives the arrangement engine through its editing calls and checks the bookkeeping behind them:
 * which ids records get, when the revision moves, how lists are ordered, and what lookups and the
 * clip range check answer. Apart from the first test, each one makes a small pattern, turns it
 * into clips with a block or detached clips, and reads the result back by index or id. The
 * counters and the revision outlast the records they were used for, so an expected id depends on
 * the creating calls made earlier in the same test.
 */
#include "ArrangementTestHelpers.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace nolk::sequencer;
using namespace nolk::sequencer::test;

namespace
{
TEST(ArrangementEngineRecordsTest, NewEngineIsEmptyWithEveryCounterAtOne)
{
    SequencerArrangementEngine arrangement;
    EXPECT_EQ(arrangement.getPadLaneCount(), 0);
    EXPECT_EQ(arrangement.getPadClipCount(), 0);
    EXPECT_EQ(arrangement.getSequenceBlockCount(), 0);
    EXPECT_EQ(arrangement.getLocalPadPhraseCount(), 0);
    EXPECT_EQ(arrangement.getAudioAssetCount(), 0);
    EXPECT_EQ(arrangement.getAudioLaneCount(), 0);
    EXPECT_EQ(arrangement.getAudioClipCount(), 0);
    EXPECT_EQ(arrangement.getMidiClipCount(), 0);
    EXPECT_EQ(arrangement.songTimelineGrid(), SongTimelineGrid::Sixteenth);
    EXPECT_EQ(arrangement.getRevision(), 0u);

    arrangement.clear();
    EXPECT_EQ(arrangement.getRevision(), 0u) << "clearing an empty arrangement is no change";

    using Counter = std::function<std::uint64_t(SequencerArrangementEngine&)>;
    // Each entry wraps a pointer to a member function, and std::function passes the engine as the
    // object to call it on, so one loop covers nine counters. The name goes into the failure text
    // because all counters share the same two expectations.
    const std::vector<std::pair<const char*, Counter>> counters = {
        { "lane", &SequencerArrangementEngine::nextLaneId },
        { "clip", &SequencerArrangementEngine::nextClipId },
        { "block", &SequencerArrangementEngine::nextBlockId },
        { "local phrase", &SequencerArrangementEngine::nextLocalPhraseId },
        { "local event", &SequencerArrangementEngine::nextLocalEventId },
        { "audio lane", &SequencerArrangementEngine::nextAudioLaneId },
        { "audio clip", &SequencerArrangementEngine::nextAudioClipId },
        { "MIDI clip", &SequencerArrangementEngine::nextMidiClipId },
        { "MIDI note", &SequencerArrangementEngine::nextMidiNoteId },
    };
    for (const auto& [name, next] : counters)
    {
        // A call hands out the current value and then steps it: first 1, then 2. The loop keeps
        // using one engine, so two kinds sharing a counter would show here, with the second kind
        // starting at 3.
        EXPECT_EQ(next(arrangement), 1u) << name;
        EXPECT_EQ(next(arrangement), 2u) << name;
    }
    // Eighteen ids have been drawn by now and the revision is still 0: taking an id does not by
    // itself count as an edit.
    EXPECT_EQ(arrangement.getRevision(), 0u);
}

TEST_F(ArrangementTest, FirstRecordsOfEachKindGetIdOne)
{
    // Both events lie on pad 0, so they share one lane, one clip and one local phrase, and only
    // the events reach id 2.
    const auto pattern = makePattern(patterns, 0, 1, { { 0, 0 }, { 0, 96 } });
    const auto block = arrangement.createSequenceBlockFromPattern(patterns, pattern, 0);
    EXPECT_EQ(block, 1u);
    const auto& clip = *arrangement.getPadClipAt(0);
    EXPECT_EQ(clip.clipId, 1u);
    EXPECT_EQ(arrangement.getPadLaneAt(0)->laneId, 1u);
    EXPECT_EQ(clip.localPhraseId, 1u);
    const auto& phrase = *arrangement.findLocalPadPhrase(1);
    ASSERT_EQ(phrase.events.size(), 2u);
    EXPECT_EQ(phrase.events[0].eventId, 1u);
    EXPECT_EQ(phrase.events[1].eventId, 2u);
    // The call added a block, a lane, a clip and a phrase with two events, yet it counts as one
    // change.
    EXPECT_EQ(arrangement.getRevision(), 1u);
}

TEST_F(ArrangementTest, ClearEmptiesEverythingOnceAndKeepsTheCounters)
{
    const auto pattern = makePattern(patterns, 0, 1, { { 0, 0 } });
    ASSERT_NE(arrangement.createSequenceBlockFromPattern(patterns, pattern, 0), 0u);
    // The pattern uses one pad, so this makes a single clip and the returned id is the last one
    // given out. The block's clip took 1 and this one takes 2, so the clip made after the clears
    // must get 3.
    const auto lastClip = arrangement.createDetachedPatternClips(patterns, pattern, 384);
    ASSERT_NE(lastClip, 0u);
    ASSERT_TRUE(arrangement.registerAudioAssetMetadata({ 10, 96000, 48000.0, 2, {} }));
    const auto lane = arrangement.createAudioLane(3, false);
    ASSERT_NE(arrangement.createAudioClip(lane, 10, 0, 96, 0, 1000), 0u);
    ASSERT_NE(arrangement.createMidiClip(7, 0, 384), 0u);
    ASSERT_TRUE(arrangement.setSongTimelineGrid(SongTimelineGrid::Bar));
    const auto revision = arrangement.getRevision();

    arrangement.clear();
    EXPECT_EQ(arrangement.getRevision(), revision + 1);
    // A count cannot be negative, so a sum of 0 means that all eight are 0.
    EXPECT_EQ(arrangement.getPadLaneCount() + arrangement.getPadClipCount() + arrangement.getSequenceBlockCount()
                  + arrangement.getLocalPadPhraseCount() + arrangement.getAudioAssetCount() + arrangement.getAudioLaneCount()
                  + arrangement.getAudioClipCount() + arrangement.getMidiClipCount(),
              0);
    EXPECT_EQ(arrangement.songTimelineGrid(), SongTimelineGrid::Sixteenth);

    arrangement.clear();
    EXPECT_EQ(arrangement.getRevision(), revision + 1);
    EXPECT_EQ(arrangement.createDetachedPatternClips(patterns, pattern, 0), lastClip + 1) << "ids are never reused";
}

TEST_F(ArrangementTest, ACopyIsACompleteRollbackPoint)
{
    const auto pattern = makePattern(patterns, 0, 1, { { 0, 0 } });
    ASSERT_NE(arrangement.createSequenceBlockFromPattern(patterns, pattern, 0), 0u);
    const auto midi = arrangement.createMidiClip(3, 0, 96);
    // The copy is taken before the edits below, which touch three separate parts of the engine:
    // blocks, MIDI notes and the grid.
    auto rollback = arrangement;
    const auto before = capturePadSide(arrangement);

    ASSERT_NE(arrangement.createSequenceBlockFromPattern(patterns, pattern, 384), 0u);
    ASSERT_NE(arrangement.addMidiClipNote(midi, 10, 10, 60, 100), 0u);
    ASSERT_TRUE(arrangement.setSongTimelineGrid(SongTimelineGrid::Bar));
    arrangement = std::move(rollback);

    EXPECT_TRUE(capturePadSide(arrangement) == before);
    EXPECT_TRUE(arrangement.findMidiClip(midi)->notes.empty());
    EXPECT_EQ(arrangement.songTimelineGrid(), SongTimelineGrid::Sixteenth);
    // The first block took id 1 and the undone one took 2. A restored counter hands out 2 again;
    // one that kept running would give 3.
    EXPECT_EQ(arrangement.nextBlockId(), 2u) << "the counters come back too";
    EXPECT_EQ(arrangement.nextMidiNoteId(), 1u);
}

TEST_F(ArrangementTest, IdsAreNeverReusedAfterDeletion)
{
    const auto pattern = makePattern(patterns, 0, 1, { { 0, 0 } });
    const auto first = arrangement.createDetachedPatternClips(patterns, pattern, 0);
    const auto firstLane = arrangement.getPadLaneAt(0)->laneId;
    ASSERT_TRUE(arrangement.deletePadClip(first));
    EXPECT_EQ(arrangement.getPadLaneCount(), 0) << "the emptied lane goes with its clip";

    // Pad and start tick are the same as before, yet the clip and its lane both get new ids, so an
    // id remembered from before the deletion cannot come to mean the new record.
    EXPECT_EQ(arrangement.createDetachedPatternClips(patterns, pattern, 0), first + 1);
    EXPECT_EQ(arrangement.getPadLaneAt(0)->laneId, firstLane + 1);
}

TEST_F(ArrangementTest, ListsFollowTimelineAndPadOrder)
{
    // Pad 5 gets its lane first, pad 2 second: lanes are still listed by pad.
    const auto pattern = makePattern(patterns, 0, 1, { { 5, 0 }, { 2, 0 } });
    const auto linked = arrangement.createDetachedPatternClips(patterns, pattern, 100);
    // Finds the clip by its pad in either place, so that this check does not lean on the list
    // order tested further down.
    const auto padFiveClip = arrangement.getPadClipAt(0)->globalPadIndex == 5 ? arrangement.getPadClipAt(0)->clipId
                                                                                : arrangement.getPadClipAt(1)->clipId;
    ASSERT_EQ(linked, padFiveClip) << "clips are made in phrase order";
    ASSERT_EQ(arrangement.getPadLaneCount(), 2);
    EXPECT_EQ(arrangement.getPadLaneAt(0)->globalPadIndex, 2);
    EXPECT_GT(arrangement.getPadLaneAt(0)->laneId, arrangement.getPadLaneAt(1)->laneId);

    // Two clips at one tick are listed by id.
    EXPECT_EQ(arrangement.getPadClipAt(0)->clipId, linked);
    EXPECT_EQ(arrangement.getPadClipAt(1)->clipId, linked + 1);

    // A lane's clips follow the timeline after a move.
    const auto later = arrangement.duplicatePadClip(linked, 1000);
    // The two names describe the places after the move: this clip goes from 2000 to 0, which gives
    // starts of 0, 100 and 1000. It has the highest id of the three, so a list left in id order
    // would fail.
    const auto earlier = arrangement.duplicatePadClip(linked, 2000);
    ASSERT_TRUE(arrangement.movePadClip(earlier, 0));
    const auto* lane = arrangement.findPadLaneForGlobalPad(5);
    ASSERT_NE(lane, nullptr);
    EXPECT_EQ(lane->clipIds, (std::vector<std::uint64_t> { earlier, linked, later }));
    // The lane readers take the pad index, here 5, and not the lane id.
    EXPECT_EQ(arrangement.getPadClipForLaneAt(5, 0)->clipId, earlier);
    EXPECT_EQ(arrangement.getPadClipCountForLane(5), 3);
    EXPECT_EQ(arrangement.getPadClipAt(0)->clipId, earlier);
    expectArrangementInvariants(arrangement);
}

TEST_F(ArrangementTest, ReadersReturnNothingForMissingRecords)
{
    const auto pattern = makePattern(patterns, 0, 1, { { 0, 0 } });
    // One block with one clip on pad 0 leaves one record in each pad-side list, so index 0 is
    // valid and index 1 is just past the end.
    const auto block = arrangement.createSequenceBlockFromPattern(patterns, pattern, 0);

    EXPECT_EQ(arrangement.findPadLaneForGlobalPad(300), nullptr);
    EXPECT_EQ(arrangement.findPadLaneForGlobalPad(-1), nullptr);
    EXPECT_EQ(arrangement.getPadLaneAt(-1), nullptr);
    EXPECT_EQ(arrangement.getPadLaneAt(1), nullptr);
    EXPECT_EQ(arrangement.getPadClipAt(1), nullptr);
    EXPECT_EQ(arrangement.getSequenceBlockAt(-1), nullptr);
    EXPECT_EQ(arrangement.getLocalPadPhraseAt(1), nullptr);
    EXPECT_EQ(arrangement.findPadClip(0), nullptr);
    EXPECT_EQ(arrangement.findSequenceBlock(99), nullptr);
    EXPECT_EQ(arrangement.getPadClipCountForBlock(99), 0);
    EXPECT_EQ(arrangement.getPadClipForBlockAt(block, 1), nullptr);
    EXPECT_EQ(arrangement.getPadClipForBlockAt(block, -1), nullptr);
    // The valid index shows that the two nulls above come from the index and not from the block.
    EXPECT_NE(arrangement.getPadClipForBlockAt(block, 0), nullptr);
    // A lane with id 1 exists, but the argument is a pad index and pad 1 has no lane.
    EXPECT_EQ(arrangement.getPadClipCountForLane(1), 0);
    EXPECT_EQ(arrangement.getPadClipForLaneAt(0, 1), nullptr);
    // An unknown id is neither linked nor independent, so a false from one of these does not imply
    // a true from the other.
    EXPECT_FALSE(arrangement.isPadClipLinked(99));
    EXPECT_FALSE(arrangement.isPadClipIndependent(99));
    EXPECT_TRUE(arrangement.isPadClipIndependent(arrangement.getPadClipAt(0)->clipId));
    EXPECT_EQ(arrangement.findOwningBlockForClip(arrangement.getPadClipAt(0)->clipId)->blockId, block);
}

// validateClipSourceRange over a one-bar 4/4 pattern (384 ticks) on pad 0, with a local
// phrase of coordinate length 384 from a block of the same pattern.
TEST_F(ArrangementTest, ClipSourceRangeRules)
{
    const auto pattern = makePattern(patterns, 0, 1, { { 0, 0 }, { 1, 0 } });
    ASSERT_NE(arrangement.createSequenceBlockFromPattern(patterns, pattern, 0), 0u);
    const auto local = *arrangement.getPadClipAt(0);
    ASSERT_EQ(local.globalPadIndex, 0);
    ASSERT_EQ(arrangement.findLocalPadPhrase(local.localPhraseId)->coordinateLengthTicks, 384);

    // Turns the copy into a well-formed linked clip: it refers to the pattern's own phrase through
    // sourcePatternId and sourcePhraseId, and must not carry a local phrase id as well.
    PadClip linked = local;
    linked.contentKind = PadClipContentKind::linkedPatternPhrase;
    linked.localPhraseId = 0;
    const auto otherPadPhrase = arrangement.getPadClipAt(1)->sourcePhraseId;

    struct Case
    {
        std::string name;
        std::function<void(PadClip&)> change;
        bool linkedClip;
        bool valid;
    };
    // A linked clip loops its phrase, so the source start is held to 0 to 383 while a length of
    // 10000 still passes. A local clip does not loop: source start plus length may not exceed 384,
    // so 0 + 384 and 383 + 1 pass while 0 + 385 and 1 + 384 fail.
    const std::vector<Case> cases = {
        { "linked, source 383, length 10000 loops", [](PadClip& c) { c.sourceStartTick = 383; c.timelineLengthTicks = 10000; }, true, true },
        { "linked, source 384", [](PadClip& c) { c.sourceStartTick = 384; }, true, false },
        { "linked, negative source", [](PadClip& c) { c.sourceStartTick = -1; }, true, false },
        { "linked, length 0", [](PadClip& c) { c.timelineLengthTicks = 0; }, true, false },
        { "linked with a local phrase id", [&](PadClip& c) { c.localPhraseId = local.localPhraseId; }, true, false },
        { "linked to the phrase of another pad", [&](PadClip& c) { c.sourcePhraseId = otherPadPhrase; }, true, false },
        { "linked to a missing pattern", [](PadClip& c) { c.sourcePatternId = 999; }, true, false },
        { "local, length 384", [](PadClip& c) { c.timelineLengthTicks = 384; }, false, true },
        { "local, length 385", [](PadClip& c) { c.timelineLengthTicks = 385; }, false, false },
        { "local, source 1 and length 384", [](PadClip& c) { c.sourceStartTick = 1; }, false, false },
        { "local, source 383 and length 1", [](PadClip& c) { c.sourceStartTick = 383; c.timelineLengthTicks = 1; }, false, true },
        { "local, missing phrase", [](PadClip& c) { c.localPhraseId = 999; }, false, false },
        { "local, phrase of another pad", [](PadClip& c) { c.globalPadIndex = 1; }, false, false },
    };
    for (const auto& testCase : cases)
    {
        // Each case changes a fresh copy, so nothing carries over to the next one and the engine's
        // own clips stay as they were.
        PadClip clip = testCase.linkedClip ? linked : local;
        testCase.change(clip);
        EXPECT_EQ(arrangement.validateClipSourceRange(patterns, clip), testCase.valid) << testCase.name;
        EXPECT_EQ(arrangement.validateSourceRange(patterns, clip), testCase.valid) << testCase.name;
    }
}
} // namespace
