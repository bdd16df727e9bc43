#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace nolk::desktop
{

// How the pad grid on screen reads notes.
enum class DesktopPadMode
{
    pads,
    notes,
    chords,
    levels,
    slices,
};

// What the crash card's buttons do: EXPORT SUPPORT BUNDLE, OPEN LOGS, COPY REPORT ID and START
// SAFE MODE.
struct DesktopCrashRecoveryActions
{
    std::function<void()> exportSupportBundle;
    std::function<void()> openLogs;
    std::function<void()> copyReportId;
    std::function<void()> startSafeMode;
};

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
    virtual void showCrashRecovery(const juce::String& previousSessionId, const juce::File& keptSessionMarker,
                                   DesktopCrashRecoveryActions actions)
        = 0;
    // The crash card's status line; and the card hidden, its actions dropped.
    virtual void setCrashRecoveryStatus(const juce::String&) {}
    virtual void closeCrashRecovery() {}

    // The timeline's record-armed audio tracks and the input each records from ("device:0"
    // when nothing was chosen).
    virtual std::set<std::uint64_t> armedAudioTrackIds() const { return {}; }
    virtual juce::String audioTrackInputSourceId(std::uint64_t) const { return "device:0"; }
    // Mixers, pad strips and effect editors show values automated at this tick, or the stored
    // values without one.
    virtual void setAutomationPlaybackTick(std::optional<std::int64_t>) {}
    // The MIXER page reads the mix values again, after a routing publication.
    virtual void refreshMixerValues() {}
    // The timeline's playhead shows the stop position (true) or follows playback (false).
    virtual void setPlayheadVisualReset(bool) {}
    // The problem overlay, for a background job that failed.
    virtual void showImportError(const juce::String&) {}
    // The problem overlay titled "NOLK STUDIO", with its heading and text.
    virtual void showProblem(const juce::String& /*heading*/, const juce::String& /*text*/) {}
    // The song timeline draws its clips again.
    virtual void repaintTimeline() {}

    // MIDI input: the footer monitor's line, the pad grid the user sees (its mode and its
    // CHORDS, LEVELS and SLICES cells, 0..15) and the timeline's armed instrument track (0: none).
    virtual void setMidiMonitorText(const juce::String&) {}
    virtual DesktopPadMode padModeOnScreen() const { return DesktopPadMode::pads; }
    virtual void triggerChordsPadIndex(unsigned, bool) {}
    virtual void triggerLevelsPadIndex(unsigned, bool) {}
    virtual void triggerSlicePadIndex(unsigned) {}
    virtual std::uint64_t armedInstrumentTrackId() const { return 0; }
};

} // namespace nolk::desktop
