/*
 * Edits the timeline by turning selected items into clipboard entries, and entries or selected
 * items into new clips of the sequencer arrangement. Copying stores each item's identity with its
 * offset from the earliest copied start, so the clips themselves stay in the arrangement and are
 * looked up again on paste. Paste and duplicate share one routine that makes the copies for an
 * item at an absolute tick and appends them to a list, which then becomes the selection. Deleting
 * reads the selection list, so erasing at a point first selects what was hit. Without an audition
 * engine there is no arrangement, and the edits return false.
 */
#include "desktop/timeline/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/timeline/TimelineEditArithmetic.h"
#include "desktop/timeline/TimelineSelectionItems.h"
#include "sequencer/AudioClip.h"
#include "sequencer/MidiClip.h"
#include "sequencer/PadClip.h"
#include "sequencer/SequenceBlock.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/realtime/BarGrid.h"

#include <algorithm>

// Copy into the area's clipboard, paste at the song playhead, duplicate after the selection,
// delete and erase; each edit is one undo step, closed also when nothing changed.
namespace nolk::desktop
{

namespace
{
// The undo step names: singular for one item, plural for several.
juce::String stepName(const char* what, std::size_t count)
{
    return juce::String(what) + (count > 1 ? " timeline clips" : " timeline clip");
}

// The items an edit works on: the normalised selection, else the primary item alone.
std::vector<SelectedTimelineItem> workingSet(const std::vector<SelectedTimelineItem>& normalized,
                                                    const SelectedTimelineItem& primary)
{
    // The fallback applies only when the normalised list is empty; a non-empty list wins even if
    // the primary item is not in it. With neither, the result is empty and callers find nothing to
    // do.
    if (normalized.empty() && !primary.isNone())
        return { primary };
    return normalized;
}
} // namespace

// Tells whether the item still refers to something in the arrangement. Selections hold ids, which
// can outlive the clip they name, so every kind is looked up afresh.
bool TimelineTrackArea::canCopyTimelineItem(const SelectedTimelineItem& item) const
{
    if (auditionEngine == nullptr)
        return false;
    const auto& arrangement = auditionEngine->getSequencerArrangement();
    switch (item.kind)
    {
        case TimelineItemKind::sequenceBlock: return arrangement.findSequenceBlock(item.sequenceBlockId) != nullptr;
        // A pattern instance is not looked up by an id of its own: it counts as present as long as
        // at least one pad clip belongs to it.
        case TimelineItemKind::patternInstance: return !clipIdsForPatternInstance(item).empty();
        case TimelineItemKind::padClip: return arrangement.findPadClip(item.padClipId) != nullptr;
        case TimelineItemKind::audioClip:
            // An audio clip with an entry in the stretch previews is refused, so neither copy nor
            // duplicate picks it up until that entry is gone.
            return audioStretchPreviews.count(item.audioClipId) == 0
                   && arrangement.findAudioClip(item.audioClipId) != nullptr;
        case TimelineItemKind::midiClip: return arrangement.findMidiClip(item.midiClipId) != nullptr;
        default: return false;
    }
}

// Gives the tick from which clipboard offsets are measured, or nothing when the clip can no longer
// be found. A start of 0 is a valid result, so callers must test the optional itself and not its
// value.
std::optional<std::int64_t> TimelineTrackArea::clipboardStartTickForItem(const SelectedTimelineItem& item) const
{
    if (auditionEngine == nullptr)
        return std::nullopt;
    const auto& arrangement = auditionEngine->getSequencerArrangement();
    switch (item.kind)
    {
        case TimelineItemKind::sequenceBlock:
            if (const auto* block = arrangement.findSequenceBlock(item.sequenceBlockId))
                return block->timelineStartTick;
            return std::nullopt;
        // The instance's start comes from the selection item, not from a lookup;
        // pastePatternInstanceAtTick subtracts this same value, so the two must stay in step.
        case TimelineItemKind::patternInstance: return item.startTick;
        case TimelineItemKind::padClip:
            if (const auto* clip = arrangement.findPadClip(item.padClipId))
                return clip->timelineStartTick;
            return std::nullopt;
        case TimelineItemKind::audioClip:
            // Audio clips are measured from the start of their painted range, not from
            // timelineStartTick as the block, pad and MIDI cases are.
            if (const auto* clip = arrangement.findAudioClip(item.audioClipId))
                return audioClipPaintRange(*clip).startTick;
            return std::nullopt;
        case TimelineItemKind::midiClip:
            if (const auto* clip = arrangement.findMidiClip(item.midiClipId))
                return clip->timelineStartTick;
            return std::nullopt;
        default: return std::nullopt;
    }
}

bool TimelineTrackArea::canCopyFromEditMenu() const
{
    // Applies the same two tests as copySelectedTimelineItem, so it is true exactly when a copy
    // would store at least one entry.
    for (const auto& item : workingSet(normalizedTimelineItems(selectedTimelineItems), selectedTimelineItem))
        if (canCopyTimelineItem(item) && clipboardStartTickForItem(item))
            return true;
    return false;
}

bool TimelineTrackArea::copySelectedTimelineItem()
{
    // Two passes are needed: the offsets depend on the earliest start, which is known only once
    // all items have been seen. Items that cannot be copied are skipped and do not affect it.
    std::vector<std::pair<SelectedTimelineItem, std::int64_t>> copied;
    std::int64_t earliest = std::numeric_limits<std::int64_t>::max();
    for (const auto& item : workingSet(normalizedTimelineItems(selectedTimelineItems), selectedTimelineItem))
    {
        if (!canCopyTimelineItem(item))
            continue;
        const auto start = clipboardStartTickForItem(item);
        if (!start)
            continue;
        copied.emplace_back(item, *start);
        earliest = std::min(earliest, *start);
    }
    // Returning here leaves the former clipboard contents in place; they are replaced only when
    // there is something new to store.
    if (copied.empty())
        return false;
    std::vector<TimelineClipboardEntry> entries;
    for (const auto& [item, start] : copied)
        entries.push_back({ item, start - earliest, sameTimelineItem(item, selectedTimelineItem) });
    timelineClipboard = std::move(entries);
    return true;
}

// The engine's playhead tick is passed through the fold together with the loop switch, loop start,
// loop length and song length, and paste uses the folded tick. Without an engine the result is 0.
std::int64_t TimelineTrackArea::currentSongTimelinePlayheadTick() const
{
    if (auditionEngine == nullptr)
        return 0;
    return foldTimelinePlayheadTick(auditionEngine->getSequencerPlayheadTick(),
                                    auditionEngine->getSequencerSongLoopEnabled(),
                                    auditionEngine->getSequencerSongLoopStartTick(),
                                    auditionEngine->getSequencerSongLoopLengthTicks(), totalSongTicks());
}

// Copies the pad clips of one instance singly and appends a pad clip item for each, so one
// clipboard entry can add several items to newItems. It succeeds if at least one copy was made;
// clips that fail are skipped.
bool TimelineTrackArea::pastePatternInstanceAtTick(const SelectedTimelineItem& item, std::int64_t tick,
                                                   std::vector<SelectedTimelineItem>& newItems)
{
    if (auditionEngine == nullptr)
        return false;
    auto& arrangement = auditionEngine->getSequencerArrangement();
    // The ids are read before the first copy: the copies change the arrangement.
    std::vector<std::pair<std::uint64_t, std::int64_t>> sources;
    for (const auto id : clipIdsForPatternInstance(item))
        if (const auto* clip = arrangement.findPadClip(id))
            sources.emplace_back(id, clip->timelineStartTick);
    bool pasted = false;
    for (const auto& [id, start] : sources)
    {
        // Each clip keeps its distance from the instance's start: with the instance at 1920, a
        // clip at 2160 and a target tick of 3840, the copy goes to 4080.
        const auto copy = arrangement.duplicatePadClip(id, start + tick - item.startTick);
        const auto* clip = copy != 0 ? arrangement.findPadClip(copy) : nullptr;
        if (clip == nullptr)
            continue;
        SelectedTimelineItem made;
        made.kind = TimelineItemKind::padClip;
        made.sequenceBlockId = clip->sequenceBlockId;
        made.sourcePatternId = clip->sourcePatternId;
        made.startTick = clip->timelineStartTick;
        made.padClipId = copy;
        newItems.push_back(made);
        pasted = true;
    }
    return pasted;
}

// Makes the copies for one entry at the given absolute tick; entry.relativeStartTick is not read
// here, so the caller must have added it already. On true, newItems has grown by at least one
// item, on false it is unchanged. The caller owns the undo gesture and the selection.
bool TimelineTrackArea::pasteTimelineClipboardItem(const TimelineClipboardEntry& entry, std::int64_t tick,
                                                   std::vector<SelectedTimelineItem>& newItems)
{
    if (auditionEngine == nullptr)
        return false;
    auto& arrangement = auditionEngine->getSequencerArrangement();
    const auto& item = entry.item;
    SelectedTimelineItem made;
    switch (item.kind)
    {
        case TimelineItemKind::sequenceBlock:
        {
            std::uint64_t newId = 0;
            // Both signs of failure are checked, the returned flag and an id left at 0, since a
            // block item with id 0 would name no new block.
            if (!arrangement.duplicateSequenceBlock(auditionEngine->sequencerPatternEngine(), item.sequenceBlockId, tick,
                                                    newId)
                || newId == 0)
                return false;
            made.kind = TimelineItemKind::sequenceBlock;
            made.sequenceBlockId = newId;
            break;
        }
        case TimelineItemKind::patternInstance: return pastePatternInstanceAtTick(item, tick, newItems);
        case TimelineItemKind::padClip:
        {
            const auto copy = arrangement.duplicatePadClip(item.padClipId, tick);
            if (copy == 0)
                return false;
            // A single pad clip must also be made independent of its source. If that fails, the
            // fresh copy is deleted again, so a failed paste leaves no stray clip behind.
            if (!arrangement.makePadClipIndependent(auditionEngine->sequencerPatternEngine(), copy))
            {
                arrangement.deletePadClip(copy);
                return false;
            }
            const auto* clip = arrangement.findPadClip(copy);
            if (clip == nullptr)
                return false;
            made.kind = TimelineItemKind::padClip;
            made.padClipId = copy;
            made.sequenceBlockId = clip->sequenceBlockId;
            made.sourcePatternId = clip->sourcePatternId;
            made.startTick = clip->timelineStartTick;
            break;
        }
        case TimelineItemKind::audioClip:
        {
            const auto* source = arrangement.findAudioClip(item.audioClipId);
            if (source == nullptr)
                return false;
            // The copy stays on the source clip's own lane, so the source must still exist at
            // paste time; only the tick changes.
            const auto copy = arrangement.duplicateAudioClip(item.audioClipId, source->audioLaneId, tick);
            const auto* clip = copy != 0 ? arrangement.findAudioClip(copy) : nullptr;
            if (clip == nullptr)
                return false;
            made.kind = TimelineItemKind::audioClip;
            made.audioClipId = copy;
            made.startTick = clip->timelineStartTick;
            break;
        }
        case TimelineItemKind::midiClip:
        {
            const auto copy = arrangement.duplicateMidiClip(item.midiClipId, tick);
            const auto* clip = copy != 0 ? arrangement.findMidiClip(copy) : nullptr;
            if (clip == nullptr)
                return false;
            made.kind = TimelineItemKind::midiClip;
            made.midiClipId = copy;
            made.startTick = clip->timelineStartTick;
            break;
        }
        default: return false;
    }
    newItems.push_back(made);
    return true;
}

bool TimelineTrackArea::pasteTimelineClipboardAtPlayhead()
{
    if (auditionEngine == nullptr || !hasTimelineClipboard())
        return false;
    // The playhead is read once, so all entries share the same base tick even if playback moves on
    // during the loop. With the playhead at 1920, offsets 0 and 480 land on 1920 and 2400.
    const auto tick = currentSongTimelinePlayheadTick();
    const auto entries = *timelineClipboard;
    beginSequencerUndoGesture(stepName("Paste", entries.size()));
    std::vector<SelectedTimelineItem> pasted;
    std::optional<SelectedTimelineItem> primary;
    for (const auto& entry : entries)
    {
        // Remembers where this entry's items begin in the list. A pattern instance may append
        // several, and the first of them stands for the entry as primary.
        const auto before = pasted.size();
        if (pasteTimelineClipboardItem(entry, tick + entry.relativeStartTick, pasted) && entry.wasPrimary && !primary
            && pasted.size() > before)
            primary = pasted[before];
    }
    if (pasted.empty())
    {
        finishSequencerUndoGesture();
        return false;
    }
    // If the former primary item could not be pasted, the first pasted item leads instead. Entries
    // that failed are simply absent, and the paste still counts as done.
    setTimelineSelection(pasted, primary.value_or(pasted.front()));
    publishTimelineEdit(true);
    finishSequencerUndoGesture();
    return true;
}

bool TimelineTrackArea::canDuplicateSelectedTimelineItem() const
{
    for (const auto& item : workingSet(normalizedTimelineItems(selectedTimelineItems), selectedTimelineItem))
        if (canCopyTimelineItem(item) && selectedItemRange(item))
            return true;
    return false;
}

bool TimelineTrackArea::duplicateSelectedTimelineItem()
{
    if (auditionEngine == nullptr)
        return false;
    // Items and ranges are collected before any copy is made, so the offset rests on the original
    // positions alone. Empty ranges are left out: a lone item of zero length would give offset 0
    // and put its copy on top of the source.
    std::vector<std::pair<SelectedTimelineItem, std::pair<std::int64_t, std::int64_t>>> taken;
    for (const auto& item : workingSet(normalizedTimelineItems(selectedTimelineItems), selectedTimelineItem))
        if (canCopyTimelineItem(item))
            if (const auto range = selectedItemRange(item); range && range->first < range->second)
                taken.emplace_back(item, *range);
    if (taken.empty())
        return false;
    std::int64_t offset = 0;
    // A single item is moved by its own length, so its copy starts where it ends: a range of 480
    // to 1440 gives offset 960 and a copy at 1440.
    if (taken.size() == 1)
        offset = taken.front().second.second - taken.front().second.first;
    else
    {
        std::int64_t earliest = std::numeric_limits<std::int64_t>::max();
        std::int64_t latest = std::numeric_limits<std::int64_t>::min();
        for (const auto& [item, range] : taken)
        {
            earliest = std::min(earliest, range.first);
            latest = std::max(latest, range.second);
        }
        // Several items move as a group, with the earliest copy starting at a bar end. If the
        // range runs from 960 to 5000 and that bar ends at 7680, the offset is 6720 and the item
        // at 960 is copied to 7680.
        offset = sequencer::tickRoundedUpToBarEnd(latest, songTicksPerBar()) - earliest;
    }
    beginSequencerUndoGesture(stepName("Duplicate", taken.size()));
    std::vector<SelectedTimelineItem> copies;
    std::optional<SelectedTimelineItem> primary;
    for (const auto& [item, range] : taken)
    {
        const bool wasPrimary = sameTimelineItem(item, selectedTimelineItem);
        const auto before = copies.size();
        // The paste routine is fed a temporary entry, so the user's clipboard stays untouched. One
        // common offset keeps the spacing between the items.
        if (pasteTimelineClipboardItem({ item, 0, wasPrimary }, range.first + offset, copies) && wasPrimary && !primary
            && copies.size() > before)
            primary = copies[before];
    }
    if (!copies.empty())
    {
        setTimelineSelection(copies, primary.value_or(copies.front()));
        publishTimelineEdit(true);
    }
    finishSequencerUndoGesture();
    return !copies.empty();
}

bool TimelineTrackArea::deleteSelectedTimelineItem()
{
    // Unlike copy and duplicate, deletion does not fall back to the primary item: an empty
    // selection list means nothing is deleted.
    if (auditionEngine == nullptr || selectedTimelineItems.empty())
        return false;
    const auto items = normalizedTimelineItems(selectedTimelineItems);
    beginSequencerUndoGesture(stepName("Delete", items.size()));
    auto& arrangement = auditionEngine->getSequencerArrangement();
    bool removed = false;
    for (const auto& item : items)
    {
        switch (item.kind)
        {
            case TimelineItemKind::sequenceBlock:
                // The results are gathered with |=, which always evaluates the call; a
                // short-circuiting || would stop deleting after the first success.
                removed |= arrangement.deleteSequenceBlock(item.sequenceBlockId);
                break;
            case TimelineItemKind::patternInstance:
                removed |= arrangement.deletePatternClipsInSequenceBlock(item.sequenceBlockId, item.sourcePatternId,
                                                                         item.startTick);
                break;
            case TimelineItemKind::padClip:
                removed |= arrangement.deletePadClipPreservingSequenceBlock(item.padClipId);
                break;
            case TimelineItemKind::audioClip: removed |= arrangement.deleteAudioClip(item.audioClipId); break;
            case TimelineItemKind::midiClip: removed |= arrangement.deleteMidiClip(item.midiClipId); break;
            default: break;
        }
    }
    if (!removed)
    {
        finishSequencerUndoGesture();
        return false;
    }
    // Reached once at least one item is gone. The whole selection is dropped, including items that
    // could not be deleted; when nothing was removed, it is kept.
    clearTimelineSelection();
    publishTimelineEdit(true);
    finishSequencerUndoGesture();
    return true;
}

bool TimelineTrackArea::eraseTimelineItemAt(juce::Point<int> position)
{
    if (auditionEngine == nullptr)
        return false;
    // A sequence block under the point takes precedence; other arrangement items are tried only
    // when no block is hit. A miss on both leaves the selection alone.
    auto item = sequenceBlockAt(position);
    if (!item)
        item = arrangementItemAt(position);
    if (!item)
        return false;
    // The hit item replaces the whole selection first, because the delete call works on the
    // selection list; otherwise it would remove whatever was selected before.
    setTimelineSelection({ *item }, *item);
    return deleteSelectedTimelineItem();
}

} // namespace nolk::desktop
