/*
 * Draws a scroll bar as a rounded track with a rounded thumb on top, in colours read from the
 * theme at each paint. `drawScrollbar` takes both shapes from `trackArea` and `thumbArea`, which
 * depend on their arguments alone, and the thumb's opacity from `thumbAlphaFor`. JUCE works out
 * the thumb's position and length beforehand, with `getMinimumScrollbarThumbSize` as the lower
 * limit. The theme is held by reference and must outlive this object.
 */
#include "ui/controls/SettingsScrollBarLookAndFeel.h"

#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::ui
{
namespace
{
constexpr int minimumThumb = 24;
constexpr float trackCornerRadius = 2.0f;
constexpr float thumbCornerRadius = 3.0f;
} // namespace

SettingsScrollBarLookAndFeel::SettingsScrollBarLookAndFeel(const ThemeSettings& themeToUse) : theme(themeToUse) {}

float SettingsScrollBarLookAndFeel::thumbAlphaFor(bool isMouseOver, bool isMouseDown) noexcept
{
    // Tested first because the mouse is usually over the bar while it is pressed, and pressed has
    // to win.
    if (isMouseDown)
        return thumbPressedAlpha;
    return isMouseOver ? thumbHoverAlpha : thumbAlpha;
}

void SettingsScrollBarLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar&, int x, int y, int width,
                                                 int height, bool isScrollbarVertical, int thumbStartPosition,
                                                 int thumbSize, bool isMouseOver, bool isMouseDown)
{
    const auto track = trackArea(x, y, width, height, isScrollbarVertical);
    // `withAlpha` replaces any alpha the theme colour has of its own.
    g.setColour(theme.colour(ThemeColourRole::border).withAlpha(trackAlpha));
    g.fillRoundedRectangle(track, trackCornerRadius);

    const auto thumb = thumbArea(x, y, width, height, isScrollbarVertical, thumbStartPosition, thumbSize);
    // With no thumb to show, the track stays visible alone.
    if (thumb.isEmpty())
        return;
    g.setColour(theme.colour(ThemeColourRole::accent).withAlpha(thumbAlphaFor(isMouseOver, isMouseDown)));
    g.fillRoundedRectangle(thumb, thumbCornerRadius);
}

juce::Rectangle<float> SettingsScrollBarLookAndFeel::trackArea(int x, int y, int width, int height,
                                                               bool isScrollbarVertical) noexcept
{
    // `across` is the inset in x and `along` the inset in y, for both directions. A vertical bar
    // of 12 x 200 at the origin gives a track at (1.5, 1), 9 wide and 198 high.
    const auto across = isScrollbarVertical ? 1.5f : 1.0f;
    const auto along = isScrollbarVertical ? 1.0f : 1.5f;
    return { static_cast<float>(x) + across, static_cast<float>(y) + along,
             std::max(static_cast<float>(width) - 2.0f * across, 0.0f),
             std::max(static_cast<float>(height) - 2.0f * along, 0.0f) };
}

juce::Rectangle<float> SettingsScrollBarLookAndFeel::thumbArea(int x, int y, int width, int height,
                                                               bool isScrollbarVertical, int thumbStartPosition,
                                                               int thumbSize) noexcept
{
    const auto bar = isScrollbarVertical
                         ? juce::Rectangle<float>(static_cast<float>(x + 1), static_cast<float>(y + thumbStartPosition),
                                                  static_cast<float>(width - 2), static_cast<float>(thumbSize))
                         : juce::Rectangle<float>(static_cast<float>(x + thumbStartPosition), static_cast<float>(y + 1),
                                                  static_cast<float>(thumbSize), static_cast<float>(height - 2));
    // Together with the 1 px above this insets the thumb by 1.5 px on its long sides, the same as
    // the track; change both together. In a vertical bar 12 px wide, a thumb at 50 of length 40
    // becomes (1.5, 50.5), 9 wide and 39 high.
    return { bar.getX() + 0.5f, bar.getY() + 0.5f, std::max(bar.getWidth() - 1.0f, 0.0f),
             std::max(bar.getHeight() - 1.0f, 0.0f) };
}

int SettingsScrollBarLookAndFeel::getMinimumScrollbarThumbSize(juce::ScrollBar& scrollbar)
{
    // The longer side is taken as the bar's length. A bar only 18 px long gets a minimum of 18 and
    // not 24, so the thumb is never asked to be longer than the bar.
    return std::min(minimumThumb, std::max(scrollbar.getWidth(), scrollbar.getHeight()));
}

} // namespace nolk::ui
