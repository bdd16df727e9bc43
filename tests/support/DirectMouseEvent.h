#pragma once

// Mouse events for tests that call a component's handlers directly (mouseDown, mouseDrag,
// mouseUp), without a window: the component as its own event's source.
#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::test
{

// At `position`, pressed at `down`, with the buttons and keys of `mods` (the left button unless
// told), one click, dragged when the two points differ.
inline juce::MouseEvent mouseEventOn(juce::Component& component, juce::Point<float> position, juce::Point<float> down,
                                     juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier))
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                            0.0f, &component, &component, now, down, now, 1, position != down);
}

inline juce::MouseEvent mouseEventOn(juce::Component& component, juce::Point<int> position, juce::Point<int> down,
                                     juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier))
{
    return mouseEventOn(component, position.toFloat(), down.toFloat(), mods);
}

} // namespace nolk::test
