/*
 * Holds the line's position and visibility, turns a change of either into a repaint, and draws
 * from the stored values.
 */
#include "ui/sequencer/PianoRollPlayheadOverlay.h"

#include "ui/drawing/PlayheadDirtyRegions.h"
#include "ui/theme/ThemeSettings.h"

namespace nolk::ui::sequencer
{

PianoRollPlayheadOverlay::PianoRollPlayheadOverlay(ThemeSettings& themeToUse) : theme(themeToUse)
{
    setInterceptsMouseClicks(false, false);
}

void PianoRollPlayheadOverlay::setLine(double x, bool visible)
{
    // A line that stays hidden keeps its old x; the new one is dropped.
    if (!visible && !lineVisible)
        return;
    if (visible && lineVisible && x == lineX)
        return;
    // The old place must be read before the members are overwritten. An empty optional means no
    // line on that side, as when it first appears.
    const std::optional<double> oldX = lineVisible ? std::optional<double>(lineX) : std::nullopt;
    const std::optional<double> newX = visible ? std::optional<double>(x) : std::nullopt;
    lineX = x;
    lineVisible = visible;
    repaintPlayheadDirtyRegions(*this, oldX, newX, lineWidth, stripPadding);
}

void PianoRollPlayheadOverlay::paint(juce::Graphics& g)
{
    if (!lineVisible || lineX < 0.0 || lineX > getWidth())
        return;
    g.setColour(theme.colour(ThemeColourRole::primaryText));
    const auto x = static_cast<float>(lineX);
    g.drawLine(x, 0.0f, x, static_cast<float>(getHeight()), 1.0f);
}

} // namespace nolk::ui::sequencer
