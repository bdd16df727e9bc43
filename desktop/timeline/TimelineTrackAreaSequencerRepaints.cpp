/*
 * Limits repainting after a sequencer change to the parts of the timeline that look different.
 * Each call records the frame and the drawn arrangement, compares them with the previous call's
 * record and turns differing tick ranges into strips over the content height. The first call and a
 * changed frame repaint everything, because old and new positions cannot then be compared.
 */
#include "desktop/timeline/TimelineTrackArea.h"

#include "audio/engine/PadAuditionEngine.h"

#include <algorithm>

namespace nolk::desktop
{
namespace
{
// Outlines, selection rings and the narrowest clip drawn reach this far past a clip's ticks.
constexpr int strokeMargin = 4;
constexpr int narrowestDrawnItem = 48;
} // namespace

TimelineTrackArea::DrawnFrame TimelineTrackArea::drawnFrame() const
{
    return { rows, viewState, songTicksPerBar(), songTimelineGrid() };
}

void TimelineTrackArea::repaintSequencerChanges()
{
    auto drawnNow = DrawnAfterSequencerChange { drawnFrame(), {} };
    if (auditionEngine != nullptr)
        drawnNow.arrangement = TimelineDrawnArrangement::of(arrangementViewModel(),
                                                            auditionEngine->getSequencerArrangement(),
                                                            auditionEngine->sequencerPatternEngine());
    // The new record is stored before the early return, so the next call compares against this
    // state.
    const auto earlier = std::exchange(drawnAfterSequencerChange, std::move(drawnNow));
    if (! earlier || ! (earlier->frame == drawnAfterSequencerChange->frame))
    {
        requestFullRepaint();
        return;
    }

    const auto rects = areaRects();
    const auto content = rects.content;
    for (const auto& range : drawnAfterSequencerChange->arrangement.rangesDrawnDifferentlyFrom(earlier->arrangement))
    {
        const int left = tickX(rects.canvas, static_cast<double>(range.start));
        // A range from pixel 100 to 110 is widened to 148, and the margins make the strip 96 to
        // 152.
        const int right = std::max(tickX(rects.canvas, static_cast<double>(range.end)), left + narrowestDrawnItem);
        const auto strip = juce::Rectangle<int>::leftTopRightBottom(left - strokeMargin, content.getY(),
                                                                   right + strokeMargin, content.getBottom())
                               .getIntersection(content);
        requestRepaint(*this, strip);
    }
}

} // namespace nolk::desktop
