/*
 * Paints through the window's native peer before setVisible; without a peer, the window is simply
 * shown.
 */
#include "desktop/shell/DesktopWindowShowing.h"

namespace nolk::desktop
{

void showWithFirstFramePainted(juce::Component& window)
{
    if (auto* peer = window.getPeer())
    {
        peer->repaint(window.getLocalBounds());
        peer->performAnyPendingRepaintsNow();
    }
    window.setVisible(true);
}

} // namespace nolk::desktop
