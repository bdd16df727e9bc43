#include "desktop/controller/DesktopPlayerComponent.h"

#include "desktop/shell/DesktopWindowColours.h"

namespace nolk::desktop
{

class DesktopPlayerComponent::Impl
{
};

DesktopPlayerComponent::DesktopPlayerComponent() : impl(std::make_unique<Impl>())
{
    setOpaque(true);
    setSize(1280, 720);
}

DesktopPlayerComponent::~DesktopPlayerComponent() = default;

void DesktopPlayerComponent::requestApplicationQuit()
{
    // Nothing can be unsaved yet, so quitting needs no question.
    juce::JUCEApplicationBase::quit();
}

void DesktopPlayerComponent::paint(juce::Graphics& g)
{
    g.fillAll(desktopWindowBackgroundColour());
}

void DesktopPlayerComponent::resized()
{
}

} // namespace nolk::desktop
