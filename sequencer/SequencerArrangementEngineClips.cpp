/*
 * Places and edits single clips, each of which is a window onto a source: a timeline start, a
 * length, and the source tick where the window opens. A localPhrase clip stays inside its phrase's
 * fixed length, while a linked clip loops its pattern, so its source start is wrapped into the
 * loop. Methods that take the pattern engine tell the two kinds apart; their counterparts without
 * it treat a clip as a fixed window. The two split helpers change clips without committing, which
 * lets a caller combine them with more steps and commit once.
 */
#include "sequencer/SequencerArrangementEngine.h"

#include "sequencer/ArrangementSlotRules.h"
#include "sequencer/ArrangementTickMath.h"
#include "sequencer/SequencerPatternEngine.h"

#include <algorithm>

// Pad clips: placing, splitting, duplicating, moving, deleting and resizing them.

namespace nolk::sequencer
{
using namespace arrangement;

namespace
{
// For a clip from 100 to 200 this accepts 101 to 199. A cut on either edge would leave a part with
// no length.
bool isStrictlyInside(const PadClip& clip, std::int64_t tick) noexcept
{
    return tick > clip.timelineStartTick && tick < endOf(clip);
}

// The pattern's own length, which a linked clip loops; 0 when there is no such pattern.
std::int64_t loopLengthOf(const SequencerPatternEngine& patterns, const PadClip& clip) noexcept
{
    // Callers must refuse a length of 0 or less before they use it as the period for wrapping.
    const auto* pattern = patterns.findPattern(clip.sourcePatternId);
    return pattern != nullptr ? patternMetrics(*pattern).lengthTicks : 0;
}
} // namespace

// Detached clips ----------------------------------------------------------------------------

std::uint64_t SequencerArrangementEngine::createDetachedPatternClips(const SequencerPatternEngine& patterns,
                                                                     std::uint64_t patternId, std::int64_t startTick)
{
    return createDetachedPatternClips(patterns, patternId, startTick, patterns.getPatternLengthTicks(patternId));
}

// Makes one linked clip per playable phrase, all with the same start and length and none in a
// block. Returns the id of the first clip; the others get theirs in phrase order. Returns 0 with
// nothing stored if no phrase is playable.
std::uint64_t SequencerArrangementEngine::createDetachedPatternClips(const SequencerPatternEngine& patterns,
                                                                     std::uint64_t patternId, std::int64_t startTick,
                                                                     std::int64_t lengthTicks)
{
    const auto* pattern = patterns.findPattern(patternId);
    if (pattern == nullptr || patterns.getPatternLengthTicks(patternId) <= 0
        || ! isRangeOnTimeline(startTick, lengthTicks, timelineLimit))
        return 0;

    std::uint64_t firstClipId = 0;
    for (const auto& phrase : pattern->padPhrases)
    {
        if (! isPlayablePhrase(phrase))
            continue;

        // Longer than the pattern, the clip loops it.
        PadClip clip;
        clip.clipId = nextClipId();
        clip.sequenceBlockId = 0;
        clip.globalPadIndex = phrase.globalPadIndex;
        clip.timelineStartTick = startTick;
        clip.timelineLengthTicks = lengthTicks;
        clip.sourceStartTick = 0;
        // A linked clip refers to the pattern and phrase by id and has no local phrase, so
        // localPhraseId is 0. Clips made for a block hold a local copy instead.
        clip.contentKind = PadClipContentKind::linkedPatternPhrase;
        clip.sourcePatternId = patternId;
        clip.sourcePhraseId = phrase.phraseId;
        clip.localPhraseId = 0;
        padClips.push_back(clip);
        attachClipToLane(clip.clipId, clip.globalPadIndex);

        // The value 0 means that no clip has been made yet, and it also decides below whether
        // there is anything to commit.
        if (firstClipId == 0)
            firstClipId = clip.clipId;
    }

    if (firstClipId != 0)
        commitChange();

    return firstClipId;
}

// Splitting ---------------------------------------------------------------------------------

bool SequencerArrangementEngine::splitPadClipFixedWindow(std::uint64_t clipId, std::int64_t tick, std::uint64_t& newClipId)
{
    // Cuts without looping: the right part opens at the source tick the left part has reached. A
    // clip at 100 with source start 20 and length 200, cut at 160, becomes 100 to 160 from source
    // 20 and 160 to 300 from source 80.
    newClipId = 0;
    auto* clip = findPadClipMutable(clipId);
    if (clip == nullptr || ! isStrictlyInside(*clip, tick))
        return false;

    // Both parts share a local phrase; the first edit through either one copies it.
    PadClip right = *clip;
    right.clipId = nextClipId();
    right.timelineStartTick = tick;
    // Reads the old end, so it must run before the left part is shortened two lines further on.
    right.timelineLengthTicks = endOf(*clip) - tick;
    right.sourceStartTick = clip->sourceStartTick + (tick - clip->timelineStartTick);
    clip->timelineLengthTicks = tick - clip->timelineStartTick;

    padClips.push_back(right);
    attachClipToLane(right.clipId, right.globalPadIndex);
    // The copy has inherited the block id, but the block's own list does not know the new clip
    // until it is attached.
    if (right.sequenceBlockId != 0)
        attachClipToBlock(right.clipId, right.sequenceBlockId);

    newClipId = right.clipId;
    return true;
}

bool SequencerArrangementEngine::splitPadClipLooping(const SequencerPatternEngine& patterns, std::uint64_t clipId,
                                                     std::int64_t tick, std::uint64_t& newClipId)
{
    newClipId = 0;
    const auto* clip = findPadClip(clipId);
    if (clip == nullptr)
        return false;

    // A local phrase has a fixed length and does not loop, so its clip is cut as a plain window.
    if (clip->contentKind == PadClipContentKind::localPhrase)
        return splitPadClipFixedWindow(clipId, tick, newClipId);

    const auto loopLength = loopLengthOf(patterns, *clip);
    if (! isStrictlyInside(*clip, tick) || loopLength <= 0)
        return false;

    // Spent even when a part is refused below.
    const auto rightId = nextClipId();

    // Both parts are built as copies and validated before anything is written back, so a refused
    // split leaves the original clip whole.
    PadClip left = *clip;
    left.timelineLengthTicks = tick - clip->timelineStartTick;

    PadClip right = *clip;
    right.clipId = rightId;
    right.timelineStartTick = tick;
    right.timelineLengthTicks = endOf(*clip) - tick;
    // With a loop of 384, a source start of 300 and a cut 200 ticks into the clip, the sum is 500
    // and the right part starts at source tick 116. The content therefore carries on across the
    // cut.
    right.sourceStartTick = wrapIntoPeriod(clip->sourceStartTick + (tick - clip->timelineStartTick), loopLength);

    if (! validateClipSourceRange(patterns, left) || ! validateClipSourceRange(patterns, right))
        return false;

    *findPadClipMutable(clipId) = left;
    // The original already holds the left part by now, so the right part had to be worked out
    // earlier from the old start and end.
    padClips.push_back(right);
    attachClipToLane(right.clipId, right.globalPadIndex);
    if (right.sequenceBlockId != 0)
        attachClipToBlock(right.clipId, right.sequenceBlockId);

    newClipId = rightId;
    return true;
}

// Has no pattern to take a loop length from, so the right part's source start is the plain sum,
// not wrapped, for linked clips as well.
bool SequencerArrangementEngine::splitPadClipAtTick(std::uint64_t clipId, std::int64_t tick, std::uint64_t& newClipId)
{
    if (! splitPadClipFixedWindow(clipId, tick, newClipId))
        return false;

    commitChange();
    return true;
}

// The commit sits here and not in the helper because splitSequenceBlockAtTick may split many clips
// and commits once for all of them.
bool SequencerArrangementEngine::splitPadClipAtTick(const SequencerPatternEngine& patterns, std::uint64_t clipId,
                                                    std::int64_t tick, std::uint64_t& newClipId)
{
    if (! splitPadClipLooping(patterns, clipId, tick, newClipId))
        return false;

    commitChange();
    return true;
}

// Duplicating, moving, deleting -------------------------------------------------------------

std::uint64_t SequencerArrangementEngine::duplicatePadClip(std::uint64_t clipId, std::int64_t newStartTick)
{
    const auto* clip = findPadClip(clipId);
    if (clip == nullptr || ! isRangeOnTimeline(newStartTick, clip->timelineLengthTicks, timelineLimit))
        return 0;

    PadClip copy = *clip;
    copy.clipId = nextClipId();
    // The copy belongs to no block, even if the source clip does. It keeps the same source window
    // and the same localPhraseId.
    copy.sequenceBlockId = 0;
    copy.timelineStartTick = newStartTick;
    padClips.push_back(copy);
    attachClipToLane(copy.clipId, copy.globalPadIndex);
    commitChange();
    return copy.clipId;
}

// Only the timeline start changes, so the same source content plays from the new place. The clip
// stays in its block even if it now lies outside the block's range. Moving to the present start
// still commits and returns true.
bool SequencerArrangementEngine::movePadClip(std::uint64_t clipId, std::int64_t newStartTick)
{
    auto* clip = findPadClipMutable(clipId);
    if (clip == nullptr || ! isRangeOnTimeline(newStartTick, clip->timelineLengthTicks, timelineLimit))
        return false;

    clip->timelineStartTick = newStartTick;
    commitChange();
    return true;
}

bool SequencerArrangementEngine::deletePadClip(std::uint64_t clipId)
{
    if (findPadClip(clipId) == nullptr)
        return false;

    deletePadClipInternal(clipId);
    // Takes away the clip's block too if this was its last clip.
    // deletePadClipPreservingSequenceBlock exists for callers that need the block to stay.
    cleanupEmptyContainers();
    removeUnusedLocalPhrases();
    commitChange();
    return true;
}

bool SequencerArrangementEngine::deletePadClipPreservingSequenceBlock(std::uint64_t clipId)
{
    if (findPadClip(clipId) == nullptr)
        return false;

    deletePadClipInternal(clipId);
    // Only lanes are cleaned up here, so a block that has lost its last clip remains with its
    // range.
    cleanupEmptyPadLanes();
    // Has to follow the deletion, because the clip's reference would otherwise still count as a
    // use of its phrase.
    removeUnusedLocalPhrases();
    commitChange();
    return true;
}

// Removes the clips that share one pattern and one start tick, as the phrases of a single slot or
// pattern do when they are placed. With blockId 0 it searches only clips outside blocks. The block
// itself stays, even when emptied.
bool SequencerArrangementEngine::deletePatternClipsInSequenceBlock(std::uint64_t blockId, std::uint64_t patternId,
                                                                   std::int64_t startTick)
{
    if (patternId == 0)
        return false;

    // The start must match exactly, so a clip that has since been moved or trimmed at its start is
    // not found.
    const auto isPlacementClip = [patternId, startTick](const PadClip& clip) {
        return clip.sourcePatternId == patternId && clip.timelineStartTick == startTick;
    };

    // Ids are gathered first, because deleting inside the search loops would change the very lists
    // they walk through.
    std::vector<std::uint64_t> doomed;
    if (blockId != 0)
    {
        const auto* block = findSequenceBlock(blockId);
        if (block == nullptr || block->padClipIds.empty() || padClips.empty())
            return false;

        for (const auto clipId : block->padClipIds)
            if (const auto* clip = findPadClip(clipId); clip != nullptr && isPlacementClip(*clip))
                doomed.push_back(clipId);
    }
    else
    {
        for (const auto& clip : padClips)
            if (clip.sequenceBlockId == 0 && isPlacementClip(clip))
                doomed.push_back(clip.clipId);
    }

    if (doomed.empty())
        return false;

    for (const auto clipId : doomed)
        deletePadClipInternal(clipId);

    cleanupEmptyPadLanes();
    removeUnusedLocalPhrases();
    commitChange();
    return true;
}

// Removes a stretch of time from a clip. For a clip from 100 to 500, removing 0 to 200 leaves 200
// to 500, removing 400 to 600 leaves 100 to 400, removing 0 to 600 deletes it, and removing 200 to
// 300 leaves two clips. Only this last case sets newClipId.
bool SequencerArrangementEngine::deletePadClipRange(std::uint64_t clipId, std::int64_t fromTick, std::int64_t toTick,
                                                    std::uint64_t& newClipId)
{
    newClipId = 0;
    const auto* clip = findPadClip(clipId);
    if (clip == nullptr || fromTick >= toTick)
        return false;

    const auto start = clip->timelineStartTick;
    const auto end = endOf(*clip);
    // Compares the edges of the overlap. A range that merely touches the clip, such as 500 to 600
    // against 100 to 500, overlaps by nothing and returns false.
    if (std::max(start, fromTick) >= std::min(end, toTick))
        return false;

    // The methods called for the edge cases commit by themselves, so this method commits only
    // after cutting out the middle.
    if (fromTick <= start)
        return toTick < end ? setPadClipTimelineRange(clipId, toTick, end) : deletePadClip(clipId);

    if (toTick >= end)
        return setPadClipTimelineRange(clipId, start, fromTick);

    std::uint64_t rightId = 0;
    // The cut is made at fromTick, and the right part is then moved past the gap.
    if (! splitPadClipFixedWindow(clipId, fromTick, rightId))
        return false;

    auto& right = *findPadClipMutable(rightId);
    // Moving start and source start forward by the same amount, and shortening by it, keeps the
    // remaining content and the end in place. Removing 200 to 300 from a clip at 100 to 500 with
    // source start 0 turns the right part from start 200, source 100, length 300 into start 300,
    // source 200, length 200.
    const auto removed = toTick - fromTick;
    right.timelineStartTick = toTick;
    right.sourceStartTick += removed;
    right.timelineLengthTicks -= removed;
    newClipId = rightId;
    commitChange();
    return true;
}

// Ranges ------------------------------------------------------------------------------------

std::int64_t SequencerArrangementEngine::padClipSourceLength(const PadClip& clip) const noexcept
{
    // A local clip can be widened again up to its phrase's full length after a trim, because the
    // phrase keeps that length.
    if (clip.contentKind == PadClipContentKind::localPhrase)
        if (const auto* phrase = findLocalPadPhrase(clip.localPhraseId))
            return phrase->coordinateLengthTicks;

    // Without a local phrase the source is taken to end where the window ends now. Such a clip can
    // be shortened at the end but not lengthened, and each trim at the end lowers that bound.
    return clip.sourceStartTick + clip.timelineLengthTicks;
}

bool SequencerArrangementEngine::setPadClipTimelineRange(std::uint64_t clipId, std::int64_t startTick, std::int64_t endTick)
{
    auto* clip = findPadClipMutable(clipId);
    if (clip == nullptr || startTick >= endTick || startTick < 0 || endTick > timelineLimit)
        return false;

    const auto sourceStart = clip->sourceStartTick;
    const auto oldStart = clip->timelineStartTick;
    // The source length bounds both edges. With the clip at 100, source start 20 and source length
    // 300, the start may go back to 80 and the end may reach 380.
    const auto sourceLength = padClipSourceLength(*clip);
    if (sourceLength <= 0 || (startTick == oldStart && endTick == endOf(*clip)))
        return false;

    // The source stays fixed on the timeline: the window may not start before source tick 0
    // nor end after the source's end.
    if (startTick - oldStart + sourceStart < 0 || endTick - oldStart > sourceLength - sourceStart)
        return false;

    // Uses the start saved earlier and moves the source start by the same distance as the timeline
    // start, so what remains audible does not shift in time.
    clip->sourceStartTick = startTick - oldStart + sourceStart;
    clip->timelineStartTick = startTick;
    clip->timelineLengthTicks = endTick - startTick;
    commitChange();
    return true;
}

bool SequencerArrangementEngine::setPadClipTimelineRange(const SequencerPatternEngine& patterns, std::uint64_t clipId,
                                                         std::int64_t startTick, std::int64_t endTick)
{
    auto* clip = findPadClipMutable(clipId);
    if (clip == nullptr)
        return false;

    // A local clip keeps the bounds of its phrase, so the fixed-window overload handles it,
    // including the commit.
    if (clip->contentKind == PadClipContentKind::localPhrase)
        return setPadClipTimelineRange(clipId, startTick, endTick);

    if (startTick >= endTick || startTick < 0 || endTick > timelineLimit
        || (startTick == clip->timelineStartTick && endTick == endOf(*clip)))
        return false;

    // Looked up only for linked clips. Without a pattern there is no period to wrap by, and the
    // resize is refused.
    const auto loopLength = loopLengthOf(patterns, *clip);
    if (loopLength <= 0)
        return false;

    // The end is free: the clip loops its pattern as far as it reaches.
    PadClip resized = *clip;
    resized.timelineStartTick = startTick;
    resized.timelineLengthTicks = endTick - startTick;
    // The source start follows the timeline start and is then wrapped. With a loop of 384 and
    // source start 0, moving the start from 1000 to 1500 gives 500, which wraps to 116.
    resized.sourceStartTick = wrapIntoPeriod(clip->sourceStartTick + (startTick - clip->timelineStartTick), loopLength);
    // The check runs on the copy, so the stored clip changes only if the new range is valid.
    if (! validateClipSourceRange(patterns, resized))
        return false;

    *clip = resized;
    commitChange();
    return true;
}

// Keeps the end where it is. An earlier start is allowed too, as long as the source still has
// content before the window.
bool SequencerArrangementEngine::trimPadClipStart(std::uint64_t clipId, std::int64_t startTick)
{
    const auto* clip = findPadClip(clipId);
    return clip != nullptr && setPadClipTimelineRange(clipId, startTick, endOf(*clip));
}

// For a linked clip the start may also move earlier than the pattern's first tick, since the
// source start wraps around the loop.
bool SequencerArrangementEngine::trimPadClipStart(const SequencerPatternEngine& patterns, std::uint64_t clipId,
                                                  std::int64_t startTick)
{
    const auto* clip = findPadClip(clipId);
    return clip != nullptr && setPadClipTimelineRange(patterns, clipId, startTick, endOf(*clip));
}

// Keeps the start and source start. The new end may not pass the end that padClipSourceLength
// gives.
bool SequencerArrangementEngine::trimPadClipEnd(std::uint64_t clipId, std::int64_t endTick)
{
    const auto* clip = findPadClip(clipId);
    return clip != nullptr && setPadClipTimelineRange(clipId, clip->timelineStartTick, endTick);
}

// A linked clip may be drawn out past its pattern's length here and then repeats it; a local clip
// still ends with its phrase.
bool SequencerArrangementEngine::trimPadClipEnd(const SequencerPatternEngine& patterns, std::uint64_t clipId,
                                                std::int64_t endTick)
{
    const auto* clip = findPadClip(clipId);
    return clip != nullptr && setPadClipTimelineRange(patterns, clipId, clip->timelineStartTick, endTick);
}

// Sets the range inside a window supplied by the caller, which states where the source lies on the
// timeline. The clip's old source start and its phrase's length are not consulted.
bool SequencerArrangementEngine::setPadClipTimelineRangeWithinSource(std::uint64_t clipId, std::int64_t startTick,
                                                                     std::int64_t endTick, std::int64_t windowStartTick,
                                                                     std::int64_t windowEndTick)
{
    if (windowStartTick >= windowEndTick || startTick >= endTick || startTick < 0 || endTick > timelineLimit
        || ! isTickWithinLimit(windowStartTick, timelineLimit) || ! isTickWithinLimit(windowEndTick, timelineLimit))
        return false;

    // The range must lie within the window, edges included, so the source start computed below
    // cannot be negative.
    auto* clip = findPadClipMutable(clipId);
    if (clip == nullptr || (startTick == clip->timelineStartTick && endTick == endOf(*clip)) || endTick > windowEndTick
        || startTick < windowStartTick)
        return false;

    clip->timelineStartTick = startTick;
    // Source tick 0 lies at the start of the window. For a window from 1000 to 1400 and a new
    // range of 1100 to 1200, the source start becomes 100.
    clip->sourceStartTick = startTick - windowStartTick;
    clip->timelineLengthTicks = endTick - startTick;
    commitChange();
    return true;
}

} // namespace nolk::sequencer
