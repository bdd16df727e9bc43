#pragma once

#include <functional>

namespace nolk::desktop
{

// The plug-in host's 30 Hz tick on the message thread, in a fixed order: end an expired
// audio-drag hold of the editor windows, destroy the editor windows whose close is pending, then
// hand settled parameter changes to undo. The two flushes run on every tick.
class ExternalPluginHousekeeping
{
public:
    struct Steps
    {
        // The framework's high-resolution millisecond counter.
        std::function<double()> nowMs;
        // Puts the editor windows kept on top for an audio drag back to their pinned state.
        std::function<void()> endAudioDragHold;
        std::function<void()> flushPendingEditorCloses;
        std::function<void()> flushPendingParameterUndoChanges;
    };

    explicit ExternalPluginHousekeeping(Steps steps);

    // holdUntilMs is the host's audio-drag hold, 0 when none; an expired hold is set back to 0.
    void tick(double& holdUntilMs) const;

private:
    Steps steps;
};

} // namespace nolk::desktop
