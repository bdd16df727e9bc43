#include "desktop/settings/DesktopModalCardPainting.h"

#include "ui/theme/ThemeSettings.h"

namespace nolk::desktop
{

void paintModalBackdropAndCard(juce::Graphics& g, const ui::ThemeSettings& theme, juce::Rectangle<int> area,
                               juce::Rectangle<int> card, float backdropAlpha)
{
    using R = ui::ThemeColourRole;
    g.setColour(theme.colour(R::appBackground).withAlpha(backdropAlpha));
    g.fillRect(area);
    g.setColour(theme.colour(R::modalBackground));
    g.fillRoundedRectangle(card.toFloat(), 8.0f);
    g.setColour(theme.colour(R::modalBorder));
    // Half a pixel in, so the one-pixel outline covers whole pixels along the card's edge.
    g.drawRoundedRectangle(card.toFloat().reduced(0.5f), 8.0f, 1.0f);
}

} // namespace nolk::desktop
