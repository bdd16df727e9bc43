/*
 * Draws a vertical playhead line with a soft edge, letting mouse clicks through to what lies
 * beneath.
 */
#include "desktop/patterns/DesktopSequencePlayheadOverlay.h"

#include "ui/theme/ThemeSettings.h"

namespace nolk::desktop
{

DesktopSequencePlayheadOverlay::DesktopSequencePlayheadOverlay(ui::ThemeSettings& themeToUse) : theme(themeToUse)
{
    setInterceptsMouseClicks(false, false);
}

void DesktopSequencePlayheadOverlay::paint(juce::Graphics& g)
{
    if (!playheadVisible || playheadX < 0.0 || playheadX > getWidth())
        return;
    const auto x = static_cast<float>(playheadX);
    const auto height = static_cast<float>(getHeight());
    const auto text = theme.colour(ui::ThemeColourRole::primaryText);
    g.setColour(text.withAlpha(0.34f));
    // The faint band is drawn first: at x = 100 it spans 99 to 103, and the solid line then covers
    // 99 to 101.
    g.drawLine(x + 1.0f, 0.0f, x + 1.0f, height, 4.0f);
    g.setColour(text);
    g.drawLine(x, 0.0f, x, height, 2.0f);
}

} // namespace nolk::desktop
