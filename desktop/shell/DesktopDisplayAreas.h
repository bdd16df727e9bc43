#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace nolk::desktop
{

// The user areas of the attached displays (without panels and docks): the main
// display's first, then the others in the system's order, each area once.
std::vector<juce::Rectangle<int>> activeDisplayUserAreas();

} // namespace nolk::desktop
