/*
 * Supplies the measurements for resizing a clip by its edges. resizeEdgeAt tells which edge is
 * under the pointer, and selectedItemSourceRange gives the span of song ticks the item's source
 * would cover if it were played whole. resizeClipTargetsForItem gives the same span for each pad
 * clip separately. Spans are pairs of start and end ticks computed from the engine's arrangement,
 * so without an engine there are none.
 */
#include "desktop/timeline/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"
#include "sequencer/AudioAssetMetadata.h"
#include "sequencer/AudioClip.h"
#include "sequencer/MidiClip.h"
#include "sequencer/PadClip.h"
#include "sequencer/SequenceBlock.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <algorithm>
#include <cmath>
#include <limits>

// The left and right edges of the one selected clip: their zones, how far the source lets an
// edge go, the pad clips a resize changes, and the repaint of an edge's live preview. The drag
// itself is gestures/TimelineResizeGesture.
namespace nolk::desktop
{

namespace
{
using Range = std::pair<std::int64_t, std::int64_t>;

// Source origin of a pad clip: the song tick where its source's tick 0 would play.
std::int64_t padClipSourceOrigin(const sequencer::PadClip& clip)
{
    // A clip at tick 960 that begins 240 ticks into its source has its origin at 720. The origin
    // may be negative.
    return clip.timelineStartTick - clip.sourceStartTick;
}
} // namespace

// Needs exactly one selected item with visible bounds. An audio clip that has a stretch preview
// offers no edges.
TimelineTrackArea::ResizeEdge TimelineTrackArea::resizeEdgeAt(juce::Point<int> position) const
{
    if (selectedTimelineItems.size() != 1 || selectedTimelineItem.isNone())
        return ResizeEdge::none;
    const auto& item = selectedTimelineItem;
    if (item.isAudioClip() && audioStretchPreviews.count(item.audioClipId) != 0)
        return ResizeEdge::none;
    const auto bounds = selectedItemBounds(item);
    if (!bounds)
        return ResizeEdge::none;
    const int x = bounds->getX();
    const int w = bounds->getWidth();
    // Each zone is half the clip's width, held between 6 and 12 pixels and centred on the edge. A
    // clip 100 wide gets 12, and one 16 wide gets 8, which leaves 8 pixels in the middle for other
    // gestures.
    const int zone = std::min(12, std::max(6, w / 2));
    if (position.y < bounds->getY() || position.y >= bounds->getBottom())
        return ResizeEdge::none;
    const int startLeft = x - zone / 2;
    // On very narrow clips the zones overlap and the start wins because it is tested first. A clip
    // 4 wide at x 100 has its start zone at 97 to 102 and its end zone at 101 to 106.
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
    // The floor of 1 covers a grid that yields 0 ticks, so a resize cannot shrink a clip to
    // nothing.
    return std::max<std::int64_t>(1, sequencer::songTimelineGridTicks(songTimelineGrid(), songTicksPerBar()));
}

// Scales the clip's ticks per sample up to the whole file. A clip at tick 3000, 1000 ticks long,
// that plays 50000 of 200000 samples from sample 100000 gives 4000 ticks for the file and a lead
// of 2000, so the range is 1000 to 5000.
std::optional<Range> TimelineTrackArea::audioClipSourceTimelineRange(const sequencer::AudioClip& clip) const
{
    if (auditionEngine == nullptr || clip.timelineLengthTicks <= 0 || clip.sourceLengthSamples <= 0)
        return std::nullopt;
    sequencer::AudioAssetMetadata metadata;
    if (!auditionEngine->getSequencerArrangement().getAudioAssetMetadata(clip.audioAssetId, metadata))
        return std::nullopt;
    const auto fileLength = metadata.sourceLengthSamples;
    // A clip that reads outside its file has no meaningful limits, so it gets no range.
    if (fileLength <= 0 || clip.sourceStartSample < 0 || clip.sourceStartSample + clip.sourceLengthSamples > fileLength)
        return std::nullopt;
    const double whole = static_cast<double>(clip.timelineLengthTicks) * static_cast<double>(fileLength)
                         / static_cast<double>(clip.sourceLengthSamples);
    // Bounds the value before llround, whose result is unspecified when it does not fit. Half the
    // 64-bit maximum also leaves room for the additions below.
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
    // Joins the source spans of several pad clips into the smallest range that holds them all: 0
    // to 960 and 480 to 1920 become 0 to 1920. Clips that are missing or have no source length are
    // skipped, and if none remain the result is empty.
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
        case TimelineItemKind::sequenceBlock:
        {
            const auto* block = arrangement.findSequenceBlock(item.sequenceBlockId);
            if (block == nullptr)
                return std::nullopt;
            // A block without pad clips, or whose clips give no span, is limited to its own
            // extent. The other kinds have no such fallback and return no range.
            const Range own { block->timelineStartTick, block->timelineStartTick + block->timelineLengthTicks };
            const auto& ids = block->padClipIds;
            if (ids.empty())
                return own;
            return spanOfClips(ids).value_or(own);
        }
        case TimelineItemKind::patternInstance: return spanOfClips(clipIdsForPatternInstance(item));
        case TimelineItemKind::padClip:
        {
            const auto* clip = arrangement.findPadClip(item.padClipId);
            if (clip == nullptr)
                return std::nullopt;
            const auto length = arrangement.padClipSourceLength(*clip);
            if (length <= 0)
                return std::nullopt;
            return Range { padClipSourceOrigin(*clip), padClipSourceOrigin(*clip) + length };
        }
        case TimelineItemKind::audioClip:
            if (const auto* clip = arrangement.findAudioClip(item.audioClipId))
                return audioClipSourceTimelineRange(*clip);
            return std::nullopt;
        case TimelineItemKind::midiClip:
        {
            const auto* clip = arrangement.findMidiClip(item.midiClipId);
            if (clip == nullptr || clip->sourceLengthTicks <= 0 || clip->sourceStartTick < 0)
                return std::nullopt;
            // Source and timeline are both in ticks here, so no scaling is needed: a clip at 1920
            // starting 480 into a source of 3840 ticks gives 1440 to 5280.
            const auto origin = clip->timelineStartTick - clip->sourceStartTick;
            return Range { origin, origin + clip->sourceLengthTicks };
        }
        default: return std::nullopt;
    }
}

// Gives each pad clip its own source limits, where selectedItemSourceRange joins them into one.
// Items other than pattern instances and pad clips yield an empty list. Clips without a source
// length are left out, so match the results by id, not by position.
std::vector<TimelineTrackArea::ResizeClipTarget>
TimelineTrackArea::resizeClipTargetsForItem(const SelectedTimelineItem& item) const
{
    std::vector<ResizeClipTarget> targets;
    if (auditionEngine == nullptr)
        return targets;
    std::vector<std::uint64_t> ids;
    if (item.isPatternInstance())
        ids = clipIdsForPatternInstance(item);
    else if (item.isPadClip())
        ids.push_back(item.padClipId);
    const auto& arrangement = auditionEngine->getSequencerArrangement();
    for (const auto id : ids)
        if (const auto* clip = arrangement.findPadClip(id))
            if (const auto length = arrangement.padClipSourceLength(*clip); length > 0)
                targets.push_back({ id, padClipSourceOrigin(*clip), padClipSourceOrigin(*clip) + length });
    return targets;
}

// Repaints the union of the old and new preview, so that a shrinking clip also clears the part it
// leaves. Missing or empty rectangles are ignored.
void TimelineTrackArea::repaintResizePreviewBounds(std::optional<juce::Rectangle<int>> before,
                                                   std::optional<juce::Rectangle<int>> after)
{
    std::optional<juce::Rectangle<int>> area;
    for (const auto& rect : { before, after })
        if (rect && rect->getWidth() > 0 && rect->getHeight() > 0)
            area = area ? area->getUnion(*rect) : *rect;
    if (!area)
    {
        // With neither rectangle known there is no telling which part is stale, so everything is
        // repainted.
        requestFullRepaint();
        return;
    }
    // The margin is 18 pixels at the sides and 12 above and below. Previews from x 100 to 200 and
    // from 100 to 260 repaint 82 to 278, cut to the area's own bounds.
    const auto dirty = area->expanded(18, 12).getIntersection(getLocalBounds());
    if (!dirty.isEmpty())
        requestRepaint(*this, dirty);
}

} // namespace nolk::desktop
