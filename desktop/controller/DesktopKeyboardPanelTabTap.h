#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace nolk::desktop
{

// The keyboard panel takes the focus and keeps its keys, Tab among them, from everything
// else; the controller's Tab still has to close it. This hears Tab on the panel before the
// panel's own handling and gives it to the controller.
class DesktopKeyboardPanelTabTap final : private juce::KeyListener
{
public:
    DesktopKeyboardPanelTabTap(juce::Component& panel, std::function<bool(const juce::KeyPress&)> controllerKeys);
    ~DesktopKeyboardPanelTabTap() override;

private:
    bool keyPressed(const juce::KeyPress& key, juce::Component*) override;

    // The panel may go first.
    juce::Component::SafePointer<juce::Component> panel;
    std::function<bool(const juce::KeyPress&)> controllerKeys;
};

} // namespace nolk::desktop
