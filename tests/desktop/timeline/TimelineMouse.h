#pragma once

// Mouse events for calling a timeline component's handlers directly.
#include "tests/support/DirectMouseEvent.h"

namespace nolk::test
{

// The left button held, with the keys of `extra`.
inline juce::MouseEvent timelineMouseEvent(juce::Component& component, juce::Point<int> position,
                                           juce::Point<int> down, juce::ModifierKeys extra = {})
{
    return mouseEventOn(component, position, down,
                        juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | extra.getRawFlags()));
}

} // namespace nolk::test
