/*
 * Builds patterns for arrangement tests and checks how the arrangement's clips, lanes, blocks and
 * local phrases relate to each other. A test adds hits through makePattern and edits the
 * arrangement, and the fixture's TearDown then runs expectArrangementInvariants over the final
 * state. To show that a refused call left the pad side alone, a test compares a capturePadSide
 * result from before the call with one from after it. The checks read the engine through a const
 * reference, so a test may also run them between two edits.
 */
#pragma once

#include "sequencer/PadEventDefaults.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <tuple>
#include <utility>
#include <vector>

namespace nolk::sequencer::test
{

// One pad hit to place in a test pattern: global pad, start tick, and an optional length
// (0 = one grid step).
struct Hit
{
    int pad;
    std::int64_t tick;
    std::int64_t length { 0 };
};

// Settles signature and bar count before the first hit, so the events are added to a pattern that
// already has its final length. The checks are EXPECT because ASSERT returns without a value,
// which does not compile in a function that returns one; after a failed step the remaining steps
// still run.
inline std::uint64_t makePattern(SequencerPatternEngine& patterns, int group, int bars, const std::vector<Hit>& hits,
                                 int numerator = 4, int denominator = 4)
{
    const auto patternId = patterns.createPattern(group, "P");
    EXPECT_NE(patternId, 0u);
    EXPECT_TRUE(patterns.setPatternSignature(patternId, numerator, denominator));
    EXPECT_TRUE(patterns.setPatternBars(patternId, bars));
    for (const auto& hit : hits)
    {
        // Fresh defaults for each hit, so a length given for one does not carry over to the next.
        // Only the length is overridden here.
        PadEventDefaults defaults;
        defaults.lengthTicks = hit.length;
        EXPECT_NE(patterns.addEvent(patternId, hit.pad, hit.tick, defaults), 0u) << "pad " << hit.pad << " tick " << hit.tick;
    }
    return patternId;
}

// Checks every relation the arrangement promises after each public operation: sort orders,
// lane and block bookkeeping, clip ranges and the use of local phrases.
inline void expectArrangementInvariants(const SequencerArrangementEngine& arrangement)
{
    // Adds this label to the failures below, because the line they report lies in this shared
    // helper and not in the calling test. An ASSERT that fails returns from the helper, so the
    // sections after it are then skipped.
    SCOPED_TRACE("arrangement invariants");
    // Orders clips by start tick and then by id: (480, 3) comes before (480, 7), and both before
    // (960, 1). The argument is dereferenced, so it must not be null.
    const auto clipKey = [](const PadClip* clip) { return std::make_tuple(clip->timelineStartTick, clip->clipId); };

    // The comparison is strict, so two entries with the same start and id fail just as a wrong
    // order does. Checking neighbours is enough, since the order is transitive.
    for (int index = 1; index < arrangement.getPadClipCount(); ++index)
        EXPECT_LT(clipKey(arrangement.getPadClipAt(index - 1)), clipKey(arrangement.getPadClipAt(index)));

    for (int index = 1; index < arrangement.getSequenceBlockCount(); ++index)
    {
        const auto* a = arrangement.getSequenceBlockAt(index - 1);
        const auto* b = arrangement.getSequenceBlockAt(index);
        EXPECT_LT(std::make_tuple(a->timelineStartTick, a->blockId), std::make_tuple(b->timelineStartTick, b->blockId));
    }

    for (int index = 0; index < arrangement.getPadLaneCount(); ++index)
    {
        const auto* lane = arrangement.getPadLaneAt(index);
        if (index > 0)
        {
            EXPECT_LT(arrangement.getPadLaneAt(index - 1)->globalPadIndex, lane->globalPadIndex) << "one lane per pad, in pad order";
        }
        // A pad lane has to go with its last clip. Audio lanes have no such check below and may
        // stand empty.
        EXPECT_FALSE(lane->clipIds.empty()) << "lane " << lane->laneId << " is empty";
        for (std::size_t position = 0; position < lane->clipIds.size(); ++position)
        {
            const auto* clip = arrangement.findPadClip(lane->clipIds[position]);
            ASSERT_NE(clip, nullptr) << "lane names missing clip " << lane->clipIds[position];
            EXPECT_EQ(clip->globalPadIndex, lane->globalPadIndex);
            if (position > 0)
            {
                EXPECT_LT(clipKey(arrangement.findPadClip(lane->clipIds[position - 1])), clipKey(clip));
            }
        }
    }

    for (int index = 0; index < arrangement.getSequenceBlockCount(); ++index)
    {
        const auto* block = arrangement.getSequenceBlockAt(index);
        EXPECT_GE(block->timelineStartTick, 0);
        EXPECT_GT(block->timelineLengthTicks, 0);
        // A block with no clips passes, unlike a pad lane.
        for (std::size_t position = 0; position < block->padClipIds.size(); ++position)
        {
            const auto* clip = arrangement.findPadClip(block->padClipIds[position]);
            ASSERT_NE(clip, nullptr) << "block names missing clip " << block->padClipIds[position];
            // The link is stored on both sides: the block lists the clip and the clip names the
            // block. This loop goes from list to clip and the clip loop below goes back, so a
            // stale id and an unlisted clip are both caught.
            EXPECT_EQ(clip->sequenceBlockId, block->blockId);
            if (position > 0)
            {
                EXPECT_LT(clipKey(arrangement.findPadClip(block->padClipIds[position - 1])), clipKey(clip));
            }
        }
    }

    for (int index = 0; index < arrangement.getPadClipCount(); ++index)
    {
        const auto* clip = arrangement.getPadClipAt(index);
        EXPECT_GE(clip->timelineStartTick, 0) << "clip " << clip->clipId;
        EXPECT_GT(clip->timelineLengthTicks, 0) << "clip " << clip->clipId;
        EXPECT_GE(clip->sourceStartTick, 0) << "clip " << clip->clipId;

        const auto* lane = arrangement.findPadLaneForGlobalPad(clip->globalPadIndex);
        ASSERT_NE(lane, nullptr) << "clip " << clip->clipId << " has no lane";
        // A count of 0 means that the lane lost the clip, and 2 that it was entered twice.
        EXPECT_EQ(std::count(lane->clipIds.begin(), lane->clipIds.end(), clip->clipId), 1);

        // Block id 0 marks a clip that belongs to no block, so there is no list to look in.
        if (clip->sequenceBlockId != 0)
        {
            const auto* block = arrangement.findSequenceBlock(clip->sequenceBlockId);
            ASSERT_NE(block, nullptr) << "clip " << clip->clipId << " names a missing block";
            EXPECT_EQ(std::count(block->padClipIds.begin(), block->padClipIds.end(), clip->clipId), 1);
        }

        // The content kind and the local phrase id have to change together: a linked clip must
        // carry id 0, and a clip of another kind must name an existing phrase of its own pad.
        if (clip->contentKind == PadClipContentKind::linkedPatternPhrase)
        {
            EXPECT_EQ(clip->localPhraseId, 0u);
        }
        else
        {
            const auto* phrase = arrangement.findLocalPadPhrase(clip->localPhraseId);
            ASSERT_NE(phrase, nullptr) << "clip " << clip->clipId << " names a missing local phrase";
            EXPECT_EQ(phrase->globalPadIndex, clip->globalPadIndex);
        }
    }

    for (int index = 0; index < arrangement.getLocalPadPhraseCount(); ++index)
    {
        const auto* phrase = arrangement.getLocalPadPhraseAt(index);
        // Clips may share a phrase, so the bound is at least 1 and not exactly 1. A phrase has to
        // go when its last clip stops using it.
        EXPECT_GE(arrangement.countLocalPhraseReferences(phrase->localPhraseId), 1)
            << "local phrase " << phrase->localPhraseId << " is unused";
        EXPECT_TRUE(std::is_sorted(phrase->events.begin(), phrase->events.end(), eventBefore));
    }

    for (int index = 0; index < arrangement.getAudioClipCount(); ++index)
    {
        const auto* clip = arrangement.getAudioClipAt(index);
        if (index > 0)
        {
            const auto* previous = arrangement.getAudioClipAt(index - 1);
            EXPECT_LT(std::make_tuple(previous->timelineStartTick, previous->audioClipId),
                      std::make_tuple(clip->timelineStartTick, clip->audioClipId));
        }
        const auto* lane = arrangement.findAudioLane(clip->audioLaneId);
        ASSERT_NE(lane, nullptr) << "audio clip " << clip->audioClipId << " has no lane";
        EXPECT_EQ(std::count(lane->audioClipIds.begin(), lane->audioClipIds.end(), clip->audioClipId), 1);
        EXPECT_TRUE(arrangement.validateAudioClip(*clip)) << "audio clip " << clip->audioClipId;
    }

    for (int index = 0; index < arrangement.getAudioLaneCount(); ++index)
    {
        const auto* lane = arrangement.getAudioLaneAt(index);
        if (index > 0)
        {
            // Audio lanes are sorted by id, whereas pad lanes are sorted by pad.
            EXPECT_LT(arrangement.getAudioLaneAt(index - 1)->audioLaneId, lane->audioLaneId);
        }
        for (std::size_t position = 0; position < lane->audioClipIds.size(); ++position)
        {
            const auto* clip = arrangement.findAudioClip(lane->audioClipIds[position]);
            ASSERT_NE(clip, nullptr);
            EXPECT_EQ(clip->audioLaneId, lane->audioLaneId);
            if (position > 0)
            {
                const auto* previous = arrangement.findAudioClip(lane->audioClipIds[position - 1]);
                EXPECT_LT(std::make_tuple(previous->timelineStartTick, previous->audioClipId),
                          std::make_tuple(clip->timelineStartTick, clip->audioClipId));
            }
        }
    }

    for (int index = 0; index < arrangement.getMidiClipCount(); ++index)
    {
        const auto* clip = arrangement.getMidiClipAt(index);
        if (index > 0)
        {
            const auto* previous = arrangement.getMidiClipAt(index - 1);
            EXPECT_LT(std::make_tuple(previous->timelineStartTick, previous->midiClipId),
                      std::make_tuple(clip->timelineStartTick, clip->midiClipId));
        }
        EXPECT_TRUE(arrangement.validateMidiClip(*clip)) << "MIDI clip " << clip->midiClipId;
        EXPECT_TRUE(std::is_sorted(clip->notes.begin(), clip->notes.end(), noteBefore));
    }
}

// Everything on the pad side, to show that a refused operation changed nothing.
struct PadSideState
{
    std::vector<PadLane> lanes;
    std::vector<PadClip> clips;
    std::vector<SequenceBlock> blocks;
    std::vector<LocalPadPhrase> phrases;
    // Compared as well, so an operation that leaves the records alone but moves the revision still
    // counts as a change.
    std::uint64_t revision { 0 };

    // Compares the vectors in order and element by element, so a mere reordering makes two states
    // unequal.
    bool operator==(const PadSideState&) const = default;
};

// Copies the records by value, so later edits do not reach into the snapshot. Audio and MIDI clips
// are left out; a change to them shows here only if it moves the revision.
inline PadSideState capturePadSide(const SequencerArrangementEngine& arrangement)
{
    PadSideState state;
    for (int index = 0; index < arrangement.getPadLaneCount(); ++index)
        state.lanes.push_back(*arrangement.getPadLaneAt(index));
    for (int index = 0; index < arrangement.getPadClipCount(); ++index)
        state.clips.push_back(*arrangement.getPadClipAt(index));
    for (int index = 0; index < arrangement.getSequenceBlockCount(); ++index)
        state.blocks.push_back(*arrangement.getSequenceBlockAt(index));
    for (int index = 0; index < arrangement.getLocalPadPhraseCount(); ++index)
        state.phrases.push_back(*arrangement.getLocalPadPhraseAt(index));
    state.revision = arrangement.getRevision();
    return state;
}

// The pad clips of a block in its list order.
inline std::vector<PadClip> clipsOfBlock(const SequencerArrangementEngine& arrangement, std::uint64_t blockId)
{
    std::vector<PadClip> clips;
    for (int index = 0; index < arrangement.getPadClipCountForBlock(blockId); ++index)
        clips.push_back(*arrangement.getPadClipForBlockAt(blockId, index));
    return clips;
}

// A pattern engine, a sequence engine and the arrangement under test.
class ArrangementTest : public ::testing::Test
{
protected:
    // Runs after the test body, even when an ASSERT ended it early. A test that breaks a relation
    // on purpose through direct access to the records has to restore it before it ends, or it
    // fails here.
    void TearDown() override { expectArrangementInvariants(arrangement); }

    SequencerPatternEngine patterns;
    SequencerSequenceEngine sequences;
    SequencerArrangementEngine arrangement;
};

} // namespace nolk::sequencer::test

namespace nolk::sequencer
{
// GoogleTest finds this overload through argument-dependent lookup, so it has to stand in the
// namespace of PadClip and not in the test namespace above. A clip that starts at 960 and lasts
// 480 prints as [960, +480): the second number is the length, not the end.
inline void PrintTo(const PadClip& clip, std::ostream* out)
{
    *out << "{clip " << clip.clipId << ", block " << clip.sequenceBlockId << ", pad " << static_cast<int>(clip.globalPadIndex)
         << ", [" << clip.timelineStartTick << ", +" << clip.timelineLengthTicks << "), source " << clip.sourceStartTick
         << (clip.contentKind == PadClipContentKind::localPhrase ? ", local " : ", linked ") << clip.localPhraseId
         << ", pattern " << clip.sourcePatternId << ", phrase " << clip.sourcePhraseId << "}";
}
} // namespace nolk::sequencer
