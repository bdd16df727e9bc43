/*
 * Calls the five steps one after another through pointers, so no std::function is copied, and
 * skips unset ones.
 */
#include "desktop/controller/DesktopAudioDeviceRecoverySteps.h"

namespace nolk::desktop
{

void DesktopAudioDeviceRecoverySteps::run() const
{
    for (const auto* step : { &syncTimelineHardwareInputs, &reprepareForRenderAheadBlockSize, &publishRoutingNow,
                              &reapplyMetronome, &restorePlayback })
        if (*step)
            (*step)();
}

} // namespace nolk::desktop
