#pragma once

#include <juce_graphics/juce_graphics.h>

namespace nolk::ui
{
class ThemeSettings;
}

namespace nolk::desktop
{

// The common look of a modal card: the whole area dimmed with `appBackground` at the given
// alpha, then the card in `modalBackground` with corner radius 8 and a 1 px `modalBorder`
// outline.
void paintModalBackdropAndCard(juce::Graphics& g, const ui::ThemeSettings& theme, juce::Rectangle<int> area,
                               juce::Rectangle<int> card, float backdropAlpha);

} // namespace nolk::desktop
