/*
 * Changes the song by creating, deleting and reordering sequence blocks in the arrangement. An
 * edit checks its inputs, analyses the layout and refuses one it cannot edit; edits at an entry
 * then write down the order as ids, touch the blocks and let a reflow give each its final start.
 * Appending goes without the reflow, as its blocks are created in their final places. Failures
 * after blocks were created delete them again, while a failed removal puts back a copy of the
 * whole arrangement. The revision is raised last, once nothing can fail any more.
 */
#include "sequencer/SequencerSongEngine.h"

#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"

#include <algorithm>

// The song engine's list edits. Created blocks are recorded so that a failed creation or
// reflow can delete them again; the blocks that were there before keep their places, since a
// failed reflow moves nothing.

namespace nolk::sequencer
{
namespace
{
bool isValidRepeatCount(int repeats) noexcept
{
    return repeats >= SequencerSongEngine::minimumRepeats && repeats <= SequencerSongEngine::maximumRepeats;
}

// Ids still name their blocks after others are created or deleted, which the pointers need not
// survive, so this is called before an edit touches the arrangement.
std::vector<std::uint64_t> idsOf(const std::vector<const SequenceBlock*>& blocks)
{
    std::vector<std::uint64_t> ids;
    ids.reserve(blocks.size());
    for (const auto* block : blocks)
        ids.push_back(block->blockId);
    return ids;
}

// Lays the blocks end to end in the given order: lengths 1920, 3840 and 1920 from tick 0 start at
// 0, 1920 and 5760. The order has to name the blocks as they stand, new ones included.
bool reflow(SequencerArrangementEngine& arrangement, const std::vector<std::uint64_t>& order, std::int64_t startTick)
{
    return arrangement.reflowSequenceBlocksSequentially(order.data(), static_cast<int>(order.size()), startTick);
}

// Creates `repeats` blocks one length apart from `at` on, recording their ids. False when a
// creation fails; the ids made so far stay recorded for the rollback.
template <typename CreateBlock>
bool createBlocks(int repeats, std::int64_t at, std::int64_t lengthTicks, CreateBlock&& createBlock,
                  std::vector<std::uint64_t>& created)
{
    for (int repeat = 0; repeat < repeats; ++repeat)
    {
        // Id 0 means that no block was made, so it must not get into the list that a rollback
        // deletes.
        const auto blockId = createBlock(at);
        if (blockId == 0)
            return false;

        created.push_back(blockId);
        // Three repeats of length 1920 from 3840 on are made at 3840, 5760 and 7680.
        at += lengthTicks;
    }
    return true;
}
} // namespace

// Creation checks -----------------------------------------------------------------------------

bool SequencerSongEngine::validatePatternForInsert(const SequencerPatternEngine& patterns, std::uint64_t patternId,
                                                   int repeats, std::int64_t& lengthTicks) const
{
    // The length is written even when the check fails, so callers use it only after a true result.
    lengthTicks = patterns.getPatternLengthTicks(patternId);
    return isValidRepeatCount(repeats) && patterns.findPattern(patternId) != nullptr && lengthTicks > 0;
}

bool SequencerSongEngine::validateSequenceForInsert(const SequencerPatternEngine& patterns,
                                                    const SequencerSequenceEngine& sequences, std::uint8_t sequenceNumber,
                                                    int repeats, std::int64_t& lengthTicks) const
{
    // This length already covers placements that run past the stored bars, so repeats spaced by it
    // leave room for them.
    lengthTicks = sequences.getSequenceLengthTicks(patterns, sequenceNumber);
    return isValidRepeatCount(repeats) && sequences.findSequence(sequenceNumber) != nullptr && lengthTicks > 0;
}

void SequencerSongEngine::rollbackCreatedBlocks(SequencerArrangementEngine& arrangement,
                                                const std::vector<std::uint64_t>& blockIds) const
{
    // The results are not looked at, so one refused deletion does not keep the others from being
    // tried.
    for (auto id = blockIds.rbegin(); id != blockIds.rend(); ++id)
        arrangement.deleteSequenceBlock(*id);
}

// Appending -----------------------------------------------------------------------------------

bool SequencerSongEngine::appendPattern(const SequencerPatternEngine& patterns, SequencerArrangementEngine& arrangement,
                                        std::uint64_t patternId, int repeats, std::uint64_t& firstCreatedBlockId)
{
    // Cleared before any check, so every early return leaves 0 as the header promises.
    firstCreatedBlockId = 0;
    std::int64_t lengthTicks = 0;
    if (! validatePatternForInsert(patterns, patternId, repeats, lengthTicks))
        return false;

    // The lambda holds references to this call's arguments, which is fine because appendBlocks
    // uses it only while it runs.
    return appendBlocks(patterns, arrangement, repeats, lengthTicks, firstCreatedBlockId,
                        [&](std::int64_t tick) { return arrangement.createSequenceBlockFromPattern(patterns, patternId, tick); });
}

bool SequencerSongEngine::appendSequence(const SequencerPatternEngine& patterns, const SequencerSequenceEngine& sequences,
                                         SequencerArrangementEngine& arrangement, std::uint8_t sequenceNumber, int repeats,
                                         std::uint64_t& firstCreatedBlockId)
{
    firstCreatedBlockId = 0;
    std::int64_t lengthTicks = 0;
    if (! validateSequenceForInsert(patterns, sequences, sequenceNumber, repeats, lengthTicks))
        return false;

    return appendBlocks(patterns, arrangement, repeats, lengthTicks, firstCreatedBlockId, [&](std::int64_t tick) {
        return arrangement.createSequenceBlockFromSequence(patterns, sequences, sequenceNumber, tick);
    });
}

bool SequencerSongEngine::appendBlocks(const SequencerPatternEngine& patterns, SequencerArrangementEngine& arrangement,
                                       int repeats, std::int64_t lengthTicks, std::uint64_t& firstCreatedBlockId,
                                       const BlockCreator& createBlock)
{
    // An empty song may be started, unless detached clips or broken references lie about.
    const auto analysis = analyse(patterns, arrangement);
    // An empty song always carries the NoEntries bit, so its mask cannot be 0. Comparing the whole
    // mask, instead of testing that one bit, refuses an empty song that has any other issue as
    // well.
    const bool canAppend = analysis.entryCount > 0 ? analysis.canEditAsLinearSong
                                                   : analysis.issueMask == songLayoutIssueBit(SongLayoutIssue::NoEntries);
    if (! canAppend)
        return false;

    std::vector<std::uint64_t> created;
    // The song end, not the last entry's end, is the starting point: with the last entry ending at
    // 7680 and an audio clip at 9000, the first new block starts at 9000. Without entries it is
    // tick 0, whatever audio clips there are.
    const auto at = analysis.entryCount > 0 ? analysis.songEndTickExclusive : 0;
    if (! createBlocks(repeats, at, lengthTicks, createBlock, created))
    {
        rollbackCreatedBlocks(arrangement, created);
        return false;
    }

    // The list cannot be empty here, since the callers' checks demand at least one repeat.
    firstCreatedBlockId = created.front();
    ++revision;
    return true;
}

// Inserting -----------------------------------------------------------------------------------

bool SequencerSongEngine::insertPatternAtEntry(const SequencerPatternEngine& patterns,
                                               SequencerArrangementEngine& arrangement, int entryIndex,
                                               std::uint64_t patternId, int repeats, std::uint64_t& firstCreatedBlockId)
{
    firstCreatedBlockId = 0;
    std::int64_t lengthTicks = 0;
    if (! validatePatternForInsert(patterns, patternId, repeats, lengthTicks))
        return false;

    return insertBlocksAtEntry(patterns, arrangement, entryIndex, repeats, lengthTicks, firstCreatedBlockId,
                               [&](std::int64_t tick) { return arrangement.createSequenceBlockFromPattern(patterns, patternId, tick); });
}

bool SequencerSongEngine::insertSequenceAtEntry(const SequencerPatternEngine& patterns,
                                                const SequencerSequenceEngine& sequences,
                                                SequencerArrangementEngine& arrangement, int entryIndex,
                                                std::uint8_t sequenceNumber, int repeats,
                                                std::uint64_t& firstCreatedBlockId)
{
    firstCreatedBlockId = 0;
    std::int64_t lengthTicks = 0;
    if (! validateSequenceForInsert(patterns, sequences, sequenceNumber, repeats, lengthTicks))
        return false;

    return insertBlocksAtEntry(patterns, arrangement, entryIndex, repeats, lengthTicks, firstCreatedBlockId,
                               [&](std::int64_t tick) {
                                   return arrangement.createSequenceBlockFromSequence(patterns, sequences, sequenceNumber, tick);
                               });
}

// Both insert methods end here and differ only in the creator they pass. They have checked the
// repeats and the length already, so this part deals with the layout and the index alone.
bool SequencerSongEngine::insertBlocksAtEntry(const SequencerPatternEngine& patterns,
                                              SequencerArrangementEngine& arrangement, int entryIndex, int repeats,
                                              std::int64_t lengthTicks, std::uint64_t& firstCreatedBlockId,
                                              const std::function<std::uint64_t(std::int64_t)>& createBlock)
{
    const auto analysis = analyse(patterns, arrangement);
    if (! analysis.canEditAsLinearSong)
        return false;

    const auto entries = sortedBlocks(arrangement);
    const auto count = static_cast<int>(entries.size());
    // The count itself is a valid index and means the end, which is why the tick below is not read
    // from an entry in that case.
    if (entryIndex < 0 || entryIndex > count)
        return false;

    // Taken before any creation, so the order holds only the old blocks and the new ids can be put
    // in at entryIndex.
    auto order = idsOf(entries);
    // This is only a passing place: the new blocks may lie on top of later entries until the
    // reflow. Inserting two blocks of 960 at index 1 into entries at 0 and 1920, both 1920 long,
    // makes them at 1920 and 2880; the reflow then moves the old second entry to 3840.
    const auto at = entryIndex < count ? entries[static_cast<std::size_t>(entryIndex)]->timelineStartTick
                                       : analysis.songEndTickExclusive;

    std::vector<std::uint64_t> created;
    if (! createBlocks(repeats, at, lengthTicks, createBlock, created))
    {
        rollbackCreatedBlocks(arrangement, created);
        return false;
    }

    order.insert(order.begin() + entryIndex, created.begin(), created.end());
    // The reflow starts from the song start found before the edit, so a song that begins at 3840
    // still begins there.
    if (! reflow(arrangement, order, analysis.songStartTick))
    {
        rollbackCreatedBlocks(arrangement, created);
        return false;
    }

    // Set only now, so a caller never receives the id of a block that was rolled back.
    firstCreatedBlockId = created.front();
    ++revision;
    return true;
}

// Duplicating, removing, moving ---------------------------------------------------------------

bool SequencerSongEngine::duplicateEntry(const SequencerPatternEngine& patterns, SequencerArrangementEngine& arrangement,
                                         int entryIndex, int copies, std::uint64_t& firstCreatedBlockId)
{
    firstCreatedBlockId = 0;
    if (! isValidRepeatCount(copies))
        return false;

    const auto analysis = analyse(patterns, arrangement);
    if (! analysis.canEditAsLinearSong)
        return false;

    const auto entries = sortedBlocks(arrangement);
    if (entryIndex < 0 || entryIndex >= static_cast<int>(entries.size()))
        return false;

    const auto& source = *entries[static_cast<std::size_t>(entryIndex)];
    // The id and the tick are copied out before the loop, because `source` refers into the
    // arrangement that the loop changes.
    const auto sourceId = source.blockId;
    const auto at = source.timelineStartTick + source.timelineLengthTicks;
    auto order = idsOf(entries);

    // Every copy is made at the same tick; the reflow lays them out.
    std::vector<std::uint64_t> created;
    for (int copy = 0; copy < copies; ++copy)
    {
        std::uint64_t newBlockId = 0;
        // The new id is recorded only after success, so the rollback covers exactly the copies
        // already made.
        if (! arrangement.duplicateSequenceBlock(patterns, sourceId, at, newBlockId))
        {
            rollbackCreatedBlocks(arrangement, created);
            return false;
        }
        created.push_back(newBlockId);
    }

    // The + 1 puts the copies behind their source: two copies of entry 1 in A, B, C give A, B,
    // copy, copy, C.
    order.insert(order.begin() + entryIndex + 1, created.begin(), created.end());
    if (! reflow(arrangement, order, analysis.songStartTick))
    {
        rollbackCreatedBlocks(arrangement, created);
        return false;
    }

    firstCreatedBlockId = created.front();
    ++revision;
    return true;
}

bool SequencerSongEngine::removeEntry(const SequencerPatternEngine& patterns, SequencerArrangementEngine& arrangement,
                                      int entryIndex)
{
    const auto analysis = analyse(patterns, arrangement);
    if (! analysis.canEditAsLinearSong)
        return false;

    const auto entries = sortedBlocks(arrangement);
    if (entryIndex < 0 || entryIndex >= static_cast<int>(entries.size()))
        return false;

    // Ids are read from the entries before the deletion, after which the pointers must not be
    // used.
    const auto doomedId = entries[static_cast<std::size_t>(entryIndex)]->blockId;
    auto others = idsOf(entries);
    others.erase(others.begin() + entryIndex);

    // The deletion also takes other empty blocks away, which the reflow then misses: the
    // whole removal is undone rather than leaving the song half edited.
    auto before = arrangement;
    // The copy is made before this call because the deletion may take more than one block. If it
    // is refused, the copy is simply dropped.
    if (! arrangement.deleteSequenceBlock(doomedId))
        return false;

    // Removing the only entry leaves nothing to lay out, so the reflow is skipped and the edit
    // succeeds with an empty song.
    if (! others.empty() && ! reflow(arrangement, others, analysis.songStartTick))
    {
        // Rolling back by id cannot help here, since it only deletes. Putting the whole copy back
        // also restores the other blocks the deletion took, together with their clips and ids.
        arrangement = std::move(before);
        return false;
    }

    ++revision;
    return true;
}

bool SequencerSongEngine::moveEntry(const SequencerPatternEngine& patterns, SequencerArrangementEngine& arrangement,
                                    int fromIndex, int toIndex)
{
    const auto analysis = analyse(patterns, arrangement);
    if (! analysis.canEditAsLinearSong)
        return false;

    const auto entries = sortedBlocks(arrangement);
    const auto count = static_cast<int>(entries.size());
    if (fromIndex < 0 || fromIndex >= count || toIndex < 0 || toIndex >= count)
        return false;

    // A move to the same place succeeds without raising the revision, but only after the song and
    // both indexes have passed the checks.
    if (fromIndex == toIndex)
        return true;

    auto order = idsOf(entries);
    const auto moved = order[static_cast<std::size_t>(fromIndex)];
    order.erase(order.begin() + fromIndex);
    // The target index counts in the list without the moved entry, which makes it the final index
    // in both directions. Moving 0 to 2 in A, B, C, D leaves B, C, D and then gives B, C, A, D.
    // The last index inserts at the end of the shortened list.
    order.insert(order.begin() + toIndex, moved);
    // No block was created or deleted, and a failed reflow moves nothing, so there is nothing to
    // undo.
    if (! reflow(arrangement, order, analysis.songStartTick))
        return false;

    ++revision;
    return true;
}

} // namespace nolk::sequencer
