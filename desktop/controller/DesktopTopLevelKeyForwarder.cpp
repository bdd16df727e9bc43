/*
 * Listens for keys on the window that holds the controller and passes them to a callback unless
 * the focus is on or inside the controller. Each change in the parent hierarchy checks the window
 * again and moves the key listener when it differs.
 */
#include "desktop/controller/DesktopTopLevelKeyForwarder.h"

namespace nolk::desktop
{

DesktopTopLevelKeyForwarder::DesktopTopLevelKeyForwarder(juce::Component& controllerToUse,
                                                         std::function<bool(const juce::KeyPress&)> keyPressed)
    : controller(controllerToUse), forward(std::move(keyPressed))
{
    controller.addComponentListener(this);
    attachToTopLevel();
}

DesktopTopLevelKeyForwarder::~DesktopTopLevelKeyForwarder()
{
    controller.removeComponentListener(this);
    // The SafePointer is null once the window has been deleted, so the listener is removed just
    // from a living window.
    if (auto* window = topLevel.getComponent())
        window->removeKeyListener(this);
}

void DesktopTopLevelKeyForwarder::componentParentHierarchyChanged(juce::Component&)
{
    attachToTopLevel();
}

void DesktopTopLevelKeyForwarder::attachToTopLevel()
{
    auto* window = controller.getTopLevelComponent();
    // A component without a parent is its own top level; there is no outer window to listen to
    // then.
    if (window == &controller)
        window = nullptr;
    if (window == topLevel.getComponent())
        return;
    if (auto* previous = topLevel.getComponent())
        previous->removeKeyListener(this);
    topLevel = window;
    if (window != nullptr)
        window->addKeyListener(this);
}

bool DesktopTopLevelKeyForwarder::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    // A key from inside the controller already passed through it on its way up.
    const auto* focused = juce::Component::getCurrentlyFocusedComponent();
    if (focused != nullptr && (focused == &controller || controller.isParentOf(focused)))
        return false;
    return forward && forward(key);
}

} // namespace nolk::desktop
