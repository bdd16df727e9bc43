#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace nolk::desktop
{

// Hands the keys that reach the controller's window without any child taking them (a window
// that has the focus itself, with nothing inside focused) to the controller. It follows the
// controller into whichever window holds it and lets go of it when it goes.
class DesktopTopLevelKeyForwarder final : private juce::KeyListener, private juce::ComponentListener
{
public:
    DesktopTopLevelKeyForwarder(juce::Component& controller, std::function<bool(const juce::KeyPress&)> keyPressed);
    ~DesktopTopLevelKeyForwarder() override;

private:
    bool keyPressed(const juce::KeyPress& key, juce::Component* originatingComponent) override;
    void componentParentHierarchyChanged(juce::Component&) override;
    void attachToTopLevel();

    juce::Component& controller;
    std::function<bool(const juce::KeyPress&)> forward;
    juce::Component::SafePointer<juce::Component> topLevel;
};

} // namespace nolk::desktop
