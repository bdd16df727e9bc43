/*
 * Runs the per-tick tasks first, then uses one clock reading to decide which of the timed tasks
 * are due.
 */
#include "desktop/controller/DesktopPeriodicTasks.h"

namespace nolk::desktop
{

DesktopPeriodicTasks::DesktopPeriodicTasks(Tasks tasksToRun, std::function<double()> millisecondClock)
    : tasks(std::move(tasksToRun)), clock(std::move(millisecondClock))
{
}

void DesktopPeriodicTasks::run(const std::function<void()>& task)
{
    if (task)
        task();
}

bool DesktopPeriodicTasks::isDue(double& lastRunMs, double nowMs, double intervalMs)
{
    // A stamp of 0 makes the first call due. With an interval of 2000 and a last run at 10000,
    // 11990 is too early and 12000 is due.
    if (lastRunMs > 0.0 && nowMs - lastRunMs < intervalMs)
        return false;
    // Stamped before the task runs, so a task that takes long is not due again at once.
    lastRunMs = nowMs;
    return true;
}

void DesktopPeriodicTasks::timerCallback()
{
    run(tasks.runAutomationPlaybackTick);
    run(tasks.runActiveMidiInstrumentLiveBounce);
    run(tasks.updateActiveInstrumentTrackMidiRecordingClipLengths);

    const double now = clock();

    // A value change at 1000 ms lets the gesture finish from 1450 ms on; each newer change
    // postpones that.
    if (tasks.midiMappingGestureLastValueMs)
        if (const auto lastValue = tasks.midiMappingGestureLastValueMs();
            lastValue.has_value() && now - *lastValue >= midiMappingGestureCloseMs)
            run(tasks.finishMidiMappingValueUndoGesture);

    if (isDue(lastDragCleanup, now, dragCleanupIntervalMs) && tasks.cleanupExternalAudioDragFiles)
        tasks.cleanupExternalAudioDragFiles(now, false);

    if (isDue(lastWatchdogRun, now, watchdogIntervalMs))
        run(tasks.runDesktopAudioWatchdog);
}

} // namespace nolk::desktop
