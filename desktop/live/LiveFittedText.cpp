/*
 * Shrinks spaced text until it fits a width, then draws it. Both draw functions get their font
 * from fittedSpacedFont and use the one tracking constant for measuring and drawing, so the drawn
 * width matches the measured one.
 */
#include "desktop/live/LiveFittedText.h"

#include "ui/drawing/SpacedText.h"

namespace nolk::desktop
{
namespace
{
constexpr float tracking = 1.0f;
}

juce::Font fittedSpacedFont(const juce::Font& font, const juce::String& text, float width, float minimumScale)
{
    auto fitted = font;
    const float limit = font.getHeight() * minimumScale;
    // The last step can land just under the limit, and that size is not measured: 11 at 0.76 has a
    // limit of 8.36, so text that still overflows at 8.5 is returned at 8.0.
    while (fitted.getHeight() > limit)
    {
        if (spacedTextWidth(fitted, text, tracking) <= width)
            break;
        fitted = fitted.withHeight(fitted.getHeight() - 0.5f);
    }
    return fitted;
}

void drawLiveLeftSpacedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, const juce::Font& font)
{
    const auto fitted = fittedSpacedFont(font, text, static_cast<float>(area.getWidth()), 0.76f);
    g.setFont(fitted);
    drawLeftSpacedText(g, text, area, fitted, tracking);
}

void drawLiveCentredSpacedText(juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                               const juce::Font& font, float minimumScale)
{
    const auto fitted = fittedSpacedFont(font, text, static_cast<float>(area.getWidth()), minimumScale);
    g.setFont(fitted);
    drawCentredSpacedText(g, text, area, fitted, tracking);
}

} // namespace nolk::desktop
