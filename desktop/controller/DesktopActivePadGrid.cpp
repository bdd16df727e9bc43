/*
 * Translates the host's shown page into the pad grid to play, and a grid's mode into
 * DesktopPadMode.
 */
#include "desktop/controller/DesktopActivePadGrid.h"

#include "desktop/workspace/DesktopLowerWorkspaceHost.h"

namespace nolk::desktop
{

ui::PadsWorkspaceComponent& padGridOfShownPage(DesktopLowerWorkspaceHost& host)
{
    switch (host.getCurrentPage())
    {
        case Page::STEPS: return host.stepsWorkspace().embeddedPadsWorkspace();
        case Page::PIANO: return host.pianoWorkspace().embeddedPadsWorkspace();
        case Page::BROWSER: return host.browserWorkspace().embeddedPadsWorkspace();
        // A page that gets a grid of its own needs a case above, or it falls back to the PADS
        // page's grid here.
        default: return host.padsWorkspace();
    }
}

DesktopPadMode desktopPadMode(ui::PadsWorkspaceComponent::PadMode mode)
{
    using PadMode = ui::PadsWorkspaceComponent::PadMode;
    switch (mode)
    {
        case PadMode::notes: return DesktopPadMode::notes;
        case PadMode::chords: return DesktopPadMode::chords;
        case PadMode::levels: return DesktopPadMode::levels;
        case PadMode::slices: return DesktopPadMode::slices;
        // Leaves the switch for the final return, which also covers a value outside the enum.
        case PadMode::pads: break;
    }
    return DesktopPadMode::pads;
}

} // namespace nolk::desktop
