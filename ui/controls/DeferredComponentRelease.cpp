#include "ui/controls/DeferredComponentRelease.h"

namespace nolk::ui
{

DeferredComponentRelease::~DeferredComponentRelease()
{
    cancelPendingUpdate();
    releaseNow();
}

void DeferredComponentRelease::release(std::unique_ptr<juce::Component> component)
{
    if (component == nullptr)
        return;
    if (auto* parent = component->getParentComponent())
        parent->removeChildComponent(component.get());
    component->setVisible(false);
    pending.push_back(std::move(component));
    triggerAsyncUpdate();
}

void DeferredComponentRelease::releaseNow()
{
    // Moved out first: a destructor that releases more components adds to an empty list.
    auto released = std::move(pending);
    pending.clear();
    released.clear();
}

void DeferredComponentRelease::handleAsyncUpdate()
{
    releaseNow();
}

} // namespace nolk::ui
