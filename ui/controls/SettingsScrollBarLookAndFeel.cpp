#include "ui/controls/SettingsScrollBarLookAndFeel.h"

#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::ui
{
namespace
{
// The track and thumb are drawn this much thinner than the bar, centred in it.
constexpr float barInset = 1.5f;
constexpr int minimumThumb = 24;
} // namespace

SettingsScrollBarLookAndFeel::SettingsScrollBarLookAndFeel(const ThemeSettings& themeToUse) : theme(themeToUse) {}

float SettingsScrollBarLookAndFeel::thumbAlphaFor(bool isMouseOver, bool isMouseDown) noexcept
{
    if (isMouseDown)
        return thumbPressedAlpha;
    return isMouseOver ? thumbHoverAlpha : thumbAlpha;
}

void SettingsScrollBarLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar&, int x, int y, int width,
                                                 int height, bool isScrollbarVertical, int thumbStartPosition,
                                                 int thumbSize, bool isMouseOver, bool isMouseDown)
{
    const auto bar = juce::Rectangle<int>(x, y, width, height).toFloat();
    const auto track = isScrollbarVertical ? bar.reduced(barInset, 0.0f) : bar.reduced(0.0f, barInset);
    const auto thickness = isScrollbarVertical ? track.getWidth() : track.getHeight();
    if (thickness <= 0.0f)
        return;
    const auto radius = thickness * 0.5f;
    g.setColour(theme.colour(ThemeColourRole::border).withAlpha(trackAlpha));
    g.fillRoundedRectangle(track, radius);

    if (thumbSize <= 0)
        return;
    const auto thumb = isScrollbarVertical
                           ? track.withY(static_cast<float>(thumbStartPosition)).withHeight(static_cast<float>(thumbSize))
                           : track.withX(static_cast<float>(thumbStartPosition)).withWidth(static_cast<float>(thumbSize));
    g.setColour(theme.colour(ThemeColourRole::accent).withAlpha(thumbAlphaFor(isMouseOver, isMouseDown)));
    g.fillRoundedRectangle(thumb.getIntersection(track), radius);
}

int SettingsScrollBarLookAndFeel::getMinimumScrollbarThumbSize(juce::ScrollBar& scrollbar)
{
    return std::min(minimumThumb, std::max(scrollbar.getWidth(), scrollbar.getHeight()));
}

} // namespace nolk::ui
