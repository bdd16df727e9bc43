/*
 * Turns patterns and sequences into blocks on the timeline and edits those blocks together with
 * the clips they hold. A block lists its clips by id, each attached clip names its block in
 * sequenceBlockId, and clips are also attached to a lane by pad index, so an edit has to keep
 * these links in step. Creation copies phrases into local phrases and puts a clip on each copy;
 * later edits shift, cut or remove those clips. Edits test their input before they touch blocks or
 * clips, and call commitChange only when the new state is complete. Failure shows as false or as a
 * block id of 0.
 */
#include "sequencer/SequencerArrangementEngine.h"

#include "sequencer/ArrangementSlotRules.h"
#include "sequencer/ArrangementTickMath.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"

#include <algorithm>

// Sequence blocks: creating them from patterns and sequences, duplicating, moving, deleting,
// laying them end to end, splitting and resizing.

namespace nolk::sequencer
{
using namespace arrangement;

namespace
{
// A clip shifted with its block; one that started before its block stops at tick 0.
std::int64_t shiftedClipStart(std::int64_t clipStart, std::int64_t delta) noexcept
{
    // A block moved from 100 to 20 gives a delta of -80, so a clip at 50 lands on 0 instead of
    // -30. The lost 30 ticks are not remembered: moving the block back puts that clip at 80, not
    // 50.
    return std::max<std::int64_t>(0, clipStart + delta);
}
} // namespace

// Creating ----------------------------------------------------------------------------------

std::uint64_t SequencerArrangementEngine::appendLocalPadClip(std::uint64_t blockId, std::uint64_t patternId,
                                                             const PadPhrase& phrase, std::int64_t startTick,
                                                             std::int64_t lengthTicks, std::int64_t coordinateLengthTicks)
{
    // The phrase is copied before a clip id is taken, so a failed copy returns 0 with no clip
    // stored.
    const auto localPhraseId = addLocalPhraseCopy(phrase, patternId, coordinateLengthTicks);
    if (localPhraseId == 0)
        return 0;

    PadClip clip;
    clip.clipId = nextClipId();
    clip.sequenceBlockId = blockId;
    clip.globalPadIndex = phrase.globalPadIndex;
    clip.timelineStartTick = startTick;
    clip.timelineLengthTicks = lengthTicks;
    // The local copy is read from its own beginning; startTick only says where that beginning lies
    // on the timeline.
    clip.sourceStartTick = 0;
    clip.contentKind = PadClipContentKind::localPhrase;
    clip.sourcePatternId = patternId;
    clip.sourcePhraseId = phrase.phraseId;
    clip.localPhraseId = localPhraseId;
    // The clip goes into the list before the attach calls, which receive nothing but its id.
    padClips.push_back(clip);

    // A blockId of 0 stands for a clip without a block. It still gets a lane, since the lane
    // depends on the pad alone.
    if (blockId != 0)
        attachClipToBlock(clip.clipId, blockId);
    attachClipToLane(clip.clipId, clip.globalPadIndex);
    return clip.clipId;
}

// Makes one clip for each playable phrase, all starting with the block and as long as the whole
// pattern. Returns 0 and adds nothing when the pattern is missing, has no length, does not fit on
// the timeline or has nothing playable.
std::uint64_t SequencerArrangementEngine::createSequenceBlockFromPattern(const SequencerPatternEngine& patterns,
                                                                         std::uint64_t patternId, std::int64_t startTick)
{
    const auto* pattern = patterns.findPattern(patternId);
    const auto length = patterns.getPatternLengthTicks(patternId);
    // The null test comes first because hasPlayablePhrase dereferences the pattern at the end of
    // the same condition.
    if (pattern == nullptr || length <= 0 || ! isRangeOnTimeline(startTick, length, timelineLimit)
        || ! hasPlayablePhrase(*pattern))
        return 0;

    SequenceBlock block;
    block.blockId = nextBlockId();
    block.sourceSequenceNumber = 0;
    block.sourcePatternId = patternId;
    block.timelineStartTick = startTick;
    block.timelineLengthTicks = length;
    // The block is stored before its clips are made, because they are attached to it by id. The
    // local variable is only a copy from here on: its padClipIds stay empty, and only its blockId
    // is still used.
    sequenceBlocks.push_back(block);

    for (const auto& phrase : pattern->padPhrases)
        if (isPlayablePhrase(phrase))
            appendLocalPadClip(block.blockId, patternId, phrase, startTick, length, length);

    commitChange();
    return block.blockId;
}

// Lays out the patterns of all usable slots inside one block that spans the full sequence length.
// Slots that yield no clip are passed over without failing the call.
std::uint64_t SequencerArrangementEngine::createSequenceBlockFromSequence(const SequencerPatternEngine& patterns,
                                                                          const SequencerSequenceEngine& sequences,
                                                                          std::uint8_t sequenceNumber,
                                                                          std::int64_t startTick)
{
    const auto* sequence = sequences.findSequence(sequenceNumber);
    const auto length = sequences.getSequenceLengthTicks(patterns, sequenceNumber);
    if (sequence == nullptr || length <= 0 || ! isRangeOnTimeline(startTick, length, timelineLimit))
        return 0;

    // A slot counts only if its pattern exists, belongs to the same group as the slot and has a
    // playable phrase. This is tested for all slots before an id is taken, so a sequence with
    // nothing to play leaves no empty block behind.
    const auto slotYieldsPhrase = [&patterns](const SequencePatternSlot& slot) {
        const auto* pattern = patterns.findPattern(slot.patternId);
        return pattern != nullptr && pattern->groupIndex == slot.groupIndex && hasPlayablePhrase(*pattern);
    };
    const auto& slots = sequence->patternSlots;
    if (std::none_of(slots.begin(), slots.end(), slotYieldsPhrase))
        return 0;

    SequenceBlock block;
    block.blockId = nextBlockId();
    block.sourceSequenceNumber = sequenceNumber;
    block.timelineStartTick = startTick;
    block.timelineLengthTicks = length;
    // A block has room for one source pattern, so it takes that of the first usable slot. The
    // clips may come from several patterns, and each keeps its own id in sourcePatternId.
    for (const auto& slot : slots)
        if (usableSlotPattern(patterns, slot) != nullptr)
        {
            block.sourcePatternId = slot.patternId;
            break;
        }
    sequenceBlocks.push_back(block);

    for (const auto& slot : slots)
    {
        const auto* pattern = usableSlotPattern(patterns, slot);
        if (pattern == nullptr)
            continue;

        // The length is worked out per slot, so clips in one block can differ in length. A result
        // of 0 or less drops the slot.
        const auto clipLength = slotClipLength(*pattern, *sequence, slot, length);
        if (clipLength <= 0)
            continue;

        // Slot ticks count from the start of the sequence: with the block at 1920 and a slot at
        // 960, the clips begin at 2880. The clip length also serves as the coordinate length, so
        // the local phrase ends where the clip does.
        for (const auto& phrase : pattern->padPhrases)
            if (isPlayablePhrase(phrase))
                appendLocalPadClip(block.blockId, slot.patternId, phrase, startTick + slot.startTick, clipLength, clipLength);
    }

    commitChange();
    return block.blockId;
}

// Moving ------------------------------------------------------------------------------------

bool SequencerArrangementEngine::blockShiftStaysOnTimeline(const SequenceBlock& block,
                                                           std::int64_t newStartTick) const noexcept
{
    // Testing the block alone is not enough, because resizing a block leaves its clips as they are
    // and a clip may reach beyond it. Each clip is therefore tested at its shifted start with its
    // own length. Ids that find no clip are skipped.
    if (! isRangeOnTimeline(newStartTick, block.timelineLengthTicks, timelineLimit))
        return false;

    const auto delta = newStartTick - block.timelineStartTick;
    for (const auto clipId : block.padClipIds)
        if (const auto* clip = findPadClip(clipId))
            if (! isRangeOnTimeline(shiftedClipStart(clip->timelineStartTick, delta), clip->timelineLengthTicks, timelineLimit))
                return false;

    return true;
}

// Does no range checks and does not commit; callers run blockShiftStaysOnTimeline first and commit
// afterwards.
void SequencerArrangementEngine::shiftBlockWithClips(SequenceBlock& block, std::int64_t newStartTick)
{
    // The delta has to be taken before the block's start is overwritten. Afterwards it would be 0
    // and the clips would stay behind.
    const auto delta = newStartTick - block.timelineStartTick;
    block.timelineStartTick = newStartTick;
    for (const auto clipId : block.padClipIds)
        if (auto* clip = findPadClipMutable(clipId))
            clip->timelineStartTick = shiftedClipStart(clip->timelineStartTick, delta);
}

// Builds all clip copies first and stores them only when every one has passed, so a refusal part
// way through leaves blocks and clips as they were. newBlockId is 0 on failure.
bool SequencerArrangementEngine::duplicateSequenceBlock(const SequencerPatternEngine& patterns, std::uint64_t blockId,
                                                        std::int64_t newStartTick, std::uint64_t& newBlockId)
{
    newBlockId = 0;
    const auto* source = findSequenceBlock(blockId);
    if (source == nullptr || newStartTick < 0)
        return false;

    // Spent even when the duplicate is refused below.
    const auto duplicateId = nextBlockId();
    if (! blockShiftStaysOnTimeline(*source, newStartTick))
        return false;

    const auto delta = newStartTick - source->timelineStartTick;
    // Copies are collected here so that no pointer into padClips is in use while padClips grows.
    std::vector<PadClip> copies;
    copies.reserve(source->padClipIds.size());
    for (const auto clipId : source->padClipIds)
    {
        // A listed clip that cannot be found refuses the whole duplicate, whereas moving a block
        // merely skips it.
        const auto* clip = findPadClip(clipId);
        if (clip == nullptr)
            return false;

        const auto copyId = nextClipId();
        if (clip->timelineLengthTicks < 1 || ! validateClipSourceRange(patterns, *clip))
            return false;

        // The local phrase is shared; the first edit through either clip copies it.
        PadClip copy = *clip;
        copy.clipId = copyId;
        copy.sequenceBlockId = duplicateId;
        copy.timelineStartTick = shiftedClipStart(clip->timelineStartTick, delta);
        copies.push_back(copy);
    }

    SequenceBlock duplicate = *source;
    duplicate.blockId = duplicateId;
    duplicate.timelineStartTick = newStartTick;
    // The copied id list still names the source's clips. If it were kept, deleting one block would
    // delete the other's clips too.
    duplicate.padClipIds.clear();
    // The ids are written straight into the list because the duplicate is not stored yet. The loop
    // after it therefore attaches the copies to lanes only.
    for (const auto& copy : copies)
        duplicate.padClipIds.push_back(copy.clipId);
    sequenceBlocks.push_back(std::move(duplicate));

    for (const auto& copy : copies)
    {
        padClips.push_back(copy);
        attachClipToLane(copy.clipId, copy.globalPadIndex);
    }

    newBlockId = duplicateId;
    commitChange();
    return true;
}

// Overlap with other blocks is not tested. A move to the present start succeeds and commits,
// unlike a resize to the present range, which returns false.
bool SequencerArrangementEngine::moveSequenceBlock(std::uint64_t blockId, std::int64_t newStartTick)
{
    auto* block = findSequenceBlockMutable(blockId);
    if (block == nullptr || newStartTick < 0 || ! blockShiftStaysOnTimeline(*block, newStartTick))
        return false;

    shiftBlockWithClips(*block, newStartTick);
    commitChange();
    return true;
}

bool SequencerArrangementEngine::deleteSequenceBlock(std::uint64_t blockId)
{
    const auto* block = findSequenceBlock(blockId);
    if (block == nullptr)
        return false;

    // The ids are copied so that the loop does not depend on what deletePadClipInternal does to
    // the block's own list.
    const auto clipIds = block->padClipIds;
    for (const auto clipId : clipIds)
        deletePadClipInternal(clipId);

    // The block is looked up again by id after the clip deletions instead of through the earlier
    // pointer.
    const auto position = std::find_if(sequenceBlocks.begin(), sequenceBlocks.end(),
                                       [blockId](const SequenceBlock& candidate) { return candidate.blockId == blockId; });
    sequenceBlocks.erase(position);
    cleanupEmptyContainers();
    // Local phrases can be shared with duplicated clips, so a phrase is not dropped along with its
    // clip. Unused ones are collected once the clips are gone.
    removeUnusedLocalPhrases();
    commitChange();
    return true;
}

// Places blocks end to end in the order given. The list must name every block exactly once, which
// follows from three tests together: the right count, no repeated id and no unknown id.
bool SequencerArrangementEngine::reflowSequenceBlocksSequentially(const std::uint64_t* blockIds, int count,
                                                                  std::int64_t startTick)
{
    if (blockIds == nullptr || count < 0 || startTick < 0 || count != getSequenceBlockCount())
        return false;

    // An arrangement without blocks counts as success and still commits, though blockIds must not
    // be null even then.
    if (count == 0)
    {
        commitChange();
        return true;
    }

    const std::vector<std::uint64_t> order(blockIds, blockIds + count);
    // Sorting is done on a copy because the original order decides the layout. With blocks 1, 2
    // and 3, the list 1, 1, 2 has the right count but omits 3; the adjacent equal ids reveal that.
    auto sortedIds = order;
    std::sort(sortedIds.begin(), sortedIds.end());
    if (std::adjacent_find(sortedIds.begin(), sortedIds.end()) != sortedIds.end())
        return false;

    for (const auto blockId : order)
        if (findSequenceBlock(blockId) == nullptr)
            return false;

    // All starts are planned and checked before any block moves, so a refusal at the last block
    // leaves the first in place. Starting at 0 with lengths 384, 192 and 768, the planned starts
    // are 0, 384 and 576.
    std::vector<std::int64_t> plannedStarts;
    plannedStarts.reserve(order.size());
    auto cursor = startTick;
    for (const auto blockId : order)
    {
        const auto& block = *findSequenceBlock(blockId);
        if (block.timelineLengthTicks <= 0 || ! blockShiftStaysOnTimeline(block, cursor))
            return false;

        plannedStarts.push_back(cursor);
        cursor += block.timelineLengthTicks;
    }

    for (std::size_t index = 0; index < order.size(); ++index)
        shiftBlockWithClips(*findSequenceBlockMutable(order[index]), plannedStarts[index]);

    commitChange();
    return true;
}

bool SequencerArrangementEngine::isSequenceBlockValidForSong(const SequencerPatternEngine& patterns,
                                                             std::uint64_t blockId) const noexcept
{
    const auto* block = findSequenceBlock(blockId);
    if (block == nullptr || block->timelineStartTick < 0 || block->timelineLengthTicks <= 0)
        return false;

    // A block without clips passes, since all_of is true for an empty range. Otherwise each clip
    // must exist, name this block in return and have a valid source range.
    return std::all_of(block->padClipIds.begin(), block->padClipIds.end(), [&](std::uint64_t clipId) {
        const auto* clip = findPadClip(clipId);
        return clip != nullptr && clip->sequenceBlockId == blockId && validateClipSourceRange(patterns, *clip);
    });
}

// Splitting and resizing --------------------------------------------------------------------

bool SequencerArrangementEngine::splitSequenceBlockAtTick(const SequencerPatternEngine& patterns, std::uint64_t blockId,
                                                          std::int64_t tick, std::uint64_t& newBlockId)
{
    newBlockId = 0;
    auto* block = findSequenceBlockMutable(blockId);
    // Both edges are excluded, so each half is at least one tick long.
    if (block == nullptr || tick <= block->timelineStartTick || tick >= endOf(*block))
        return false;

    // Splitting a clip attaches its right part to the old block, and moving a clip detaches it, so
    // the live list changes during the loop below. This copy does not.
    const auto clipIds = block->padClipIds;
    SequenceBlock right;
    right.blockId = nextBlockId();
    right.sourceSequenceNumber = 0;
    right.sourcePatternId = block->sourcePatternId;
    right.timelineStartTick = tick;
    // The right length is read from the old end, so it must come before the next line shortens the
    // left block. A block at 1000 with length 400, split at 1100, gives lengths 300 and 100.
    right.timelineLengthTicks = endOf(*block) - tick;
    block->timelineLengthTicks = tick - block->timelineStartTick;
    newBlockId = right.blockId;
    sequenceBlocks.push_back(std::move(right));

    // The new id is captured by value, so it has to be set before this point. A freshly split
    // right part still names the left block, which is why it is detached there before it joins the
    // new one.
    const auto moveToRightBlock = [this, blockId, newBlockId](std::uint64_t clipId) {
        detachClipFromBlock(clipId, blockId);
        findPadClipMutable(clipId)->sequenceBlockId = newBlockId;
        attachClipToBlock(clipId, newBlockId);
    };

    for (const auto clipId : clipIds)
    {
        const auto* clip = findPadClip(clipId);
        if (clip == nullptr)
            continue;

        // For a split at 1100, a clip at 1100 to 1200 moves over whole, one at 1000 to 1100
        // matches neither branch and stays, and one at 1000 to 1200 is cut in two.
        if (clip->timelineStartTick >= tick)
        {
            moveToRightBlock(clipId);
        }
        else if (clip->timelineStartTick + clip->timelineLengthTicks > tick)
        {
            // A clip whose split is refused stays whole in the left block.
            std::uint64_t rightClipId = 0;
            if (splitPadClipLooping(patterns, clipId, tick, rightClipId))
                moveToRightBlock(rightClipId);
        }
    }

    // Also removes the new block when nothing reached past the tick, and any other empty block.
    cleanupEmptyContainers();
    commitChange();
    return true;
}

// Changes the block's bounds only. Its clips keep their place and length, even where they now lie
// outside the block. An unchanged range returns false without a commit.
bool SequencerArrangementEngine::setSequenceBlockTimelineRange(std::uint64_t blockId, std::int64_t startTick,
                                                               std::int64_t endTick)
{
    auto* block = findSequenceBlockMutable(blockId);
    if (block == nullptr || startTick >= endTick || startTick < 0 || endTick > timelineLimit
        || (startTick == block->timelineStartTick && endTick == endOf(*block)))
        return false;

    block->timelineStartTick = startTick;
    block->timelineLengthTicks = endTick - startTick;
    commitChange();
    return true;
}

// Keeps the end and moves the start in either direction, so an earlier tick lengthens the block,
// down to tick 0.
bool SequencerArrangementEngine::trimSequenceBlockStart(std::uint64_t blockId, std::int64_t startTick)
{
    const auto* block = findSequenceBlock(blockId);
    if (block == nullptr || startTick < 0 || startTick >= endOf(*block) || startTick == block->timelineStartTick)
        return false;

    return setSequenceBlockTimelineRange(blockId, startTick, endOf(*block));
}

// Keeps the start. The end may also move later, up to timelineLimit, which
// setSequenceBlockTimelineRange tests.
bool SequencerArrangementEngine::trimSequenceBlockEnd(std::uint64_t blockId, std::int64_t endTick)
{
    const auto* block = findSequenceBlock(blockId);
    if (block == nullptr || block->timelineStartTick >= endTick || block->timelineStartTick < 0 || endTick == endOf(*block))
        return false;

    return setSequenceBlockTimelineRange(blockId, block->timelineStartTick, endTick);
}

} // namespace nolk::sequencer
