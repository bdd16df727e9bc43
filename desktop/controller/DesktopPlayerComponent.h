#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace nolk::desktop
{

// The main window's only content. It will own the session, the engine, the
// devices and every workspace; for now it is an empty surface.
class DesktopPlayerComponent final : public juce::Component
{
public:
    DesktopPlayerComponent();
    ~DesktopPlayerComponent() override;

    // Every request to quit ends here, so the controller can decide first.
    void requestApplicationQuit();

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    class Impl;
    std::unique_ptr<Impl> impl;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(DesktopPlayerComponent)
};

} // namespace nolk::desktop
