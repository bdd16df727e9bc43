#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

namespace nolk::desktop
{

// What the controller's core asks of the window's components. The components hold their own
// hooks; the core only tells them what changed through this port, so it can be tested without
// any of them.
class DesktopControllerView
{
public:
    virtual ~DesktopControllerView() = default;

    // The HISTORY modal, while it shows, lists these undo steps (newest first).
    virtual void refreshUndoHistory(const std::vector<juce::String>& undoNamesNewestFirst) = 0;
    // After an undo or redo: every view of the project reads it again.
    virtual void refreshAfterUndoRedo() = 0;
    // The previous session ended without a clean exit: offer the support bundle and safe mode.
    virtual void showCrashRecovery(const juce::String& previousSessionId, const juce::File& keptSessionMarker) = 0;

    // The timeline's record-armed audio tracks and the input each records from ("device:0"
    // when nothing was chosen).
    virtual std::set<std::uint64_t> armedAudioTrackIds() const { return {}; }
    virtual juce::String audioTrackInputSourceId(std::uint64_t) const { return "device:0"; }
    // Mixers, pad strips and effect editors show values automated at this tick, or the stored
    // values without one.
    virtual void setAutomationPlaybackTick(std::optional<std::int64_t>) {}
    // The timeline's playhead shows the stop position (true) or follows playback (false).
    virtual void setPlayheadVisualReset(bool) {}
};

} // namespace nolk::desktop
