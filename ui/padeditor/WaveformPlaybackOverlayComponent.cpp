/*
 * Maps a playback position within the visible range to a pixel column and draws a vertical line
 * there. setPlaybackState() stores the clamped values and invalidates the old and new places of
 * the line; paint() then recomputes the column from the same state.
 */
#include "ui/padeditor/WaveformPlaybackOverlayComponent.h"

#include "ui/drawing/PlayheadDirtyRegions.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::ui
{
namespace
{
std::optional<double> lineX(bool visible, double position, double start, double end, int width)
{
    // Written as a negated comparison so an empty range, which would divide by zero, and NaN
    // bounds are both refused.
    if (! visible || width <= 0 || ! (start < end) || position < start || position > end)
        return std::nullopt;
    // Position 0.5 in a view of 0.25..0.75 at 400 px gives 400 * 0.25 / 0.5 = 200.
    return static_cast<double>(width) * (position - start) / (end - start);
}
} // namespace

WaveformPlaybackOverlayComponent::WaveformPlaybackOverlayComponent(ThemeSettings& themeToUse) : theme(themeToUse)
{
    setInterceptsMouseClicks(false, false);
}

void WaveformPlaybackOverlayComponent::setPlaybackState(bool visible, double position, double start, double end)
{
    position = std::clamp(position, 0.0, 1.0);
    start = std::clamp(start, 0.0, 1.0);
    // start has to be clamped first, because it is the lower bound here and must not exceed 1.
    end = std::clamp(end, start, 1.0);
    if (visible == playheadVisible && position == playheadPosition && start == viewStart && end == viewEnd)
        return;

    // Read before the fields change; afterwards the old column could not be computed, and the old
    // line would stay on screen.
    const auto oldX = playheadX();
    playheadVisible = visible;
    playheadPosition = position;
    viewStart = start;
    viewEnd = end;
    repaintPlayheadDirtyRegions(*this, oldX, playheadX(), lineStripWidth, lineStripPadding);
}

std::optional<double> WaveformPlaybackOverlayComponent::playheadX() const
{
    return lineX(playheadVisible, playheadPosition, viewStart, viewEnd, getWidth());
}

void WaveformPlaybackOverlayComponent::paint(juce::Graphics& g)
{
    const auto x = playheadX();
    if (! x.has_value())
        return;
    const auto fx = static_cast<float>(*x);
    const auto height = static_cast<float>(getHeight());
    // The wider background-coloured line goes first and leaves a rim of about 0.7 px on each side,
    // setting the playhead off from the waveform.
    g.setColour(theme.colour(ThemeColourRole::timelineBackground).withMultipliedAlpha(0.85f));
    g.drawLine(fx, 0.0f, fx, height, 3.2f);
    g.setColour(theme.colour(ThemeColourRole::primaryText));
    g.drawLine(fx, 0.0f, fx, height, 1.75f);
}

} // namespace nolk::ui
