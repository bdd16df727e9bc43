#pragma once

// Mouse events for calling a timeline component's handlers directly.
#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::test
{

inline juce::MouseEvent timelineMouseEvent(juce::Component& component, juce::Point<int> position,
                                           juce::Point<int> down, juce::ModifierKeys extra = {})
{
    const auto now = juce::Time::getCurrentTime();
    const auto mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier | extra.getRawFlags());
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(), mods, 1.0f, 0.0f,
                            0.0f, 0.0f, 0.0f, &component, &component, now, down.toFloat(), now, 1, position != down);
}

} // namespace nolk::test
