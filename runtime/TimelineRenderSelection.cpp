/*
 * Decides which timeline items a render plays and strips an arrangement down to them. One function
 * collects the ids of everything overlapping a tick range, another deletes the audio, MIDI and pad
 * clips a selection doesn't cover, and the last tells whether any clips are left to render.
 */
#include "runtime/TimelineRenderSelection.h"

#include "sequencer/SequencerArrangementEngine.h"

#include <algorithm>
#include <vector>

namespace nolk::runtime
{

// Both spans exclude their end. An item at 96 with length 96 overlaps a range starting at 191 (95
// < 96) but not one starting at 192 (96 < 96 fails). A negative length counts as 0, and an item of
// length 0 overlaps only when it lies after the range's start and before its end.
bool timelineItemOverlapsRange(std::int64_t itemStart, std::int64_t itemLength, std::int64_t startTick,
                               std::int64_t endTick)
{
    // start < itemStart + length, taken apart so that no sum can overflow (items start at 0 or later).
    const bool endsAfterStart = startTick < itemStart || startTick - itemStart < std::max<std::int64_t>(itemLength, 0);
    return itemStart < endTick && endsAfterStart;
}

namespace
{

// Collects, in list order, the ids of the records that keep() turns down; null records are
// skipped. The count is read once, so the list must not change during the walk. Callers name
// Record themselves, since it can't be deduced from the function objects.
template <typename Record, typename GetCount, typename GetAt, typename IdOf, typename Keep>
std::vector<std::uint64_t> idsOutside(GetCount count, GetAt at, IdOf idOf, Keep keep)
{
    std::vector<std::uint64_t> ids;
    const int total = count();
    for (int index = 0; index < total; ++index)
        if (const Record* record = at(index); record != nullptr && ! keep(*record))
            ids.push_back(idOf(*record));
    return ids;
}
} // namespace

TimelineRenderSelection overlappingTimelineRenderSelection(const sequencer::SequencerArrangementEngine& arrangement,
                                                           std::int64_t startTick, std::int64_t endTick)
{
    // Works for all four item types because each has the same two timeline fields; the null test
    // covers an index that yields no item.
    const auto inRange = [startTick, endTick](const auto* item) {
        return item != nullptr && timelineItemOverlapsRange(item->timelineStartTick, item->timelineLengthTicks,
                                                            startTick, endTick);
    };
    TimelineRenderSelection selection;
    // A block that only touches the range is selected whole: keepOnlyTimelineRenderSelection()
    // then also keeps its pad clips that lie outside the range.
    for (int index = 0; index < arrangement.getSequenceBlockCount(); ++index)
        if (const auto* block = arrangement.getSequenceBlockAt(index); inRange(block))
            selection.sequenceBlockIds.insert(block->blockId);
    for (int index = 0; index < arrangement.getPadClipCount(); ++index)
        if (const auto* clip = arrangement.getPadClipAt(index); inRange(clip))
            selection.padClipIds.insert(clip->clipId);
    for (int index = 0; index < arrangement.getAudioClipCount(); ++index)
        if (const auto* clip = arrangement.getAudioClipAt(index); inRange(clip))
            selection.audioClipIds.insert(clip->audioClipId);
    for (int index = 0; index < arrangement.getMidiClipCount(); ++index)
        if (const auto* clip = arrangement.getMidiClipAt(index); inRange(clip))
            selection.midiClipIds.insert(clip->midiClipId);
    return selection;
}

// Changes the arrangement it is given, so pass a copy if the original is still needed. An empty
// selection removes every audio, MIDI and pad clip.
void keepOnlyTimelineRenderSelection(sequencer::SequencerArrangementEngine& arrangement,
                                     const TimelineRenderSelection& selection)
{
    // The ids first, then the deletions: a deletion reorders the lists being read.
    const auto audioClips = idsOutside<sequencer::AudioClip>(
        [&] { return arrangement.getAudioClipCount(); }, [&](int index) { return arrangement.getAudioClipAt(index); },
        [](const sequencer::AudioClip& clip) { return clip.audioClipId; },
        [&](const sequencer::AudioClip& clip) { return selection.audioClipIds.count(clip.audioClipId) != 0; });
    const auto midiClips = idsOutside<sequencer::MidiClip>(
        [&] { return arrangement.getMidiClipCount(); }, [&](int index) { return arrangement.getMidiClipAt(index); },
        [](const sequencer::MidiClip& clip) { return clip.midiClipId; },
        [&](const sequencer::MidiClip& clip) { return selection.midiClipIds.count(clip.midiClipId) != 0; });
    const auto padClips = idsOutside<sequencer::PadClip>(
        [&] { return arrangement.getPadClipCount(); }, [&](int index) { return arrangement.getPadClipAt(index); },
        [](const sequencer::PadClip& clip) { return clip.clipId; },
        [&](const sequencer::PadClip& clip) {
            // A pad clip stays through its own id or through its block: with only block 3
            // selected, a clip of block 3 is kept although its id isn't listed. Block id 0 means
            // the clip belongs to no block, so it can't be matched that way.
            return selection.padClipIds.count(clip.clipId) != 0
                   || (clip.sequenceBlockId != 0 && selection.sequenceBlockIds.count(clip.sequenceBlockId) != 0);
        });

    for (const auto id : audioClips)
        arrangement.deleteAudioClip(id);
    for (const auto id : midiClips)
        arrangement.deleteMidiClip(id);
    for (const auto id : padClips)
        arrangement.deletePadClipPreservingSequenceBlock(id);
}

// Sequence blocks don't count: an arrangement holding nothing but blocks without pad clips gives
// false. Muted clips do count, as only the list sizes are looked at.
bool timelineArrangementHasRenderableClips(const sequencer::SequencerArrangementEngine& arrangement)
{
    return arrangement.getPadClipCount() > 0 || arrangement.getAudioClipCount() > 0
           || arrangement.getMidiClipCount() > 0;
}

} // namespace nolk::runtime
