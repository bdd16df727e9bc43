#pragma once

// The controller's insides, for in-process tests of what it owns.
#include "desktop/controller/DesktopPlayerComponent.h"
#include "desktop/controller/DesktopPlayerComponentImpl.h"

namespace nolk::desktop
{

class DesktopPlayerComponentTestAccess
{
public:
    static DesktopControllerCore& core(DesktopPlayerComponent& controller) { return *controller.impl->core; }
    static audio::PadAuditionEngine& engine(DesktopPlayerComponent& controller) { return *core(controller).engine; }
    static DesktopBackgroundWorkers& workers(DesktopPlayerComponent& controller) { return controller.impl->workers; }
    static DesktopRoutingPublisher& routingPublisher(DesktopPlayerComponent& controller)
    {
        return controller.impl->routingPublisher;
    }
    static DesktopControllerUi& ui(DesktopPlayerComponent& controller) { return *controller.impl->ui; }
    static juce::Component& content(DesktopPlayerComponent& controller) { return *controller.impl; }
    static DesktopPlayerComponent::Impl& controllerImpl(DesktopPlayerComponent& controller) { return *controller.impl; }
};

} // namespace nolk::desktop
