/*
 * Reads the arrangement as a song: it orders the blocks by start, checks that they join without
 * gaps or overlaps and that their clips resolve, and finds where the song and its sound end. The
 * analysis gathers issues as bits in one mask, and a mask of 0 is what allows the list edits.
 * Blocks set the song's range first, then pad clips and audio clips may widen it. Nothing here
 * changes the arrangement or the revision, and the results are worked out afresh on each call.
 */
#include "sequencer/SequencerSongEngine.h"

#include "sequencer/ArrangementIdLookup.h"
#include "sequencer/ArrangementTickMath.h"
#include "sequencer/Pattern.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"

#include <algorithm>

// The song engine's reading side: the layout analysis and the entry views.

namespace nolk::sequencer
{
namespace
{
using arrangement::endOf;

// The rule of isSequenceBlockValidForSong, with the lookups done once for the whole song.
bool isBlockValidForSong(const SequencerPatternEngine& patterns, const ArrangementIdLookup& lookup,
                         const SequenceBlock& block) noexcept
{
    if (block.timelineStartTick < 0 || block.timelineLengthTicks <= 0)
        return false;

    // A block that lists no clips passes, since all_of is true for an empty list.
    return std::all_of(block.padClipIds.begin(), block.padClipIds.end(), [&](std::uint64_t clipId) {
        const auto* clip = lookup.findPadClip(clipId);
        // The link must hold both ways: the block lists the clip and the clip names the block.
        if (clip == nullptr || clip->sequenceBlockId != block.blockId)
            return false;

        // Stays null for a linked clip as well as for a local clip whose phrase is not found.
        const auto* localPhrase = clip->contentKind == PadClipContentKind::localPhrase
                                      ? lookup.findLocalPadPhrase(clip->localPhraseId)
                                      : nullptr;
        return SequencerArrangementEngine::clipSourceRangeFits(patterns, *clip, localPhrase);
    });
}

// The issues of the clips an entry lists.
std::uint32_t entryClipIssues(const SequencerPatternEngine& patterns, const ArrangementIdLookup& lookup,
                              const SequenceBlock& block)
{
    // Issues are gathered over all listed clips, without stopping at the first. A clip with a
    // broken link is not looked at further, as its source says nothing about this block.
    std::uint32_t issues = 0;
    for (const auto clipId : block.padClipIds)
    {
        const auto* clip = lookup.findPadClip(clipId);
        if (clip == nullptr || clip->sequenceBlockId != block.blockId)
        {
            issues |= songLayoutIssueBit(SongLayoutIssue::BrokenReference);
            continue;
        }

        if (clip->contentKind == PadClipContentKind::localPhrase)
        {
            // Only the phrase's existence matters here; whether the clip's range fits it is tested
            // by isBlockValidForSong.
            if (lookup.findLocalPadPhrase(clip->localPhraseId) == nullptr)
                issues |= songLayoutIssueBit(SongLayoutIssue::MissingSource);
            continue;
        }

        const auto* phrase = patterns.findPadPhraseById(clip->sourcePatternId, clip->sourcePhraseId);
        // A linked phrase must also belong to the clip's own pad, not merely exist in the pattern.
        if (phrase == nullptr || phrase->globalPadIndex != clip->globalPadIndex)
            issues |= songLayoutIssueBit(SongLayoutIssue::MissingSource);
    }
    return issues;
}

// The end of the last sounding event of a local clip, 0 when none sounds.
std::int64_t localClipSoundingEnd(const PadClip& clip, const LocalPadPhrase* phrase) noexcept
{
    if (phrase == nullptr)
        return 0;

    std::int64_t end = 0;
    const auto length = clip.timelineLengthTicks;
    for (const auto& event : phrase->events)
    {
        if (event.eventId == 0 || event.lengthTicks <= 0)
            continue;

        // Event ticks count from the phrase start, so the clip's source start is taken off. An
        // event that starts before it is skipped, even if its tail would reach into the clip.
        const auto offset = event.startTick - clip.sourceStartTick;
        if (offset < 0 || offset >= length)
            continue;

        // The event is cut at the clip end. For a clip at 1920 with length 960 and source start
        // 480, an event at 1200 lasting 480 has offset 720 and is cut to 240, so it ends at 2880.
        end = std::max(end, clip.timelineStartTick + offset + std::min(event.lengthTicks, length - offset));
    }
    return end;
}

// A linked clip loops its phrase at the pattern's own length from its source start: each
// event sounds last at its last start inside the clip.
std::int64_t linkedClipSoundingEnd(const SequencerPatternEngine& patterns, const PadClip& clip) noexcept
{
    const auto* pattern = patterns.findPattern(clip.sourcePatternId);
    const auto* phrase = patterns.findPadPhraseById(clip.sourcePatternId, clip.sourcePhraseId);
    if (pattern == nullptr || phrase == nullptr || phrase->globalPadIndex != clip.globalPadIndex || phrase->events.empty())
        return 0;

    const auto period = patternMetrics(*pattern).lengthTicks;
    // The period is a divisor below, so it must be above 0, and the source start must lie inside
    // one pass of the pattern.
    if (period <= 0 || clip.sourceStartTick < 0 || clip.sourceStartTick >= period)
        return 0;

    std::int64_t end = 0;
    const auto length = clip.timelineLengthTicks;
    for (const auto& event : phrase->events)
    {
        if (event.eventId == 0 || event.lengthTicks <= 0 || event.startTick < 0 || event.startTick >= period)
            continue;

        // Events before the source start are first heard in the next pass. With period 1920 and
        // source start 960, an event at 480 gives -480, which wraps to 1440.
        const auto first = arrangement::wrapIntoPeriod(event.startTick - clip.sourceStartTick, period);
        if (first >= length)
            continue;

        // Adds as many whole periods as still start inside the clip. With first 1440, period 1920
        // and length 3840, 2399 / 1920 is 1, so the last start is 3360. The -1 keeps out a start
        // exactly at the clip end: first 0 gives 1920, not 3840.
        const auto last = first + period * ((length - 1 - first) / period);
        end = std::max(end, clip.timelineStartTick + last + std::min(event.lengthTicks, length - last));
    }
    return end;
}
} // namespace

// Never fails: whatever is wrong becomes an issue bit, and the range is still filled in as far as
// the blocks and clips give one.
SongLayoutAnalysis SequencerSongEngine::analyse(const SequencerPatternEngine& patterns,
                                                const SequencerArrangementEngine& arrangement) const
{
    SongLayoutAnalysis result;
    const auto blocks = sortedBlocks(arrangement);
    const ArrangementIdLookup lookup(arrangement);
    const auto flag = [&result](SongLayoutIssue issue) { result.issueMask |= songLayoutIssueBit(issue); };

    result.entryCount = static_cast<std::int32_t>(blocks.size());
    if (blocks.empty())
    {
        flag(SongLayoutIssue::NoEntries);
    }
    else
    {
        // The blocks are sorted by start, so the first gives the song start and, where they join
        // without overlap, the last gives the end.
        result.songStartTick = blocks.front()->timelineStartTick;
        result.songEndTickExclusive = endOf(*blocks.back());
    }

    for (std::size_t index = 0; index < blocks.size(); ++index)
    {
        const auto& block = *blocks[index];
        if (block.timelineStartTick < 0 || block.timelineLengthTicks < 1)
            flag(SongLayoutIssue::BrokenReference);

        if (index > 0)
        {
            const auto& previous = *blocks[index - 1];
            const auto previousEnd = endOf(previous);
            // Only neighbours are compared. After a block ending at 3840, a start at 3840 fits,
            // 4000 is a gap and 3000 an overlap.
            if (previousEnd < block.timelineStartTick)
                flag(SongLayoutIssue::Gap);
            else if (previousEnd > block.timelineStartTick)
                flag(SongLayoutIssue::Overlap);
        }

        // This test also fails on a broken clip link, so such a block raises MissingSource here
        // and BrokenReference below.
        if (! isBlockValidForSong(patterns, lookup, block))
            flag(SongLayoutIssue::MissingSource);

        result.issueMask |= entryClipIssues(patterns, lookup, block);
    }

    std::int64_t audibleEnd = 0;
    for (int index = 0; index < arrangement.getPadClipCount(); ++index)
    {
        const auto& clip = *arrangement.getPadClipAt(index);
        // The helpers cut events to the clip length and expect it to be positive. A clip without
        // length adds no sound but still goes through the block checks below.
        if (clip.timelineLengthTicks > 0)
        {
            const auto soundingEnd = clip.contentKind == PadClipContentKind::localPhrase
                                         ? localClipSoundingEnd(clip, lookup.findLocalPadPhrase(clip.localPhraseId))
                                         : linkedClipSoundingEnd(patterns, clip);
            audibleEnd = std::max(audibleEnd, soundingEnd);
        }

        const auto clipEnd = endOf(clip);
        if (clip.sequenceBlockId == 0)
        {
            flag(SongLayoutIssue::DetachedPadClip);
            // Read before the end is raised. With no end yet, the first detached clip sets the
            // start outright: a lone clip at 960 makes the song start at 960.
            const bool noEndYet = result.songEndTickExclusive == 0;
            result.songEndTickExclusive = std::max(result.songEndTickExclusive, clipEnd);
            if (clip.timelineStartTick < result.songStartTick || noEndYet)
                result.songStartTick = clip.timelineStartTick;
        }
        else if (lookup.findSequenceBlock(clip.sequenceBlockId) != nullptr)
        {
            // A clip of a known block can push the end out but leaves the start alone.
            result.songEndTickExclusive = std::max(result.songEndTickExclusive, clipEnd);
        }
        else
        {
            flag(SongLayoutIssue::BrokenReference);
        }
    }

    for (int index = 0; index < arrangement.getAudioClipCount(); ++index)
    {
        // Audio clips raise no issue bits and never move the start. They count as sounding for
        // their whole length, so they extend both ends.
        const auto& clip = *arrangement.getAudioClipAt(index);
        if (clip.timelineStartTick < 0 || clip.timelineLengthTicks <= 0)
            continue;

        const auto clipEnd = endOf(clip);
        result.songEndTickExclusive = std::max(result.songEndTickExclusive, clipEnd);
        audibleEnd = std::max(audibleEnd, clipEnd);
    }

    result.contentEndTickExclusive = audibleEnd;
    // NoEntries is an issue bit too, so an empty song is not linear; appendBlocks makes its own
    // exception for it.
    result.canEditAsLinearSong = result.issueMask == 0;
    return result;
}

bool SequencerSongEngine::canMutateLinearSong(const SequencerPatternEngine& patterns,
                                              const SequencerArrangementEngine& arrangement,
                                              SongLayoutAnalysis& analysis) const
{
    // The analysis is handed back in both cases, so a caller that is refused can read the reasons
    // from the mask.
    analysis = analyse(patterns, arrangement);
    return analysis.canEditAsLinearSong;
}

// The pointers refer to the arrangement's own blocks, so they are not to be kept across an edit.
std::vector<const SequenceBlock*> SequencerSongEngine::sortedBlocks(const SequencerArrangementEngine& arrangement) const
{
    std::vector<const SequenceBlock*> blocks;
    blocks.reserve(static_cast<std::size_t>(arrangement.getSequenceBlockCount()));
    for (int index = 0; index < arrangement.getSequenceBlockCount(); ++index)
        blocks.push_back(arrangement.getSequenceBlockAt(index));

    std::sort(blocks.begin(), blocks.end(), [](const SequenceBlock* a, const SequenceBlock* b) {
        if (a->timelineStartTick != b->timelineStartTick)
            return a->timelineStartTick < b->timelineStartTick;
        // Ids settle equal starts, which gives overlapping blocks a fixed order; std::sort alone
        // promises none for ties.
        return a->blockId < b->blockId;
    });
    return blocks;
}

int SequencerSongEngine::getEntryCount(const SequencerPatternEngine&, const SequencerArrangementEngine& arrangement) const
{
    return arrangement.getSequenceBlockCount();
}

bool SequencerSongEngine::getEntryAt(const SequencerPatternEngine& patterns, const SequencerArrangementEngine& arrangement,
                                     int index, SongEntryView& view) const
{
    const auto blocks = sortedBlocks(arrangement);
    if (index < 0 || index >= static_cast<int>(blocks.size()))
        return false;

    return buildEntry(patterns, arrangement, *blocks[static_cast<std::size_t>(index)], index, view);
}

// Takes the index as given and does not check it against the block's place in the song.
bool SequencerSongEngine::buildEntry(const SequencerPatternEngine&, const SequencerArrangementEngine& arrangement,
                                     const SequenceBlock& block, int index, SongEntryView& view) const
{
    view = SongEntryView {};
    view.index = index;
    view.sequenceBlockId = block.blockId;
    view.sourceSequenceNumber = block.sourceSequenceNumber;
    view.sourcePatternId = block.sourcePatternId;
    view.timelineStartTick = block.timelineStartTick;
    view.timelineLengthTicks = block.timelineLengthTicks;
    view.timelineEndTickExclusive = endOf(block);
    view.padClipCount = static_cast<std::int32_t>(block.padClipIds.size());
    // Ids without a clip are passed over here, though the clip count above includes them.
    view.containsLocalPadClip = std::any_of(block.padClipIds.begin(), block.padClipIds.end(), [&](std::uint64_t clipId) {
        const auto* clip = arrangement.findPadClip(clipId);
        return clip != nullptr && clip->contentKind == PadClipContentKind::localPhrase;
    });
    return true;
}

std::uint64_t SequencerSongEngine::getRevision() const noexcept
{
    return revision;
}

} // namespace nolk::sequencer
