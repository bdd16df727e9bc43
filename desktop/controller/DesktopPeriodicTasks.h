#pragma once

#include <functional>
#include <optional>

namespace nolk::desktop
{

// What the controller's 30 Hz timer does on each tick. Periodic tasks are scheduled by time
// stamps read from one clock reading per tick, never by counting ticks, so a late or skipped
// tick runs no task twice. Message thread only.
class DesktopPeriodicTasks
{
public:
    static constexpr double midiMappingGestureCloseMs = 450.0;
    static constexpr double dragCleanupIntervalMs = 5000.0;
    static constexpr double watchdogIntervalMs = 2000.0;

    // Each entry may be empty while its owner does not exist yet.
    struct Tasks
    {
        // Every tick, in this order; each decides for itself whether there is work.
        std::function<void()> runAutomationPlaybackTick;
        std::function<void()> runActiveMidiInstrumentLiveBounce;
        std::function<void()> updateActiveInstrumentTrackMidiRecordingClipLengths;
        // When a MIDI-mapping value gesture is open: the time of its last value change.
        std::function<std::optional<double>()> midiMappingGestureLastValueMs;
        std::function<void()> finishMidiMappingValueUndoGesture;
        // Deletes dragged-out files older than 300000 ms; `all` ignores their age.
        std::function<void(double nowMs, bool all)> cleanupExternalAudioDragFiles;
        std::function<void()> runDesktopAudioWatchdog;
    };

    // `millisecondClock` is the high-resolution millisecond counter in the application.
    DesktopPeriodicTasks(Tasks tasks, std::function<double()> millisecondClock);

    void timerCallback();

    // 0 until the task first ran.
    double lastDragCleanupMs() const noexcept { return lastDragCleanup; }
    double lastWatchdogRunMs() const noexcept { return lastWatchdogRun; }

private:
    static void run(const std::function<void()>& task);
    // True, with the stamp moved to now, when the task is due.
    static bool isDue(double& lastRunMs, double nowMs, double intervalMs);

    Tasks tasks;
    std::function<double()> clock;
    double lastDragCleanup = 0.0;
    double lastWatchdogRun = 0.0;
};

} // namespace nolk::desktop
