#pragma once

#include "desktop/controller/DesktopControllerView.h"
#include "ui/pads/PadsWorkspaceComponent.h"

namespace nolk::desktop
{

class DesktopLowerWorkspaceHost;

// The pad grid the computer keyboard plays on the host's shown page: STEPS, PIANO and BROWSER
// carry a grid of their own, every other page uses the PADS page's.
ui::PadsWorkspaceComponent& padGridOfShownPage(DesktopLowerWorkspaceHost& host);

DesktopPadMode desktopPadMode(ui::PadsWorkspaceComponent::PadMode mode);

} // namespace nolk::desktop
