/*
 * Draws the song playhead on an overlay component of its own and moves it by repainting narrow
 * strips instead of the whole area. While the area is showing and has an engine, a frame callback
 * runs syncPlayheadOverlayBounds, which gets the position from currentPlayheadX, stores it in the
 * overlay and marks the old and new strips dirty. The overlay's lineX and lineShown record what
 * was last drawn, so they must change together with a repaint. The file also paints the drop, cut,
 * bend and selection previews over the canvas.
 */
#include "desktop/timeline/TimelineTrackArea.h"

#include "desktop/patterns/ViewPlayheads.h"
#include "ui/drawing/PlayheadDirtyRegions.h"
#include "ui/theme/ThemeSettings.h"

#include <cmath>

namespace nolk::desktop
{
namespace
{
// Matches the wider of the two strokes in the overlay's paint. The dirty strips are sized from it,
// so the two values must change together.
constexpr int playheadLineWidth = 4;
constexpr int playheadPadding = 5;
} // namespace

TimelineTrackArea::TimelineSongPlayheadOverlay::TimelineSongPlayheadOverlay(ui::ThemeSettings& themeToUse)
    : theme(themeToUse)
{
    // The rows below must show through, and paint covers only the line; an opaque JUCE component
    // has to fill its whole area.
    setOpaque(false);
}

void TimelineTrackArea::TimelineSongPlayheadOverlay::paint(juce::Graphics& g)
{
    if (!lineShown || lineX < 0.0 || lineX > getWidth())
        return;
    const auto colour = theme.colour(ui::ThemeColourRole::primaryText);
    const auto x = static_cast<float>(lineX);
    const auto height = static_cast<float>(getHeight());
    // The wide contrasting stroke goes first and the narrow one on top, which leaves a one pixel
    // border on each side that sets the line off from clips of a similar colour.
    g.setColour(colour.contrasting(0.92f).withAlpha(0.72f));
    g.drawLine(x, 0.0f, x, height, 4.0f);
    g.setColour(colour.withAlpha(0.98f));
    g.drawLine(x, 0.0f, x, height, 2.0f);
}

// May be called repeatedly: an existing frame callback is kept, not replaced. If timing.frames is
// empty there is no callback, and the line moves only when something else calls the sync.
void TimelineTrackArea::updatePlayheadAnimationState()
{
    if (auditionEngine != nullptr && isShowing())
    {
        if (playheadVBlank == nullptr && timing.frames)
            playheadVBlank = timing.frames(*this, [this] { syncPlayheadOverlayBounds(nowSeconds()); });
        return;
    }
    playheadVBlank.reset();
    clearPlayheadLine();
}

void TimelineTrackArea::visibilityChanged()
{
    updatePlayheadAnimationState();
    // Places the line at once instead of waiting for the next frame.
    syncPlayheadOverlayBounds(nowSeconds());
}

void TimelineTrackArea::parentHierarchyChanged()
{
    updatePlayheadAnimationState();
    syncPlayheadOverlayBounds(nowSeconds());
}

void TimelineTrackArea::clearPlayheadLine()
{
    if (!songPlayheadOverlay.lineShown)
        return;
    const auto oldX = songPlayheadOverlay.lineX;
    songPlayheadOverlay.lineShown = false;
    repaintPlayheadStrips(oldX, std::nullopt);
}

// An empty oldX or newX stands for no line before or after the change. Equal strips are requested
// once.
void TimelineTrackArea::repaintPlayheadStrips(std::optional<double> oldX, std::optional<double> newX)
{
    const auto strips = ui::playheadDirtyRegions(oldX, newX, songPlayheadOverlay.getLocalBounds(), playheadLineWidth,
                                                 playheadPadding);
    if (strips.oldStrip == strips.newStrip)
    {
        requestRepaint(songPlayheadOverlay, strips.oldStrip);
        return;
    }
    requestRepaint(songPlayheadOverlay, strips.oldStrip);
    requestRepaint(songPlayheadOverlay, strips.newStrip);
}

// Works in the area's coordinates up to currentPlayheadX, then stores lineX relative to the
// overlay: x 350 with the column starting at 200 becomes 150.
void TimelineTrackArea::syncPlayheadOverlayBounds(double now)
{
    const auto rects = areaRects();
    const auto column = juce::Rectangle<int>(rects.sidebarWidth, 0, rects.innerWidth - rects.sidebarWidth,
                                             rects.innerHeight)
                            .getIntersection(getLocalBounds());
    std::optional<double> x;
    if (!column.isEmpty())
    {
        if (songPlayheadOverlay.getBounds() != column)
            songPlayheadOverlay.setBounds(column);
        x = currentPlayheadX(column, now);
    }
    if (!x)
    {
        // Clearing also resets lineShown, so when the line returns it is treated as new and has no
        // old strip.
        clearPlayheadLine();
        songPlayheadOverlay.setVisible(false);
        return;
    }
    const double lineX = *x - column.getX();
    // An unchanged position requests no repaint, so a resting playhead costs little per frame.
    if (!(songPlayheadOverlay.lineShown && songPlayheadOverlay.lineX == lineX))
    {
        const auto oldX = songPlayheadOverlay.lineShown ? std::optional<double>(songPlayheadOverlay.lineX)
                                                        : std::nullopt;
        songPlayheadOverlay.lineX = lineX;
        songPlayheadOverlay.lineShown = true;
        repaintPlayheadStrips(oldX, lineX);
    }
    songPlayheadOverlay.setVisible(true);
    songPlayheadOverlay.toFront(false);
}

// With the column at 200, 100 pixels per bar and scrollX 80, a tick two and a half bars in gives
// 200 + 250 - 80 = 370. Without an engine, or while playheadVisualReset is set, the tick stays 0.
// Positions scrolled out of the column give no result; both of its edges still count as inside.
std::optional<double> TimelineTrackArea::currentPlayheadX(juce::Rectangle<int> column, double now) const
{
    double tick = 0.0;
    if (auditionEngine != nullptr && !playheadVisualReset)
    {
        const auto exact = songTimelinePlayheadTickExactForView(session, *auditionEngine, now);
        if (!exact)
            return std::nullopt;
        tick = *exact;
    }
    const double x = column.getX()
                     + static_cast<double>(viewState.pixelsPerBar) * tick / static_cast<double>(songTicksPerBar())
                     - viewState.scrollX;
    if (!std::isfinite(x) || x < column.getX() || x > column.getRight())
        return std::nullopt;
    return x;
}

void TimelineTrackArea::paintTimelineOverlays(juce::Graphics& g, juce::Rectangle<int>)
{
    const auto rects = areaRects();
    const auto canvas = rects.canvas;
    if (canvas.isEmpty())
        return;
    // Later calls paint over earlier ones, so the selection box ends up on top.
    drawNativeAudioDropPreview(g, canvas);
    drawCutPreview(g, canvas);
    drawAudioBendPreview(g, canvas);
    drawSelectBox(g, canvas);
}

void TimelineTrackArea::drawNativeAudioDropPreview(juce::Graphics& g, juce::Rectangle<int> canvas)
{
    if (!nativeAudioDropPreview || nativeAudioDropPreview->targets.empty())
        return;
    // Restores the clip region on return, so the previews drawn after this one are not limited by
    // it.
    juce::Graphics::ScopedSaveState state(g);
    g.reduceClipRegion(canvas);
    const int dropX = timelineXForTick(canvas.getX(), viewState, songTicksPerBar(),
                                       static_cast<double>(nativeAudioDropPreview->dropTick));
    const auto accent = theme.colour(ui::ThemeColourRole::accent);
    for (const auto& target : nativeAudioDropPreview->targets)
    {
        const auto area = target.getIntersection(canvas);
        if (area.isEmpty())
            continue;
        g.setColour(accent.withAlpha(nativeAudioDropPreview->emphasis ? 0.12f : 0.08f));
        g.fillRect(area);
        g.setColour(accent.withAlpha(0.86f));
        g.drawRect(area, 1);
        // The insertion line appears only in targets that contain the drop tick, and reuses the
        // outline's colour set above.
        if (dropX >= area.getX() && dropX < area.getRight())
            g.fillRect(dropX, area.getY(), 2, area.getHeight());
    }
}

} // namespace nolk::desktop
