#pragma once

// The strips a moving playhead line dirties: the one under its old x and the one
// under its new x. Views repaint only these instead of the whole view.
#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

namespace nolk::ui
{

struct PlayheadDirtyRegions
{
    juce::Rectangle<int> oldStrip;
    juce::Rectangle<int> newStrip;
};

// Each strip is the line (at least 1 px wide) at the rounded x, widened by the padding on
// both sides and kept inside the bounds; it is empty for an absent or non-finite x, for
// empty bounds and for an x more than a line width outside them.
PlayheadDirtyRegions playheadDirtyRegions(std::optional<double> oldX, std::optional<double> newX,
                                          juce::Rectangle<int> bounds, int lineWidth, int padding);

// Repaints the two strips of the component's local bounds, once when they coincide.
void repaintPlayheadDirtyRegions(juce::Component& component, std::optional<double> oldX,
                                 std::optional<double> newX, int lineWidth, int padding);

} // namespace nolk::ui
