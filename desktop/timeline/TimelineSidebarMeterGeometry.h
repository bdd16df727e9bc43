#pragma once

// Where a track list row's level meter and its bars go: pure geometry, shared by the meter strip
// and its tests.
#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace nolk::desktop
{

// One bar: its full-height background and the lit part from the bottom (empty when silent).
struct TimelineMeterBar
{
    juce::Rectangle<float> background;
    juce::Rectangle<float> level;
};

// The 22 px meter column of a row in overlay coordinates: 30 px left of the list's right edge
// for lists wider than 38 px; 12 px high for rows up to 20 px, else the row height less 8.
juce::Rectangle<int> timelineMeterColumn(int trackListWidth, int overlayX, int rowTop, int rowHeight);

// The bars inside a meter rectangle (inset 3 px left and right, 4 px top and bottom): one
// centred bar for a mono track at the louder channel, else two bars of (w - 4) / 2 px with the
// rest between them. A level fills sqrt(level) of the height, at least 1 px when not silent.
std::vector<TimelineMeterBar> timelineMeterBars(juce::Rectangle<int> meter, bool mono, float left, float right);

} // namespace nolk::desktop
