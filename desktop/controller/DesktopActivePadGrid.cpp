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
        default: return host.padsWorkspace();
    }
}

} // namespace nolk::desktop
