/*
 * Moves timeline items as a group by one shared tick offset and, for audio clips, one shared row
 * offset. begin() records each item's start, length and lane, and works out offsets that suit the
 * whole group; follow() turns pointer travel into the two offsets and only changes the preview.
 * release() adds the final offsets to the recorded starts and writes them, while cancel() just
 * drops the preview. Both close the undo step that begin() opened.
 */
#include "desktop/timeline/gestures/TimelineMoveGesture.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/timeline/TimelineEditArithmetic.h"
#include "desktop/timeline/TimelineSelectionItems.h"
#include "sequencer/AudioClip.h"
#include "sequencer/MidiClip.h"
#include "sequencer/PadClip.h"
#include "sequencer/SequenceBlock.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <algorithm>
#include <limits>

namespace nolk::desktop
{

namespace
{
// Audio rows with a lane, in display order: the rows a moved audio clip can land on.
std::vector<std::uint64_t> movableAudioLaneOrder(const std::vector<TimelineRow>& rows)
{
    // A lane's position in this list is the laneIndex stored for a clip, so begin() and
    // applyToArrangement() must both build it here.
    std::vector<std::uint64_t> lanes;
    for (const auto& row : rows)
        if (row.type == TimelineRowType::audioTrack && row.audioLaneId != 0)
            lanes.push_back(row.audioLaneId);
    return lanes;
}
} // namespace

bool TimelineMoveGesture::begin(TimelineTrackArea& area, const SelectedTimelineItem& grabbed, juce::Point<int> press)
{
    const auto* engine = area.getAuditionEngine();
    if (engine == nullptr)
        return false;
    std::vector<SelectedTimelineItem> moved { grabbed };
    // Grabbing a selected item moves the whole selection; grabbing any other moves that item
    // alone.
    if (!area.getSelectedTimelineItems().empty() && area.isTimelineItemSelected(grabbed))
        moved = area.getSelectedTimelineItems();
    const auto& arrangement = engine->getSequencerArrangement();
    const auto& rows = area.getRows();
    const auto lanes = movableAudioLaneOrder(rows);
    Preview preview;
    for (const auto& item : area.normalizedTimelineItems(moved))
    {
        // Items without a positive range are left out rather than failing the whole move.
        const auto range = area.selectedItemRange(item);
        if (!range || range->first >= range->second)
            continue;
        Item target;
        target.item = item;
        switch (item.kind)
        {
            case TimelineItemKind::sequenceBlock:
            {
                const auto* block = arrangement.findSequenceBlock(item.sequenceBlockId);
                // Inside the switch, continue goes on to the next item, so a block that's gone
                // doesn't reach push_back.
                if (block == nullptr)
                    continue;
                target.startTick = block->timelineStartTick;
                target.lengthTicks = block->timelineLengthTicks;
                break;
            }
            case TimelineItemKind::patternInstance:
                // A pattern instance is moved clip by clip, so each pad clip's own start is kept;
                // adding one offset to them all preserves their spacing.
                for (const auto id : area.clipIdsForPatternInstance(item))
                    if (const auto* clip = arrangement.findPadClip(id))
                        target.padClipStarts.emplace_back(id, clip->timelineStartTick);
                if (target.padClipStarts.empty())
                    continue;
                target.startTick = range->first;
                target.lengthTicks = range->second - range->first;
                break;
            case TimelineItemKind::padClip:
            {
                const auto* clip = arrangement.findPadClip(item.padClipId);
                if (clip == nullptr)
                    continue;
                target.startTick = clip->timelineStartTick;
                target.lengthTicks = clip->timelineLengthTicks;
                break;
            }
            case TimelineItemKind::audioClip:
            {
                // A clip with a stretch pending stays behind while the rest of the group moves.
                if (area.isAudioStretchPending(item.audioClipId))
                    continue;
                const auto* clip = arrangement.findAudioClip(item.audioClipId);
                if (clip == nullptr)
                    continue;
                target.startTick = clip->timelineStartTick;
                target.lengthTicks = clip->timelineLengthTicks;
                target.audioLaneId = clip->audioLaneId;
                // The index is set only when the clip's lane has a row; a negative index is later
                // read as no row.
                if (const auto at = std::find(lanes.begin(), lanes.end(), clip->audioLaneId);
                    clip->audioLaneId != 0 && at != lanes.end())
                    target.laneIndex = static_cast<std::int32_t>(at - lanes.begin());
                break;
            }
            case TimelineItemKind::midiClip:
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
        preview.items.push_back(std::move(target));
    }
    // Returning here makes no gesture live and opens no undo step.
    if (preview.items.empty())
        return false;

    const auto end = area.totalSongTicks();
    Limits limits;
    limits.minTickDelta = std::numeric_limits<std::int64_t>::min();
    limits.maxTickDelta = std::numeric_limits<std::int64_t>::max();
    for (const auto& target : preview.items)
    {
        // Each item narrows the shared interval: items at 96 and 192, each 96 long, in a 960-tick
        // song allow offsets from -96 to 672.
        limits.minTickDelta = std::max(limits.minTickDelta, -target.startTick);
        limits.maxTickDelta = std::min(limits.maxTickDelta, end - target.startTick - target.lengthTicks);
    }

    // Rows change only when an audio clip was grabbed; the moved audio clips keep their order.
    if (grabbed.isAudioClip())
    {
        std::optional<std::int32_t> lowest;
        std::optional<std::int32_t> highest;
        std::int32_t anchor = -1;
        for (const auto& target : preview.items)
        {
            if (!target.item.isAudioClip() || target.laneIndex < 0)
                continue;
            lowest = std::min(lowest.value_or(target.laneIndex), target.laneIndex);
            highest = std::max(highest.value_or(target.laneIndex), target.laneIndex);
            if (target.item.audioClipId == grabbed.audioClipId)
                anchor = target.laneIndex;
        }
        const auto count = static_cast<std::int32_t>(lanes.size());
        // follow() changes rows only when the anchor is zero or more, so a grabbed clip without a
        // row keeps the group on its rows.
        if (!rows.empty() && anchor >= 0 && count > 0 && lowest && highest)
        {
            limits.anchorLaneIndex = anchor;
            // With four lanes and clips on indexes 1 and 2, the group can go one row up (-1) or
            // one row down (4 - 1 - 2 = 1).
            limits.minLaneDelta = -*lowest;
            limits.maxLaneDelta = count - 1 - *highest;
        }
    }
    auto& move = becomeLive(std::make_unique<TimelineMoveGesture>(area, std::move(preview), limits, press));
    move.beginSequencerUndo("Move timeline clip");
    move.noteInteraction();
    return true;
}

TimelineMoveGesture::TimelineMoveGesture(TimelineTrackArea& areaToEdit, Preview preview, Limits moveLimits,
                                         juce::Point<int> press)
    : TimelineTrackAreaGesture(areaToEdit), state(std::move(preview)), limits(moveLimits), pressPosition(press)
{
}

void TimelineMoveGesture::follow(juce::Point<int> position, juce::ModifierKeys modifiers)
{
    if (area.getAuditionEngine() == nullptr)
        return;
    const auto ticksPerBar = area.songTicksPerBar();
    // Computed from the press each time, not added to the last offset, so rounding doesn't build
    // up.
    auto delta = timelineMoveOffsetForPixels(position.x - pressPosition.x, ticksPerBar, view().pixelsPerBar);
    if (!modifiers.isCommandDown())
        delta = snapTimelineMoveOffset(delta, sequencer::songTimelineGridTicks(area.songTimelineGrid(), ticksPerBar));
    // Clamping follows snapping, so an item can reach the song's edge off the grid. The bounds are
    // put in order because std::clamp needs low at or below high, which can fail when an item
    // reaches past the song end.
    delta = std::clamp(delta, std::min(limits.minTickDelta, limits.maxTickDelta),
                       std::max(limits.minTickDelta, limits.maxTickDelta));
    // Starts from the last row offset, so a pointer outside the audio rows keeps it.
    auto rowDelta = state.laneDelta;
    if (limits.anchorLaneIndex >= 0)
        if (const auto index = area.audioTrackRowIndexAt(position))
            rowDelta = std::clamp(*index - limits.anchorLaneIndex, std::min(limits.minLaneDelta, limits.maxLaneDelta),
                                  std::max(limits.minLaneDelta, limits.maxLaneDelta));
    if (delta == state.tickDelta && rowDelta == state.laneDelta)
        return;
    state.tickDelta = delta;
    state.laneDelta = rowDelta;
    noteInteraction();
    repaintAll();
}

void TimelineMoveGesture::release(const juce::MouseEvent& event)
{
    // Takes in the release position and modifiers before the offsets are read.
    follow(event.getPosition(), event.mods);
    // An unmoved grab writes nothing, and the selection follows only a move the arrangement
    // accepted.
    if ((state.tickDelta != 0 || state.laneDelta != 0) && applyToArrangement(state.tickDelta, state.laneDelta))
        area.updateSelectionAfterCommittedMove(state.tickDelta);
    end();
    finishSequencerUndo();
    repaintAll();
}

void TimelineMoveGesture::cancel()
{
    // Nothing moved yet: only the release writes.
    end();
    finishSequencerUndo();
    repaintAll();
}

bool TimelineMoveGesture::applyToArrangement(std::int64_t deltaTicks, std::int32_t rowDelta)
{
    auto* engine = area.getAuditionEngine();
    if (engine == nullptr)
        return false;
    auto& arrangement = engine->getSequencerArrangement();
    const auto lanes = movableAudioLaneOrder(area.getRows());
    bool changed = false;
    for (const auto& target : state.items)
    {
        // Placed from the start recorded at the press, not from the clip's current one.
        const auto start = target.startTick + deltaTicks;
        switch (target.item.kind)
        {
            case TimelineItemKind::sequenceBlock:
                // The compound |= evaluates its right side each time, so an earlier success
                // doesn't skip later moves.
                changed |= arrangement.moveSequenceBlock(target.item.sequenceBlockId, start);
                break;
            case TimelineItemKind::patternInstance:
                for (const auto& [id, clipStart] : target.padClipStarts)
                    changed |= arrangement.movePadClip(id, clipStart + deltaTicks);
                break;
            case TimelineItemKind::padClip: changed |= arrangement.movePadClip(target.item.padClipId, start); break;
            case TimelineItemKind::audioClip:
            {
                // The target row is used if it exists, then the clip's recorded lane, and a clip
                // without a lane moves in time only.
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
            case TimelineItemKind::midiClip: changed |= arrangement.moveMidiClip(target.item.midiClipId, start); break;
            default: break;
        }
    }
    // Nothing is published when no move changed the arrangement.
    if (!changed)
        return false;
    publishEdit(false);
    return true;
}

std::optional<std::pair<std::int64_t, std::int64_t>>
TimelineMoveGesture::previewRangeFor(const SelectedTimelineItem& item) const
{
    // A move that only changes rows has no shifted range to report.
    if (state.tickDelta == 0)
        return std::nullopt;
    for (const auto& target : state.items)
        if (sameTimelineItem(target.item, item))
        {
            if (target.lengthTicks <= 0)
                return std::nullopt;
            // A clip at 96 with length 48 and an offset of 24 is previewed from 120 to 168.
            const auto start = target.startTick + state.tickDelta;
            return std::make_pair(start, start + target.lengthTicks);
        }
    return std::nullopt;
}

} // namespace nolk::desktop
