#pragma once

// A moving playhead line repaints only the thin strips under its old and its new position.
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>
#include <utility>

namespace nolk::ui
{

// The strip under the old line and the strip under the new one, each empty when its position
// is absent, not finite, or more than a line width outside the bounds.
std::pair<juce::Rectangle<int>, juce::Rectangle<int>> playheadDirtyRegions(std::optional<double> oldX,
                                                                           std::optional<double> newX,
                                                                           juce::Rectangle<int> bounds, int lineWidth,
                                                                           int padding);

// Repaints the two strips of the component's local bounds; an unchanged position repaints once.
void repaintPlayheadDirtyRegions(juce::Component& component, std::optional<double> oldX, std::optional<double> newX,
                                 int lineWidth, int padding);

} // namespace nolk::ui
