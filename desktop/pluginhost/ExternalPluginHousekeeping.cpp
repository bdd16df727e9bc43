/*
 * Runs the host's periodic chores through the callbacks given at construction.
 */
#include "desktop/pluginhost/ExternalPluginHousekeeping.h"

#include <utility>

namespace nolk::desktop
{

ExternalPluginHousekeeping::ExternalPluginHousekeeping(Steps housekeepingSteps) : steps(std::move(housekeepingSteps))
{
}

void ExternalPluginHousekeeping::tick(double& holdUntilMs) const
{
    // Strictly greater: a hold until 500 survives a tick at 500. Without a hold the clock is not
    // read.
    if (holdUntilMs > 0.0 && steps.nowMs() > holdUntilMs)
    {
        holdUntilMs = 0.0;
        steps.endAudioDragHold();
    }
    steps.flushPendingEditorCloses();
    steps.flushPendingParameterUndoChanges();
}

} // namespace nolk::desktop
