#pragma once

#include "desktop/patterns/DesktopPatternWorkspaceBase.h"

namespace nolk::desktop
{

// The PIANO page.
class DesktopPianoWorkspace final : public DesktopPatternWorkspaceBase
{
public:
    using DesktopPatternWorkspaceBase::DesktopPatternWorkspaceBase;

    // On a change the grid follows, the timers are re-evaluated and the playhead redrawn.
    void setUiActive(bool active)
    {
        if (storeUiActive(active))
        {
            updateTimerState();
            refreshPianoPlayhead();
        }
    }
    void updateTimerState() {}
    void refreshPianoPlayhead() {}
};

} // namespace nolk::desktop
