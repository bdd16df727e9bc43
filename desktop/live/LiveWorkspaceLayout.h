#pragma once

// Where the LIVE page puts its five pads and its MIX column, and the parts of one pad: pure
// integer arithmetic, for the page, its pads and the tests.
#include <juce_graphics/juce_graphics.h>

#include <array>

namespace nolk::desktop
{

struct LiveWorkspaceLayout
{
    std::array<juce::Rectangle<int>, 5> pads;
    int mixColumnWidth = 0;
    juce::Rectangle<int> mixCaption;
    juce::Rectangle<int> knob;
    juce::Rectangle<int> latchButton;
    juce::Rectangle<int> resetButton;
};

LiveWorkspaceLayout liveWorkspaceLayoutFor(juce::Rectangle<int> page);

// In a pad's own coordinates (its width and height).
juce::Rectangle<int> livePadXyArea(int width, int height);
// Where a press opens the effect chooser.
juce::Rectangle<int> livePadEffectButtonZone(int width, int height);
// Where the gear is drawn.
juce::Rectangle<int> livePadGearArea(int width, int height);

} // namespace nolk::desktop
