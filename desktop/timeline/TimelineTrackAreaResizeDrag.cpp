#include "desktop/timeline/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/timeline/TimelineSelectionItems.h"
#include "sequencer/AudioAssetMetadata.h"
#include "sequencer/AudioClip.h"
#include "sequencer/MidiClip.h"
#include "sequencer/PadClip.h"
#include "sequencer/SequenceBlock.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Dragging the left or right edge of the one selected clip: the edge zones, how far the source
// lets an edge go, the live preview and the commit as one undo step. Shift on an audio clip
// makes the drag a time-stretch, which the background job commits (TimelineTrackAreaAudioBend).
namespace nolk::desktop
{

namespace
{
using Range = std::pair<std::int64_t, std::int64_t>;

// Source origin of a pad clip: the song tick where its source's tick 0 would play.
std::int64_t padClipSourceOrigin(const sequencer::PadClip& clip)
{
    return clip.timelineStartTick - clip.sourceStartTick;
}
} // namespace

TimelineTrackArea::ResizeEdge TimelineTrackArea::resizeEdgeAt(juce::Point<int> position) const
{
    if (selectedTimelineItems.size() != 1 || selectedTimelineItem.kind == 0)
        return ResizeEdge::none;
    const auto& item = selectedTimelineItem;
    if (item.kind == 4 && audioStretchPreviews.count(item.audioClipId) != 0)
        return ResizeEdge::none;
    const auto bounds = selectedItemBounds(item);
    if (!bounds)
        return ResizeEdge::none;
    const int x = bounds->getX();
    const int w = bounds->getWidth();
    const int zone = std::min(12, std::max(6, w / 2));
    if (position.y < bounds->getY() || position.y >= bounds->getBottom())
        return ResizeEdge::none;
    const int startLeft = x - zone / 2;
    if (position.x >= startLeft && position.x < startLeft + zone)
        return ResizeEdge::start;
    const int endLeft = x + w - zone / 2;
    if (position.x >= endLeft && position.x < endLeft + zone)
        return ResizeEdge::end;
    return ResizeEdge::none;
}

std::int64_t TimelineTrackArea::minimumResizeLengthTicks(bool free) const
{
    // The song's own bar length: a one-bar clip in 3/4 must stay resizable with "BAR".
    if (free)
        return 1;
    return std::max<std::int64_t>(1, sequencer::songTimelineGridTicks(songTimelineGrid(), songTicksPerBar()));
}

std::optional<Range> TimelineTrackArea::audioClipSourceTimelineRange(const sequencer::AudioClip& clip) const
{
    if (auditionEngine == nullptr || clip.timelineLengthTicks <= 0 || clip.sourceLengthSamples <= 0)
        return std::nullopt;
    sequencer::AudioAssetMetadata metadata;
    if (!auditionEngine->getSequencerArrangement().getAudioAssetMetadata(clip.audioAssetId, metadata))
        return std::nullopt;
    const auto fileLength = metadata.sourceLengthSamples;
    if (fileLength <= 0 || clip.sourceStartSample < 0 || clip.sourceStartSample + clip.sourceLengthSamples > fileLength)
        return std::nullopt;
    const double whole = static_cast<double>(clip.timelineLengthTicks) * static_cast<double>(fileLength)
                         / static_cast<double>(clip.sourceLengthSamples);
    if (!std::isfinite(whole) || whole <= 0.0 || whole > static_cast<double>(std::numeric_limits<std::int64_t>::max() / 2))
        return std::nullopt;
    const auto wholeTicks = std::max<std::int64_t>(1, std::llround(whole));
    const auto lead = static_cast<std::int64_t>(std::llround(static_cast<double>(clip.sourceStartSample)
                                                             * static_cast<double>(wholeTicks)
                                                             / static_cast<double>(fileLength)));
    return Range { clip.timelineStartTick - lead, clip.timelineStartTick - lead + wholeTicks };
}

std::optional<Range> TimelineTrackArea::selectedItemSourceRange(const SelectedTimelineItem& item) const
{
    if (auditionEngine == nullptr)
        return std::nullopt;
    const auto& arrangement = auditionEngine->getSequencerArrangement();
    const auto spanOfClips = [&](const std::vector<std::uint64_t>& ids) -> std::optional<Range> {
        std::optional<Range> span;
        for (const auto id : ids)
        {
            const auto* clip = arrangement.findPadClip(id);
            if (clip == nullptr)
                continue;
            const auto length = arrangement.padClipSourceLength(*clip);
            if (length <= 0)
                continue;
            const auto origin = padClipSourceOrigin(*clip);
            span = span ? Range { std::min(span->first, origin), std::max(span->second, origin + length) }
                        : Range { origin, origin + length };
        }
        if (span && span->first >= span->second)
            return std::nullopt;
        return span;
    };
    switch (item.kind)
    {
        case 1:
        {
            const auto* block = arrangement.findSequenceBlock(item.sequenceBlockId);
            if (block == nullptr)
                return std::nullopt;
            const Range own { block->timelineStartTick, block->timelineStartTick + block->timelineLengthTicks };
            const auto& ids = block->padClipIds;
            if (ids.empty())
                return own;
            return spanOfClips(ids).value_or(own);
        }
        case 2: return spanOfClips(clipIdsForPatternInstance(item));
        case 3:
        {
            const auto* clip = arrangement.findPadClip(item.padClipId);
            if (clip == nullptr)
                return std::nullopt;
            const auto length = arrangement.padClipSourceLength(*clip);
            if (length <= 0)
                return std::nullopt;
            return Range { padClipSourceOrigin(*clip), padClipSourceOrigin(*clip) + length };
        }
        case 4:
            if (const auto* clip = arrangement.findAudioClip(item.audioClipId))
                return audioClipSourceTimelineRange(*clip);
            return std::nullopt;
        case 5:
        {
            const auto* clip = arrangement.findMidiClip(item.midiClipId);
            if (clip == nullptr || clip->sourceLengthTicks <= 0 || clip->sourceStartTick < 0)
                return std::nullopt;
            const auto origin = clip->timelineStartTick - clip->sourceStartTick;
            return Range { origin, origin + clip->sourceLengthTicks };
        }
        default: return std::nullopt;
    }
}

std::vector<TimelineTrackArea::ResizeClipTarget>
TimelineTrackArea::resizeClipTargetsForItem(const SelectedTimelineItem& item) const
{
    std::vector<ResizeClipTarget> targets;
    if (auditionEngine == nullptr)
        return targets;
    std::vector<std::uint64_t> ids;
    if (item.kind == 2)
        ids = clipIdsForPatternInstance(item);
    else if (item.kind == 3)
        ids.push_back(item.padClipId);
    const auto& arrangement = auditionEngine->getSequencerArrangement();
    for (const auto id : ids)
        if (const auto* clip = arrangement.findPadClip(id))
            if (const auto length = arrangement.padClipSourceLength(*clip); length > 0)
                targets.push_back({ id, padClipSourceOrigin(*clip), padClipSourceOrigin(*clip) + length });
    return targets;
}

void TimelineTrackArea::beginResizeDrag(ResizeEdge edge, juce::ModifierKeys modifiers)
{
    resizeDrag = {};
    const auto item = selectedTimelineItem;
    if (edge == ResizeEdge::none || auditionEngine == nullptr)
        return;
    if (item.kind == 4 && audioStretchPreviews.count(item.audioClipId) != 0)
        return;
    const auto range = selectedItemRange(item);
    const auto source = selectedItemSourceRange(item);
    if (!range || !source)
        return;
    const auto minimum = minimumResizeLengthTicks(modifiers.isCommandDown());
    if (item.kind != 5 && minimum >= source->second - source->first)
        return;

    ResizeDragState state;
    state.edge = edge;
    state.item = item;
    state.initialStartTick = state.previewStartTick = range->first;
    state.initialEndTick = state.previewEndTick = range->second;
    state.minTick = source->first;
    state.maxTick = source->second;
    if (item.kind == 5)
    {
        // A MIDI clip's source grows with its edges.
        state.minTick = 0;
        state.maxTick = totalSongTicks();
    }
    state.stretch = modifiers.isShiftDown() && item.kind == 4;
    state.clipTargets = resizeClipTargetsForItem(item);
    if ((item.kind == 2 || item.kind == 3) && state.clipTargets.empty())
        return;
    if (item.kind == 4)
    {
        const auto& arrangement = auditionEngine->getSequencerArrangement();
        const auto* clip = arrangement.findAudioClip(item.audioClipId);
        sequencer::AudioAssetMetadata metadata;
        if (clip == nullptr || !arrangement.getAudioAssetMetadata(clip->audioAssetId, metadata)
            || metadata.sourceLengthSamples <= 0)
            return;
        state.firstSourceSample = 0;
        state.lastSourceSample = metadata.sourceLengthSamples;
        if (state.stretch)
        {
            state.minTick = 0;
            state.maxTick = totalSongTicks();
            state.firstSourceSample = clip->sourceStartSample;
            state.lastSourceSample = clip->sourceStartSample + clip->sourceLengthSamples;
        }
        if (const auto key = waveformKeyForAudioClipId(item.audioClipId); !key.empty())
            cancelPendingTilesForAsset(key);
    }
    state.active = true;
    resizeDrag = std::move(state);
    beginSequencerUndoGesture(resizeDrag.stretch ? "Stretch timeline audio clip" : "Resize timeline clip");
    recordInteraction();
}

void TimelineTrackArea::updateResizeDrag(juce::Point<int> position, juce::ModifierKeys modifiers)
{
    if (resizeDrag.edge == ResizeEdge::none)
        return;
    const auto before = selectedItemBounds(resizeDrag.item);
    const bool free = modifiers.isCommandDown();
    const auto tick = tickForTimelineItemPosition(static_cast<float>(position.x), resizeDrag.item, free);
    const auto minimum = minimumResizeLengthTicks(free);
    auto start = resizeDrag.initialStartTick;
    auto end = resizeDrag.initialEndTick;
    if (resizeDrag.edge == ResizeEdge::start)
    {
        const auto limit = end - minimum;
        start = std::clamp(tick, std::min(limit, resizeDrag.minTick), std::max(limit, resizeDrag.minTick));
    }
    else
    {
        const auto limit = start + minimum;
        end = std::clamp(tick, std::min(limit, resizeDrag.maxTick), std::max(limit, resizeDrag.maxTick));
    }
    if (start == resizeDrag.previewStartTick && end == resizeDrag.previewEndTick)
        return;
    resizeDrag.previewStartTick = start;
    resizeDrag.previewEndTick = end;
    const auto after = selectedItemBounds(resizeDrag.item);
    recordInteraction();
    repaintResizePreviewBounds(before, after);
}

void TimelineTrackArea::repaintResizePreviewBounds(std::optional<juce::Rectangle<int>> before,
                                                   std::optional<juce::Rectangle<int>> after)
{
    std::optional<juce::Rectangle<int>> area;
    for (const auto& rect : { before, after })
        if (rect && rect->getWidth() > 0 && rect->getHeight() > 0)
            area = area ? area->getUnion(*rect) : *rect;
    if (!area)
    {
        requestFullRepaint();
        return;
    }
    const auto dirty = area->expanded(18, 12).getIntersection(getLocalBounds());
    if (!dirty.isEmpty())
        requestRepaint(*this, dirty);
}

bool TimelineTrackArea::applyResizeDrag()
{
    if (auditionEngine == nullptr || resizeDrag.edge == ResizeEdge::none)
        return false;
    auto& arrangement = auditionEngine->getSequencerArrangement();
    const auto s = resizeDrag.previewStartTick;
    const auto e = resizeDrag.previewEndTick;
    const auto& item = resizeDrag.item;
    bool changed = false;
    bool reselect = false;
    switch (item.kind)
    {
        case 1: changed = arrangement.setSequenceBlockTimelineRange(item.sequenceBlockId, s, e); break;
        case 2:
        case 3:
            for (const auto& target : resizeDrag.clipTargets)
                changed = arrangement.setPadClipTimelineRangeWithinSource(target.padClipId, s, e,
                                                                          target.sourceStartTick, target.sourceEndTick)
                          || changed;
            reselect = true;
            break;
        case 4:
            changed = arrangement.setAudioClipTimelineRangeWithinSource(item.audioClipId, s, e, resizeDrag.minTick,
                                                                        resizeDrag.maxTick, resizeDrag.firstSourceSample,
                                                                        resizeDrag.lastSourceSample);
            break;
        case 5:
            if (const auto* clip = arrangement.findMidiClip(item.midiClipId))
            {
                const auto origin = clip->timelineStartTick - clip->sourceStartTick;
                changed = arrangement.setMidiClipTimelineRangeWithinSource(item.midiClipId, s, e, origin,
                                                                           origin + clip->sourceLengthTicks);
                reselect = true;
            }
            break;
        default: break;
    }
    if (changed && reselect)
    {
        auto primary = selectedTimelineItem;
        primary.startTick = s;
        resizeDrag.item.startTick = s;
        setTimelineSelection({ primary }, primary);
    }
    if (!changed)
        return false;
    publishTimelineEdit(false);
    return true;
}

void TimelineTrackArea::finishResizeDrag(juce::Point<int> position, juce::ModifierKeys modifiers)
{
    if (resizeDrag.edge == ResizeEdge::none)
        return;
    updateResizeDrag(position, modifiers);
    if (resizeDrag.stretch)
        commitTimelineAudioStretchResize();
    else
        applyResizeDrag();
    resizeDrag = {};
    updateTimelineMouseCursor(position);
    // A started stretch applies later as its own undo step; this gesture ends here either way.
    finishSequencerUndoGesture();
    requestFullRepaint();
}

} // namespace nolk::desktop
