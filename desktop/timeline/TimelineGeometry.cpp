/*
 * Maps between song ticks, rows and pixels for the track area. The scroll bars are taken off the
 * right and bottom edges first, then the sidebar and the header band, and the canvas is what
 * remains. Clips and sequence blocks get their x and width from the same two tick conversions, and
 * hit testing goes the other way with integer division. `clampTimelineScrollOffsets` is the one
 * function that writes to the view state; the scroll bar layout takes the offsets as they are, so
 * clamp them first to keep the thumbs on their tracks.
 */
#include "desktop/timeline/TimelineGeometry.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{
namespace
{
// x and width are rounded separately, so the right edge can be a pixel off the x of the end tick.
// A short clip reaches past its end: at 96 pixels per bar of 384 ticks, 12 ticks are 3 pixels
// wide, which a minimum of 8 widens to 8.
juce::Rectangle<int> clipRect(juce::Rectangle<int> canvas, const TimelineViewState& view, std::int64_t ticksPerBar,
                              std::int64_t startTick, std::int64_t lengthTicks, int minimumWidth, int top,
                              int height)
{
    const int x = timelineXForTick(canvas.getX(), view, ticksPerBar, static_cast<double>(startTick));
    const int width = std::max(minimumWidth, timelineWidthForTicks(view, ticksPerBar, lengthTicks));
    return { x, top, width, std::max(0, height) };
}

int roundedInt(double value)
{
    return static_cast<int>(std::lround(value));
}
} // namespace

TimelineAreaRects timelineAreaRects(juce::Rectangle<int> bounds, int trackListWidth) noexcept
{
    TimelineAreaRects r;
    const int x = bounds.getX();
    const int y = bounds.getY();
    // Subtracting at most the width itself keeps the result from going negative: 10 pixels leave
    // 0, not -4.
    r.innerWidth = bounds.getWidth() - std::min(bounds.getWidth(), timelineScrollBarThickness);
    r.innerHeight = bounds.getHeight() - std::min(bounds.getHeight(), timelineScrollBarThickness);
    // The sidebar gives way in a narrow window: with 186 inner pixels and a list width of 220 it
    // gets 186 and the canvas has no width.
    r.sidebarWidth = std::max(0, std::min(r.innerWidth, trackListWidth));
    r.headerHeight = std::min(r.innerHeight, timelineHeaderBandHeight);
    const int clipWidth = r.innerWidth - r.sidebarWidth;
    r.canvas = { x + r.sidebarWidth, y + r.headerHeight, clipWidth, r.innerHeight - r.headerHeight };
    r.headerBand = { x + r.sidebarWidth, y, clipWidth, r.headerHeight };
    // With an inner height of 42 or less the header band uses all of it, and the content is then
    // the band alone.
    if (r.canvas.isEmpty())
        r.content = r.headerBand;
    else if (r.headerBand.isEmpty())
        r.content = r.canvas;
    else
        r.content = { x + r.sidebarWidth, y, clipWidth, r.innerHeight };
    return r;
}

int timelineXForTick(int canvasLeft, const TimelineViewState& view, std::int64_t ticksPerBar, double tick) noexcept
{
    const double perBar = static_cast<double>(std::max<std::int64_t>(1, ticksPerBar));
    // Rounded once, over the whole sum, so that errors do not add up. With canvas left 220, 96
    // pixels per bar of 384 ticks and scrollX 10, tick 192 lands on 220 + 48 - 10 = 258.
    return roundedInt(canvasLeft + view.pixelsPerBar * tick / perBar - view.scrollX);
}

int timelineWidthForTicks(const TimelineViewState& view, std::int64_t ticksPerBar, std::int64_t ticks) noexcept
{
    const double perBar = static_cast<double>(std::max<std::int64_t>(1, ticksPerBar));
    return roundedInt(view.pixelsPerBar * static_cast<double>(ticks) / perBar);
}

std::int64_t timelineRawTickForX(int x, int canvasLeft, const TimelineViewState& view,
                                 std::int64_t ticksPerBar) noexcept
{
    // Positions left of the song's start count as tick 0. The sum is widened to 64 bits before
    // scrollX is added.
    const std::int64_t offset = std::max<std::int64_t>(0, static_cast<std::int64_t>(x) + view.scrollX - canvasLeft);
    // The reverse of the example above: x 258 gives offset 48 and 48 * 384 / 96 = 192. One pixel
    // covers 4 ticks there, so tick 193 also comes back as 192.
    const std::int64_t tick = offset * ticksPerBar / std::max(1, view.pixelsPerBar);
    return std::clamp<std::int64_t>(tick, 0, ticksPerBar * std::max(0, view.barCount));
}

juce::Rectangle<int> timelineRowBounds(juce::Rectangle<int> canvas, const std::vector<TimelineRow>& rows,
                                       int scrollY, std::size_t index) noexcept
{
    // An index past the last row gives an empty band just below the rows.
    int top = canvas.getY() - scrollY;
    for (std::size_t i = 0; i < index && i < rows.size(); ++i)
        top += rows[i].height;
    const int height = index < rows.size() ? rows[index].height : 0;
    return { canvas.getX(), top, canvas.getWidth(), height };
}

int timelineRowIndexAtY(juce::Rectangle<int> canvas, const std::vector<TimelineRow>& rows, int scrollY,
                        int y) noexcept
{
    int top = canvas.getY() - scrollY;
    for (std::size_t i = 0; i < rows.size(); ++i)
    {
        // The lower edge is excluded, so a y on the border of two rows belongs to the lower one,
        // and a row of height 0 is never hit. The canvas edges are not tested: with canvas top 42
        // and scrollY 50, row 0 starts at -8 and y 10 in the header band can still match it.
        if (y >= top && y < top + rows[i].height)
            return static_cast<int>(i);
        top += rows[i].height;
    }
    return -1;
}

juce::Rectangle<int> timelineAudioClipRect(juce::Rectangle<int> canvas, juce::Rectangle<int> row,
                                           const TimelineViewState& view, std::int64_t ticksPerBar,
                                           std::int64_t startTick, std::int64_t lengthTicks) noexcept
{
    return clipRect(canvas, view, ticksPerBar, startTick, lengthTicks, 10, row.getY() + 4, row.getHeight() - 8);
}

juce::Rectangle<int> timelineMidiClipRect(juce::Rectangle<int> canvas, juce::Rectangle<int> row,
                                          const TimelineViewState& view, std::int64_t ticksPerBar,
                                          std::int64_t startTick, std::int64_t lengthTicks) noexcept
{
    return clipRect(canvas, view, ticksPerBar, startTick, lengthTicks, 8, row.getY() + 3, row.getHeight() - 6);
}

juce::Rectangle<int> timelinePadClipRect(juce::Rectangle<int> canvas, juce::Rectangle<int> row,
                                         const TimelineViewState& view, std::int64_t ticksPerBar,
                                         std::int64_t startTick, std::int64_t lengthTicks) noexcept
{
    return clipRect(canvas, view, ticksPerBar, startTick, lengthTicks, 8, row.getY() + 3, row.getHeight() - 6);
}

juce::Rectangle<int> timelineSequenceBlockRect(juce::Rectangle<int> headerBand, const TimelineViewState& view,
                                               std::int64_t ticksPerBar, std::int64_t startTick,
                                               std::int64_t lengthTicks) noexcept
{
    // The header band shares its left edge with the canvas in `timelineAreaRects`, so blocks line
    // up with the clips below them.
    return clipRect(headerBand, view, ticksPerBar, startTick, lengthTicks, 28, headerBand.getY() + 6,
                    headerBand.getHeight() - 12);
}

int timelineContentHeight(const std::vector<TimelineRow>& rows, float rowHeightScale) noexcept
{
    int height = 0;
    for (const auto& row : rows)
        height += row.height;
    return height + 2 * timelineBottomMarginRowHeight(rowHeightScale);
}

void clampTimelineScrollOffsets(TimelineViewState& view, juce::Rectangle<int> bounds, int trackListWidth,
                                int contentHeight) noexcept
{
    const auto rects = timelineAreaRects(bounds, trackListWidth);
    const int canvasWidth = rects.innerWidth - std::min(rects.innerWidth, std::max(0, trackListWidth));
    const int canvasHeight = rects.innerHeight - rects.headerHeight;
    const int perBar = view.pixelsPerBar;
    if (canvasWidth > 0 && canvasHeight > 0 && perBar > 0)
    {
        const std::int64_t rightBar = (static_cast<std::int64_t>(view.scrollX) + canvasWidth) / perBar;
        const std::int64_t bars = view.barCount;
        // Growth starts once the bar at the right edge is within six bars of the end.
        if (rightBar >= bars - 6)
        {
            // Adds 50 bars, plus further blocks of 50 if the view is far beyond the end. With 100
            // bars and rightBar 94 the excess is 0 and the count becomes 150; with rightBar 200
            // the excess is 57, two more blocks, so 250. The 43 leaves the new end at least 7 bars
            // past rightBar, so below the cap one call is enough.
            const std::int64_t excess = std::max<std::int64_t>(0, rightBar - 43 - bars);
            const std::int64_t grown = bars + 50 + 50 * ((excess + 49) / 50);
            view.barCount = static_cast<std::int32_t>(std::min<std::int64_t>(grown, 1 << 30));
        }
    }
    // Computed after the growth, since the limit depends on the new bar count: 250 bars of 96
    // pixels on an 800 pixel canvas allow scrollX up to 23200.
    const std::int64_t maxX = std::max<std::int64_t>(
        0, static_cast<std::int64_t>(std::max(0, perBar)) * view.barCount - canvasWidth);
    view.scrollX = static_cast<std::int32_t>(std::clamp<std::int64_t>(view.scrollX, 0, maxX));
    view.scrollY = std::clamp(view.scrollY, 0, std::max(0, contentHeight - canvasHeight));
}

TimelineScrollbarLayout timelineScrollbarLayout(juce::Rectangle<int> bounds, int trackListWidth,
                                                const TimelineViewState& view, int contentHeight) noexcept
{
    TimelineScrollbarLayout layout;
    const int x = bounds.getX();
    const int y = bounds.getY();
    const int w = bounds.getWidth();
    const int h = bounds.getHeight();
    const int W = w - std::min(w, timelineScrollBarThickness);
    const int H = h - std::min(h, timelineScrollBarThickness);
    const int S = trackListWidth;
    const double span = static_cast<double>(view.pixelsPerBar) * view.barCount;

    // 42 is the header band and 14 the scroll bar thickness. Tracks are inset by 8 pixels at each
    // end and 4 at each side, hence 30 = 14 + 16 in the horizontal length.
    layout.viewport = { x + S, y + 42, std::max(0, w - S - std::min(w, 14)), std::max(0, H - 42) };
    layout.horizontalTrack = { x + S + 8, y + H + 4, std::max(0, w - S - 30), std::max(0, std::min(h, 14) - 8) };
    layout.verticalTrack = { x + W + 4, y + 50, std::max(0, std::min(w, 14) - 8), std::max(0, H - 42 - 16) };

    const int viewportWidth = layout.viewport.getWidth();
    // The thumb stays an empty rectangle when everything fits or the track has no length. The
    // second test also keeps the divisor span - viewportWidth above zero.
    if (w - S > 30 && viewportWidth < span)
    {
        const auto& track = layout.horizontalTrack;
        const int trackLength = track.getWidth();
        // A viewport of 800 pixels over a span of 24000 on a 784 pixel track gives 26, raised to
        // 28; a track shorter than 28 is filled completely.
        const int length = std::clamp(roundedInt(trackLength * viewportWidth / span), std::min(trackLength, 28),
                                      trackLength);
        // The thumb travels over what the track has left, here 784 - 28 = 756 pixels, and reaches
        // its end exactly at the largest scrollX, 23200.
        const int thumbX = track.getX() + roundedInt((trackLength - length) * view.scrollX / (span - viewportWidth));
        layout.horizontalThumb = { thumbX, track.getY(), length, track.getHeight() };
    }
    const int viewportHeight = layout.viewport.getHeight();
    if (viewportHeight < contentHeight && H - 42 > 16)
    {
        const auto& track = layout.verticalTrack;
        const int trackLength = track.getHeight();
        const int length = std::clamp(roundedInt(static_cast<double>(trackLength) * viewportHeight / contentHeight),
                                      std::min(trackLength, 28), trackLength);
        // Same rule as the horizontal thumb; the cast is needed because all the operands are
        // integers here, whereas span is a double.
        const int thumbY = y + 50
                           + roundedInt(static_cast<double>(trackLength - length) * view.scrollY
                                        / (contentHeight - viewportHeight));
        layout.verticalThumb = { track.getX(), thumbY, track.getWidth(), length };
    }
    return layout;
}

} // namespace nolk::desktop
