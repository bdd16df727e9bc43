#pragma once

#include "desktop/patterns/DesktopPatternWorkspaceBase.h"

#include <optional>

namespace nolk::desktop
{

// The SEQUENCE page. Until it is built it only keeps count of the re-syncs it was asked for.
class DesktopSequenceWorkspace final : public DesktopPatternWorkspaceBase
{
public:
    using DesktopPatternWorkspaceBase::DesktopPatternWorkspaceBase;

    // On a change the grid follows, the timers are re-evaluated and the playhead re-synced.
    void setUiActive(bool active)
    {
        if (storeUiActive(active))
        {
            updateTimerState();
            syncPlayheadOverlay(juce::Time::getMillisecondCounterHiRes() / 1000.0);
        }
    }

    bool ensureSequence(bool createIfMissing)
    {
        ++ensureSequenceCalls;
        return createIfMissing;
    }
    void refreshSequenceControls() { ++controlRefreshes; }
    void syncPlayheadOverlay(double seconds) { lastPlayheadSyncSeconds = seconds; }
    void updateTimerState() {}

    int ensureSequenceCalls = 0;
    int controlRefreshes = 0;
    std::optional<double> lastPlayheadSyncSeconds;
};

} // namespace nolk::desktop
