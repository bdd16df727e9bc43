/*
 * Brings the pad clips of blocks into line with the patterns and sequences the blocks refer to.
 * For sequence blocks, slotPhrasesOf lists the clips that should exist, and each sync compares
 * that list with the clips the block holds. syncSequenceBlockPatternReferenceClips adds, refreshes
 * and deletes, while syncPatternReferenceClips only adds what is missing and also handles blocks
 * made from a single pattern. Changes are gathered first and committed once at the end, so a run
 * that finds nothing to do commits nothing.
 */
#include "sequencer/SequencerArrangementEngine.h"

#include "sequencer/ArrangementSlotRules.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"

#include <algorithm>

// Keeping the pad clips of blocks in step with the patterns and sequences they came from.

namespace nolk::sequencer
{
using namespace arrangement;

namespace
{
// What names the clip of one phrase of one slot inside a block.
struct SlotPhraseKey
{
    std::uint64_t patternId;
    std::uint64_t phraseId;
    std::uint8_t globalPadIndex;
    // An absolute timeline tick, not one relative to the block. A clip shifted away from its
    // slot's position therefore no longer matches.
    std::int64_t startTick;

    bool matches(const PadClip& clip) const noexcept
    {
        return clip.sourcePatternId == patternId && clip.sourcePhraseId == phraseId && clip.globalPadIndex == globalPadIndex
               && clip.timelineStartTick == startTick;
    }
};

// One phrase of one usable slot of a sequence block, with the length its clip should have.
struct SlotPhrase
{
    SlotPhraseKey key;
    // Points into the pattern's own phrase list, so a SlotPhrase must not outlive a change to the
    // patterns.
    const PadPhrase* phrase;
    std::int64_t clipLengthTicks;
};

// Every phrase the block's sequence places inside the block, in slot and phrase order.
std::vector<SlotPhrase> slotPhrasesOf(const SequencerPatternEngine& patterns, const Sequence& sequence,
                                      const SequenceBlock& block)
{
    std::vector<SlotPhrase> result;
    for (const auto& slot : sequence.patternSlots)
    {
        const auto* pattern = usableSlotPattern(patterns, slot);
        // Slot starts count from the start of the block, so a slot at or past the block's length
        // has no room in it.
        if (pattern == nullptr || slot.startTick >= block.timelineLengthTicks)
            continue;

        const auto clipLength = slotClipLength(*pattern, sequence, slot, block.timelineLengthTicks);
        if (clipLength <= 0)
            continue;

        // With a block at 3840 and a slot at 960, every clip of that slot gets start tick 4800.
        // All phrases of a slot share one start and one length.
        for (const auto& phrase : pattern->padPhrases)
            if (isPlayablePhrase(phrase))
                result.push_back({ { slot.patternId, phrase.phraseId, phrase.globalPadIndex,
                                     block.timelineStartTick + slot.startTick },
                                   &phrase,
                                   clipLength });
    }
    return result;
}
} // namespace

// Works in two passes per block: first each expected phrase gets a clip or has its clip refreshed,
// then clips that match no expected phrase are deleted. Blocks without a sequence, or whose
// sequence is not found, are left as they are.
bool SequencerArrangementEngine::syncSequenceBlockPatternReferenceClips(const SequencerPatternEngine& patterns,
                                                                        const SequencerSequenceEngine& sequences)
{
    // Looks the block up by id on each call, because the loop below runs over a copy whose clip
    // ids do not follow the changes made here.
    const auto findBlockClip = [this](std::uint64_t blockId, const SlotPhraseKey& key) -> PadClip* {
        for (const auto clipId : findSequenceBlock(blockId)->padClipIds)
            if (auto* clip = findPadClipMutable(clipId); clip != nullptr && key.matches(*clip))
                return clip;
        return nullptr;
    };

    bool changed = false;
    // A copy, so the loop does not depend on sequenceBlocks staying unchanged while clips are
    // added and removed.
    const auto blocks = sequenceBlocks;
    for (const auto& block : blocks)
    {
        const auto* sequence = block.sourceSequenceNumber != 0 ? sequences.findSequence(block.sourceSequenceNumber) : nullptr;
        if (sequence == nullptr)
            continue;

        const auto slotPhrases = slotPhrasesOf(patterns, *sequence, block);
        for (const auto& slotPhrase : slotPhrases)
        {
            const auto& key = slotPhrase.key;
            const auto clipLength = slotPhrase.clipLengthTicks;
            auto* clip = findBlockClip(block.blockId, key);
            if (clip == nullptr)
            {
                appendLocalPadClip(block.blockId, key.patternId, *slotPhrase.phrase, key.startTick, clipLength, clipLength);
                changed = true;
                continue;
            }

            if (clip->timelineLengthTicks != clipLength)
            {
                clip->timelineLengthTicks = clipLength;
                changed = true;
            }

            // A phrase this clip shares with another (after a split or a duplicate) is not
            // refreshed in place: fitting it to this clip's length could leave the other
            // clip's window past the phrase's end. This clip gets a copy of its own instead.
            auto* localPhrase = clip->contentKind == PadClipContentKind::localPhrase
                                  ? findLocalPadPhraseMutable(clip->localPhraseId)
                                  : nullptr;
            if (localPhrase != nullptr && countLocalPhraseReferences(localPhrase->localPhraseId) < 2)
            {
                // The call stands to the left of || on purpose: the other way round, an earlier
                // change would short-circuit it and this phrase would not be refreshed.
                changed = syncLocalPhraseWithSource(*localPhrase, *slotPhrase.phrase, clip->sourcePatternId, clipLength)
                          || changed;
                continue;
            }

            // Reached when the clip has no local phrase of its own, either because it is linked to
            // the pattern or because its phrase is shared. The id is kept so that the clip can be
            // looked up afresh after the copy is added, rather than relying on the older pointer.
            const auto clipId = clip->clipId;
            const auto copyId = addLocalPhraseCopy(*slotPhrase.phrase, key.patternId, clipLength);
            auto& refreshed = *findPadClipMutable(clipId);
            refreshed.contentKind = PadClipContentKind::localPhrase;
            refreshed.sourcePatternId = key.patternId;
            refreshed.sourcePhraseId = key.phraseId;
            refreshed.globalPadIndex = key.globalPadIndex;
            refreshed.localPhraseId = copyId;
            changed = true;
        }

        // Copied after the first pass, so deleting a clip cannot disturb the loop.
        const auto currentIds = findSequenceBlock(block.blockId)->padClipIds;
        for (const auto clipId : currentIds)
        {
            const auto* clip = findPadClip(clipId);
            if (clip == nullptr)
                continue;

            const auto stillPlaced = std::any_of(slotPhrases.begin(), slotPhrases.end(),
                                                 [clip](const SlotPhrase& slotPhrase) { return slotPhrase.key.matches(*clip); });
            if (! stillPlaced)
            {
                deletePadClipInternal(clipId);
                changed = true;
            }
        }
    }

    if (! changed)
        return false;

    // Runs after all blocks are done, since clips deleted or given new phrases above may leave
    // lanes or local phrases with no user.
    cleanupEmptyPadLanes();
    removeUnusedLocalPhrases();
    commitChange();
    return true;
}

// Existing clips are neither resized nor refreshed, and none are deleted, so no cleanup is needed
// before the commit.
bool SequencerArrangementEngine::syncPatternReferenceClips(const SequencerPatternEngine& patterns,
                                                           const SequencerSequenceEngine& sequences)
{
    const auto blockHasClip = [this](std::uint64_t blockId, auto&& matches) {
        const auto& ids = findSequenceBlock(blockId)->padClipIds;
        return std::any_of(ids.begin(), ids.end(), [&](std::uint64_t clipId) {
            const auto* clip = findPadClip(clipId);
            return clip != nullptr && matches(*clip);
        });
    };

    bool changed = false;
    const auto blocks = sequenceBlocks;
    for (const auto& block : blocks)
    {
        if (block.sourceSequenceNumber == 0)
        {
            const auto* pattern = patterns.findPattern(block.sourcePatternId);
            const auto patternLength = patterns.getPatternLengthTicks(block.sourcePatternId);
            if (pattern == nullptr || patternLength <= 0)
                continue;

            // The copy covers the whole clip, also when the block was stretched past its pattern.
            const auto coordinateLength = std::max(patternLength, block.timelineLengthTicks);
            for (const auto& phrase : pattern->padPhrases)
            {
                if (! isPlayablePhrase(phrase))
                    continue;

                // The start tick is not compared here, unlike for sequence blocks, so a clip that
                // was moved within its block still counts as present and is not added again.
                const auto present = blockHasClip(block.blockId, [&](const PadClip& clip) {
                    return clip.sourcePatternId == block.sourcePatternId && clip.sourcePhraseId == phrase.phraseId
                           && clip.globalPadIndex == phrase.globalPadIndex;
                });
                if (! present)
                {
                    appendLocalPadClip(block.blockId, block.sourcePatternId, phrase, block.timelineStartTick,
                                       block.timelineLengthTicks, coordinateLength);
                    changed = true;
                }
            }
            continue;
        }

        const auto* sequence = sequences.findSequence(block.sourceSequenceNumber);
        if (sequence == nullptr)
            continue;

        for (const auto& slotPhrase : slotPhrasesOf(patterns, *sequence, block))
        {
            const auto& key = slotPhrase.key;
            if (! blockHasClip(block.blockId, [&key](const PadClip& clip) { return key.matches(clip); }))
            {
                appendLocalPadClip(block.blockId, key.patternId, *slotPhrase.phrase, key.startTick,
                                   slotPhrase.clipLengthTicks, slotPhrase.clipLengthTicks);
                changed = true;
            }
        }
    }

    if (changed)
        commitChange();

    return changed;
}

// Removes only clips still linked to the pattern. Clips with a local phrase copied from it have
// their own content and stay, even though their sourcePatternId names the same pattern.
bool SequencerArrangementEngine::removeReferencesToPattern(std::uint64_t patternId)
{
    // Ids are collected first so that no clip is deleted while padClips is being walked.
    std::vector<std::uint64_t> doomed;
    for (const auto& clip : padClips)
        if (clip.contentKind == PadClipContentKind::linkedPatternPhrase && clip.sourcePatternId == patternId)
            doomed.push_back(clip.clipId);

    if (doomed.empty())
        return false;

    for (const auto clipId : doomed)
        deletePadClipInternal(clipId);

    cleanupEmptyContainers();
    removeUnusedLocalPhrases();
    commitChange();
    return true;
}

} // namespace nolk::sequencer
