/*
 * Compares what the song engine reports about the arrangement with the arrangement's own sequence
 * blocks. A single analysis supplies both the entry count that bounds the loop and the issue mask
 * read after it. Inside the loop an entry is read as a view, matched to its block by id, then
 * compared field by field and with the entry before it. Findings collect in one result, so a bad
 * entry is recorded and the loop moves on.
 */
#include "sequencer/SequencerValidation.h"

#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerSongEngine.h"

#include <algorithm>

// The song's checks: every entry view against its block, the entries' order, and the layout.

namespace nolk::sequencer
{
namespace
{
using Code = SequencerValidationCode;

// An id that finds no clip counts as not local, so a dangling id adds no finding here; a block
// without clips gives false.
bool blockHasLocalClip(const SequencerArrangementEngine& arrangement, const SequenceBlock& block)
{
    return std::any_of(block.padClipIds.begin(), block.padClipIds.end(), [&arrangement](std::uint64_t clipId) {
        const auto* clip = arrangement.findPadClip(clipId);
        return clip != nullptr && clip->contentKind == PadClipContentKind::localPhrase;
    });
}

// The end is recomputed from the view's own start and length, both already matched to the block by
// then: start 3840 and length 1920 need end 5760.
bool viewMatchesBlock(const SongEntryView& view, int index, const SequenceBlock& block) noexcept
{
    return view.index == index && view.sourceSequenceNumber == block.sourceSequenceNumber
           && view.sourcePatternId == block.sourcePatternId && view.timelineStartTick == block.timelineStartTick
           && view.timelineLengthTicks == block.timelineLengthTicks
           && view.timelineEndTickExclusive == view.timelineStartTick + view.timelineLengthTicks;
}
} // namespace

SequencerValidationResult validateSongProjection(const SequencerPatternEngine& patterns,
                                                 const SequencerArrangementEngine& arrangement,
                                                 const SequencerSongEngine& song)
{
    SequencerValidationResult result;
    const auto analysis = song.analyse(patterns, arrangement);
    if (analysis.entryCount != arrangement.getSequenceBlockCount())
        result.addError(Code::SongLayout, "Sequence-song entry count differs from SequenceBlock count");

    // These hold the last entry that got past both continues below, so an unreadable entry is left
    // out of the order check and its neighbours are compared with each other.
    std::int64_t previousStart = 0;
    std::uint64_t previousBlockId = 0;
    for (int index = 0; index < analysis.entryCount; ++index)
    {
        SongEntryView view;
        // -1 equals no loop index, whereas the default of 0 would let a view whose index was never
        // filled in pass as the first entry.
        view.index = -1;
        if (! song.getEntryAt(patterns, arrangement, index, view))
        {
            result.addError(Code::BadReference, "SongEntryView cannot be read");
            continue;
        }

        const auto* block = arrangement.findSequenceBlock(view.sequenceBlockId);
        if (block == nullptr)
        {
            result.addError(Code::BadReference, "SongEntryView references missing SequenceBlock");
            continue;
        }

        if (! viewMatchesBlock(view, index, *block))
            result.addError(Code::BadReference, "SongEntryView differs from SequenceBlock projection");
        if (blockHasLocalClip(arrangement, *block) != view.containsLocalPadClip)
            result.addError(Code::BadReference, "SongEntryView containsLocalPadClip is incorrect");
        // Entries sort by start, then by block id: starts 0, 960, 960 with ids 5, 9, 7 break the
        // order at the third.
        if (index > 0
            && (view.timelineStartTick < previousStart
                || (view.timelineStartTick == previousStart && view.sequenceBlockId < previousBlockId)))
            result.addError(Code::OutOfOrder, "SongEntryView order is invalid");

        previousStart = view.timelineStartTick;
        previousBlockId = view.sequenceBlockId;
    }

    const auto warnOf = [&](SongLayoutIssue issue, const char* message) {
        if (analysis.has(issue))
            result.addWarning(Code::SongLayout, message);
    };
    warnOf(SongLayoutIssue::NoEntries, "SequenceSongLayout reports no SequenceBlock entries");
    warnOf(SongLayoutIssue::DetachedPadClip, "SequenceSongLayout reports detached PadClip outside the sequence chain");
    warnOf(SongLayoutIssue::Overlap, "SequenceSongLayout reports overlapping blocks");
    warnOf(SongLayoutIssue::Gap, "SequenceSongLayout reports gap between blocks");

    // The whole mask is tested, so bits without a warning above count too. Mask 6, gap and
    // overlap, with the flag set gives this error on top of two warnings.
    if (analysis.canEditAsLinearSong && analysis.issueMask != 0)
        result.addError(Code::SongLayout, "SequenceSongLayout is editable despite issues");
    return result;
}

} // namespace nolk::sequencer
