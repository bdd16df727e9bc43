/*
 * Holds a fraction and a visibility flag and turns them into a vertical line scaled to the current
 * width, so a resize needs no new position. The panel sets both through setPosition, which ignores
 * unchanged values.
 */
#include "desktop/browser/DesktopBrowserSamplePreviewPlayhead.h"

#include "ui/drawing/PlayheadDirtyRegions.h"
#include "ui/theme/ThemeSettings.h"

namespace nolk::desktop
{

DesktopBrowserSamplePreviewPlayhead::DesktopBrowserSamplePreviewPlayhead(ui::ThemeSettings& themeToUse)
    : theme(themeToUse)
{
    setInterceptsMouseClicks(false, false);
}

std::optional<double> DesktopBrowserSamplePreviewPlayhead::lineX() const
{
    if (!shown_ || getWidth() <= 0)
        return std::nullopt;
    return position_ * getWidth();
}

void DesktopBrowserSamplePreviewPlayhead::setPosition(double position, bool shown)
{
    if (position == position_ && shown == shown_)
        return;
    // The old x must be read before the fields change, or the old line would not be erased. At a
    // width of 200, 0.25 gives 50; a hidden line gives no x.
    const auto oldX = lineX();
    position_ = position;
    shown_ = shown;
    ui::repaintPlayheadDirtyRegions(*this, oldX, lineX(), 2, 5);
}

void DesktopBrowserSamplePreviewPlayhead::paint(juce::Graphics& g)
{
    if (!shown_ || getWidth() <= 0)
        return;
    const auto x = static_cast<float>(position_ * getWidth());
    g.setColour(theme.colour(ui::ThemeColourRole::groupSelectorSelectedText));
    g.drawLine(x, 0.0f, x, static_cast<float>(getHeight()), 1.6f);
}

} // namespace nolk::desktop
