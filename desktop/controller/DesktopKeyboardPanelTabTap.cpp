/*
 * Listens for keys on the panel and forwards Tab alone to the controller.
 */
#include "desktop/controller/DesktopKeyboardPanelTabTap.h"

namespace nolk::desktop
{

DesktopKeyboardPanelTabTap::DesktopKeyboardPanelTabTap(juce::Component& panelToTap,
                                                       std::function<bool(const juce::KeyPress&)> keys)
    : panel(&panelToTap), controllerKeys(std::move(keys))
{
    panelToTap.addKeyListener(this);
}

DesktopKeyboardPanelTabTap::~DesktopKeyboardPanelTabTap()
{
    // The safe pointer is null once the panel is gone, and then there is nothing to unregister
    // from.
    if (auto* tapped = panel.getComponent())
        tapped->removeKeyListener(this);
}

bool DesktopKeyboardPanelTabTap::keyPressed(const juce::KeyPress& key, juce::Component*)
{
    // Returning false leaves other keys to the panel.
    return key.isKeyCode(juce::KeyPress::tabKey) && controllerKeys && controllerKeys(key);
}

} // namespace nolk::desktop
