/*
 * Works out the box of each take under recording from the samples captured so far, and repaints
 * only what changed. liveRecordingExtent gives the start and length shared by all takes,
 * liveRecordingTakeFor matches a take to a track row, and liveRecordingBounds turns both into
 * pixels. repaintLiveRecordingTakes combines them and remembers the last covered area.
 */
#include "desktop/timeline/TimelineTrackArea.h"
#include "desktop/timeline/TimelineCanvasRows.h"

#include "audio/engine/PadAuditionEngine.h"

#include <cmath>

// The takes being recorded: where they lie on the song while they grow, and the repaints that
// follow them. Their drawing is with the other clips (TimelineTrackAreaClipPainting.cpp).
namespace nolk::desktop
{

std::optional<TimelineTrackArea::LiveRecordingExtent> TimelineTrackArea::liveRecordingExtent() const
{
    if (auditionEngine == nullptr || !liveRecordingProvider || !auditionEngine->isTimelineInputCaptureActive())
        return std::nullopt;
    const auto* view = liveRecordingProvider();
    const double tempo = auditionEngine->getSequencerTempoBpm();
    // Written as "not greater than zero" so that NaN is refused as well as zero and negative
    // values.
    if (view == nullptr || !(view->sampleRate > 0.0) || !(tempo > 0.0))
        return std::nullopt;
    // Samples become minutes, then beats, then ticks at 96 to the beat. At 120 BPM and 48000 Hz,
    // 48000 samples are 2 beats, or 192 ticks.
    const auto length = static_cast<std::int64_t>(
        std::llround(static_cast<double>(view->totalSamples) * tempo * 96.0 / (view->sampleRate * 60.0)));
    if (length < 1)
        return std::nullopt;
    return LiveRecordingExtent { view, auditionEngine->getTimelineInputCaptureStartTick(), length };
}

// A track id of 0 matches no take. The pointer returned leads into the view's own list, so it is
// valid only as long as that list is unchanged.
const LiveTakeView::Take* TimelineTrackArea::liveRecordingTakeFor(const LiveRecordingExtent& extent,
                                                                 std::uint64_t audioTrackId) const
{
    for (const auto& take : extent.view->takes)
        if (audioTrackId != 0 && take.audioTrackId == audioTrackId)
            return &take;
    return nullptr;
}

juce::Rectangle<int> TimelineTrackArea::liveRecordingBounds(juce::Rectangle<int> canvas, juce::Rectangle<int> rowRect,
                                                            const LiveRecordingExtent& extent) const
{
    const int x1 = tickX(canvas, static_cast<double>(extent.startTick));
    // At least 2 pixels wide, so a take that has just begun is visible even when zoomed far out.
    const int x2 = std::max(tickX(canvas, static_cast<double>(extent.startTick + extent.lengthTicks)), x1 + 2);
    const int height = rowRect.getHeight() < 10 ? 4 : rowRect.getHeight() - 5;
    return { x1, rowRect.getY() + 2, x2 - x1, height };
}

void TimelineTrackArea::repaintLiveRecordingTakes()
{
    // Stays empty when nothing is being recorded, so the first call after a recording ends differs
    // from the stored area and clears the last boxes.
    juce::Rectangle<int> area;
    if (const auto extent = liveRecordingExtent())
    {
        const auto canvas = areaRects().canvas;
        forEachRowOnCanvas(rows, viewState.scrollY, canvas, [&](const TimelineRow& row, juce::Rectangle<int> rowRect) {
            if (row.type == TimelineRowType::audioTrack && liveRecordingTakeFor(*extent, row.audioTrackId) != nullptr)
                area = area.getUnion(liveRecordingBounds(canvas, rowRect, *extent).getIntersection(canvas));
        });
    }
    if (area == liveRecordingDrawnArea)
        return;
    // The old boxes too: a take that ended or moved off its rows leaves what it covered.
    requestRepaint(*this, area.getUnion(liveRecordingDrawnArea).expanded(1));
    liveRecordingDrawnArea = area;
}

} // namespace nolk::desktop
