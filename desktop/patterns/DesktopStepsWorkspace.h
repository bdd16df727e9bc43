#pragma once

#include "desktop/patterns/DesktopPatternWorkspaceBase.h"

namespace nolk::desktop
{

// The STEPS page.
class DesktopStepsWorkspace final : public DesktopPatternWorkspaceBase
{
public:
    using DesktopPatternWorkspaceBase::DesktopPatternWorkspaceBase;

    // A sequencer edit that names its own undo step.
    std::function<void(juce::String name)> onNamedUndoGestureBegin;

    void setUiActive(bool active) { storeUiActive(active); }
};

} // namespace nolk::desktop
