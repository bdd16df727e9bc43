#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::desktop
{

// How a bar of the custom chrome moves the window that holds it: a single left press starts a
// move and left drags carry the window along; a left double click zooms it to the user area of
// its display. A window that is not resizable or is full screen stays where it is.
class DesktopWindowMover
{
public:
    void mouseDown(juce::Component& bar, const juce::MouseEvent& event);
    void mouseDrag(juce::Component& bar, const juce::MouseEvent& event);
    void mouseDoubleClick(juce::Component& bar, const juce::MouseEvent& event);

private:
    static juce::ResizableWindow* movableWindow(juce::Component& bar);

    juce::ComponentDragger dragger;
    bool armed = false;
};

} // namespace nolk::desktop
