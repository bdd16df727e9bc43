#include "desktop/timeline/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/timeline/TimelineEditArithmetic.h"
#include "desktop/timeline/TimelineSelectionItems.h"
#include "runtime/EngineSessionSequencer.h"
#include "sequencer/AudioClip.h"
#include "sequencer/MidiClip.h"
#include "sequencer/PadClip.h"
#include "sequencer/SequenceBlock.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <algorithm>

// The move drag: items follow the pointer in snapped, clamped tick steps (audio clips also
// across audio rows) and only the release touches the arrangement, as one undo step.
namespace nolk::desktop
{

namespace
{
// Audio rows with a lane, in display order: the rows a moved audio clip can land on.
std::vector<std::uint64_t> laneRowOrder(const std::vector<TimelineRow>& rows)
{
    std::vector<std::uint64_t> lanes;
    for (const auto& row : rows)
        if (row.type == TimelineRowType::audioTrack && row.audioLaneId != 0)
            lanes.push_back(row.audioLaneId);
    return lanes;
}
} // namespace

bool TimelineTrackArea::tryBeginMoveDragFromMouseDown(const juce::MouseEvent& event)
{
    if (auditionEngine == nullptr)
        return false;
    const auto press = event.getMouseDownPosition();
    auto item = sequenceBlockAt(press);
    if (!item)
        item = arrangementItemAt(press);
    if (!item)
        return false;
    if (isTimelineItemSelected(*item))
        selectedTimelineItem = *item;
    else
        setTimelineSelection({ *item });
    beginMoveDrag(*item, press);
    return moveDrag.active;
}

void TimelineTrackArea::beginMoveDrag(const SelectedTimelineItem& grabbed, juce::Point<int> pressPosition)
{
    std::vector<SelectedTimelineItem> moved { grabbed };
    if (!selectedTimelineItems.empty() && isTimelineItemSelected(grabbed))
        moved = selectedTimelineItems;
    moveDrag = {};
    moveDrag.active = true;
    moveDrag.mouseDownPosition = pressPosition;
    if (auditionEngine == nullptr)
    {
        moveDrag = {};
        return;
    }
    const auto& arrangement = auditionEngine->getSequencerArrangement();
    const auto lanes = laneRowOrder(rows);
    for (const auto& item : normalizedTimelineItems(moved))
    {
        const auto range = selectedItemRange(item);
        if (!range || range->first >= range->second)
            continue;
        MoveDragItem target;
        target.item = item;
        switch (item.kind)
        {
            case 1:
            {
                const auto* block = arrangement.findSequenceBlock(item.sequenceBlockId);
                if (block == nullptr)
                    continue;
                target.startTick = block->timelineStartTick;
                target.lengthTicks = block->timelineLengthTicks;
                break;
            }
            case 2:
                for (const auto id : clipIdsForPatternInstance(item))
                    if (const auto* clip = arrangement.findPadClip(id))
                        target.padClipStarts.emplace_back(id, clip->timelineStartTick);
                if (target.padClipStarts.empty())
                    continue;
                target.startTick = range->first;
                target.lengthTicks = range->second - range->first;
                break;
            case 3:
            {
                const auto* clip = arrangement.findPadClip(item.padClipId);
                if (clip == nullptr)
                    continue;
                target.startTick = clip->timelineStartTick;
                target.lengthTicks = clip->timelineLengthTicks;
                break;
            }
            case 4:
            {
                if (audioStretchPreviews.count(item.audioClipId) != 0)
                    continue;
                const auto* clip = arrangement.findAudioClip(item.audioClipId);
                if (clip == nullptr)
                    continue;
                target.startTick = clip->timelineStartTick;
                target.lengthTicks = clip->timelineLengthTicks;
                target.audioLaneId = clip->audioLaneId;
                if (const auto at = std::find(lanes.begin(), lanes.end(), clip->audioLaneId);
                    clip->audioLaneId != 0 && at != lanes.end())
                    target.laneIndex = static_cast<std::int32_t>(at - lanes.begin());
                break;
            }
            case 5:
            {
                const auto* clip = arrangement.findMidiClip(item.midiClipId);
                if (clip == nullptr)
                    continue;
                target.startTick = clip->timelineStartTick;
                target.lengthTicks = clip->timelineLengthTicks;
                break;
            }
            default: continue;
        }
        moveDrag.items.push_back(std::move(target));
    }
    if (moveDrag.items.empty())
    {
        moveDrag = {};
        return;
    }

    const auto end = totalSongTicks();
    moveDrag.minTickDelta = std::numeric_limits<std::int64_t>::min();
    moveDrag.maxTickDelta = std::numeric_limits<std::int64_t>::max();
    for (const auto& target : moveDrag.items)
    {
        moveDrag.minTickDelta = std::max(moveDrag.minTickDelta, -target.startTick);
        moveDrag.maxTickDelta = std::min(moveDrag.maxTickDelta, end - target.startTick - target.lengthTicks);
    }

    // Rows change only when an audio clip was grabbed; the moved audio clips keep their order.
    if (grabbed.kind == 4)
    {
        std::optional<std::int32_t> lowest;
        std::optional<std::int32_t> highest;
        std::int32_t anchor = -1;
        for (const auto& target : moveDrag.items)
        {
            if (target.item.kind != 4 || target.laneIndex < 0)
                continue;
            lowest = std::min(lowest.value_or(target.laneIndex), target.laneIndex);
            highest = std::max(highest.value_or(target.laneIndex), target.laneIndex);
            if (target.item.audioClipId == grabbed.audioClipId)
                anchor = target.laneIndex;
        }
        const auto count = static_cast<std::int32_t>(lanes.size());
        if (!rows.empty() && anchor >= 0 && count > 0 && lowest && highest)
        {
            moveDrag.anchorLaneIndex = anchor;
            moveDrag.minLaneDelta = -*lowest;
            moveDrag.maxLaneDelta = count - 1 - *highest;
        }
    }
    beginSequencerUndoGesture("Move timeline clip");
    recordInteraction();
}

void TimelineTrackArea::updateMoveDrag(juce::Point<int> position, juce::ModifierKeys modifiers)
{
    if (!moveDrag.active || auditionEngine == nullptr)
        return;
    auto delta = timelineMoveOffsetForPixels(position.x - moveDrag.mouseDownPosition.x, songTicksPerBar(),
                                             viewState.pixelsPerBar);
    if (!modifiers.isCommandDown())
        delta = snapTimelineMoveOffset(delta, sequencer::songTimelineGridTicks(songTimelineGrid(), songTicksPerBar()));
    delta = std::clamp(delta, std::min(moveDrag.minTickDelta, moveDrag.maxTickDelta),
                       std::max(moveDrag.minTickDelta, moveDrag.maxTickDelta));
    auto rowDelta = moveDrag.laneDelta;
    if (moveDrag.anchorLaneIndex >= 0)
        if (const auto index = audioTrackRowIndexAt(position))
            rowDelta = std::clamp(*index - moveDrag.anchorLaneIndex, std::min(moveDrag.minLaneDelta, moveDrag.maxLaneDelta),
                                  std::max(moveDrag.minLaneDelta, moveDrag.maxLaneDelta));
    if (delta == moveDrag.tickDelta && rowDelta == moveDrag.laneDelta)
        return;
    moveDrag.tickDelta = delta;
    moveDrag.laneDelta = rowDelta;
    recordInteraction();
    requestFullRepaint();
}

bool TimelineTrackArea::applyMoveDrag(std::int64_t deltaTicks, std::int32_t rowDelta)
{
    if (auditionEngine == nullptr)
        return false;
    auto& arrangement = auditionEngine->getSequencerArrangement();
    const auto lanes = laneRowOrder(rows);
    bool changed = false;
    for (const auto& target : moveDrag.items)
    {
        const auto start = target.startTick + deltaTicks;
        switch (target.item.kind)
        {
            case 1: changed |= arrangement.moveSequenceBlock(target.item.sequenceBlockId, start); break;
            case 2:
                for (const auto& [id, clipStart] : target.padClipStarts)
                    changed |= arrangement.movePadClip(id, clipStart + deltaTicks);
                break;
            case 3: changed |= arrangement.movePadClip(target.item.padClipId, start); break;
            case 4:
            {
                const auto index = static_cast<std::int64_t>(target.laneIndex) + rowDelta;
                if (target.laneIndex >= 0 && index >= 0 && index < static_cast<std::int64_t>(lanes.size()))
                    changed |= arrangement.moveAudioClipToLane(target.item.audioClipId,
                                                               lanes[static_cast<std::size_t>(index)], start);
                else if (target.audioLaneId != 0)
                    changed |= arrangement.moveAudioClipToLane(target.item.audioClipId, target.audioLaneId, start);
                else
                    changed |= arrangement.moveAudioClip(target.item.audioClipId, start);
                break;
            }
            case 5: changed |= arrangement.moveMidiClip(target.item.midiClipId, start); break;
            default: break;
        }
    }
    if (!changed)
        return false;
    publishTimelineEdit(false);
    return true;
}

void TimelineTrackArea::updateSelectionAfterCommittedMove(std::int64_t deltaTicks)
{
    // A pattern instance is named by its start, and the pad and MIDI clips carry theirs.
    const auto shifted = [deltaTicks](SelectedTimelineItem item) {
        if (item.kind == 2 || item.kind == 3 || item.kind == 5)
            item.startTick += deltaTicks;
        return item;
    };
    std::vector<SelectedTimelineItem> items;
    for (const auto& item : selectedTimelineItems)
        items.push_back(shifted(item));
    setTimelineSelection(items, shifted(selectedTimelineItem));
}

std::optional<std::pair<std::int64_t, std::int64_t>>
TimelineTrackArea::movePreviewRangeForItem(const SelectedTimelineItem& item) const
{
    if (!moveDrag.active || moveDrag.tickDelta == 0)
        return std::nullopt;
    for (const auto& target : moveDrag.items)
        if (sameTimelineItem(target.item, item))
        {
            if (target.lengthTicks <= 0)
                return std::nullopt;
            const auto start = target.startTick + moveDrag.tickDelta;
            return std::make_pair(start, start + target.lengthTicks);
        }
    return std::nullopt;
}

std::int64_t TimelineTrackArea::tickForTimelineItemPosition(float x, const SelectedTimelineItem&, bool free) const
{
    const auto ticksPerBar = songTicksPerBar();
    const double offset = std::max(0.0, static_cast<double>(x) + viewState.scrollX - canvasBounds().getX());
    auto tick = static_cast<std::int64_t>(
        std::llround(offset * static_cast<double>(ticksPerBar) / std::max(1, viewState.pixelsPerBar)));
    const auto grid = sequencer::songTimelineGridTicks(songTimelineGrid(), ticksPerBar);
    if (!free && grid > 0)
    {
        const auto half = grid / 2;
        tick = tick + half - ((tick + half) % grid);
    }
    return tick;
}

void TimelineTrackArea::publishTimelineEdit(bool rebuild)
{
    if (auditionEngine == nullptr)
        return;
    refreshSongPlaybackSnapshotAfterTimelineEdit();
    runtime::EngineSessionSequencer sequencer(*auditionEngine);
    session.markSequencerStateDirty(sequencer, false);
    if (rebuild)
        rebuildRows();
    notifyViewChanged();
}

void TimelineTrackArea::beginSequencerUndoGesture(const juce::String& name)
{
    // A stretch or bend result that ends meanwhile would land inside this gesture's step.
    session.holdTimelineAudioStretchResults(this);
    if (onBeginSequencerUndoGesture)
        onBeginSequencerUndoGesture(name);
}

void TimelineTrackArea::finishSequencerUndoGesture()
{
    if (onFinishSequencerUndoGesture)
        onFinishSequencerUndoGesture();
    // Now each waiting result becomes a step of its own after the gesture's.
    session.releaseTimelineAudioStretchResults(this);
}

void TimelineTrackArea::cancelProjectUndoGestureRestoringStart()
{
    // The restoring cancel takes back what the gesture already changed; without one the plain
    // cancel still closes the gesture.
    if (onCancelProjectUndoGestureAndRestore)
        onCancelProjectUndoGestureAndRestore();
    else if (onCancelProjectUndoGesture)
        onCancelProjectUndoGesture();
}

void TimelineTrackArea::recordInteraction()
{
    lastInteractionMs = timing.clock();
    idleRepaintPending = true;
}

} // namespace nolk::desktop
