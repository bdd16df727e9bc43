#pragma once

#include <juce_graphics/juce_graphics.h>

namespace nolk::desktop
{

// The split ratio after the main window's splitter is dragged so that the song timeline is
// `timelineHeight` pixels high: the height is held to the range the layout allows (both panes
// keep their minimum where the window has room), then taken as a share of the height the two
// panes divide, within the live layout's limits.
float splitRatioForSplitterDrag(juce::Rectangle<int> bounds, float currentRatio, int timelineHeight);

} // namespace nolk::desktop
