#include "desktop/patterns/DesktopPatternWorkspaceBase.h"

#include "desktop/workspace/PadGridRequestForwarding.h"

namespace nolk::desktop
{

DesktopPatternWorkspaceBase::DesktopPatternWorkspaceBase(ui::ThemeSettings& theme, runtime::ProjectSession& session)
    : padsWorkspace(theme, session, ui::PadsWorkspaceComponent::LayoutMode::desktop, false)
{
    setInterceptsMouseClicks(false, true);
    addAndMakeVisible(padsWorkspace);
    forwardPadGridRequests(padsWorkspace, *this);
    // The grid plays only while this page is the current one; it starts out inactive.
    padsWorkspace.setUiActive(false);
}

DesktopPatternWorkspaceBase::~DesktopPatternWorkspaceBase() = default;

void DesktopPatternWorkspaceBase::resized()
{
    padsWorkspace.setBounds(getLocalBounds());
}

bool DesktopPatternWorkspaceBase::storeUiActive(bool active)
{
    if (uiActive == active)
        return false;
    uiActive = active;
    padsWorkspace.setUiActive(active);
    return true;
}

} // namespace nolk::desktop
