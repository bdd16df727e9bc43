/*
 * Builds a page around a pad grid held in a clipping component, and tells the grid when the page
 * becomes current. resized() leaves the column's geometry to layoutPadsLeftColumn.
 */
#include "desktop/patterns/DesktopPatternWorkspaceBase.h"

#include "desktop/workspace/PadGridRequestForwarding.h"
#include "desktop/workspace/PadsLeftColumnLayout.h"

namespace nolk::desktop
{

DesktopPatternWorkspaceBase::DesktopPatternWorkspaceBase(ui::ThemeSettings& theme, runtime::ProjectSession& session)
    : padsWorkspace(theme, session, ui::PadsWorkspaceComponent::LayoutMode::desktop, false)
{
    setInterceptsMouseClicks(false, true);
    padColumnClip.setInterceptsMouseClicks(false, true);
    addAndMakeVisible(padColumnClip);
    padColumnClip.addAndMakeVisible(padsWorkspace);
    forwardPadGridRequests(padsWorkspace, *this);
    // The grid plays only while this page is the current one; it starts out inactive.
    padsWorkspace.setUiActive(false);
}

DesktopPatternWorkspaceBase::~DesktopPatternWorkspaceBase() = default;

void DesktopPatternWorkspaceBase::resized()
{
    layoutPadsLeftColumn(padColumnClip, padsWorkspace, getLocalBounds());
}

bool DesktopPatternWorkspaceBase::storeUiActive(bool active)
{
    // A repeated value returns false before the grid is touched. The constructor's
    // setUiActive(false) matches the flag's initial value, so a first call with false changes
    // nothing.
    if (uiActive == active)
        return false;
    uiActive = active;
    padsWorkspace.setUiActive(active);
    return true;
}

} // namespace nolk::desktop
