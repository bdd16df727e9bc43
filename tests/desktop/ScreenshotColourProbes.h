#pragma once

// Colour probes for screenshots of the running application: the default theme's role colours,
// and colours that are close per channel (the toolkit's anti-aliasing and blending move a few
// levels).
#include "ui/theme/ThemePalette.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdlib>

namespace nolk::test
{

inline juce::Colour role(ui::ThemeColourRole colourRole)
{
    return ui::ThemePalette::modernDefaults().colour(colourRole);
}

inline bool near(juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance
           && std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

// Pixels of the area (clipped to the picture) near the colour.
inline int countNear(const juce::Image& shot, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int n = 0;
    area = area.getIntersection(shot.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            n += near(shot.getPixelAt(x, y), colour, tolerance) ? 1 : 0;
    return n;
}

} // namespace nolk::test
