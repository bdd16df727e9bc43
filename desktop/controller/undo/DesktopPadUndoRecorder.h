#pragma once

#include "desktop/controller/undo/PadTrackUndoSnapshot.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>

namespace nolk::desktop
{

class DesktopUndoRedoService;

// Turns pad edits into undo steps without editors building commands: it keeps a baseline of
// every pad, compares a pad with it whenever the session reports the pad changed, and records
// the difference as a named step. A gesture keeps a continuous edit (a knob drag) in one step,
// listed once under the name of its latest change. Message thread only.
class DesktopPadUndoRecorder
{
public:
    // Also tells the session which audio files the steps of the undo history still name
    // (DesktopUndoRedoService::assetReferences), so that a save keeps them.
    DesktopPadUndoRecorder(runtime::ProjectSession& session, DesktopUndoRedoService& undoService);
    ~DesktopPadUndoRecorder();

    // Takes every pad's baseline again from the project.
    void refreshPadUndoSnapshots();
    // After a pad change notification: records a step when the pad differs from its baseline
    // (never during an undo or redo), then moves the baseline on in every case.
    void capturePadUndoSnapshotChange(const domain::PadTrackId& padTrackId);
    // A second begin while one is open, or a begin during an undo or redo, does nothing.
    void beginPadUndoGesture();
    void endPadUndoGesture();
    // Forgets an open gesture without closing its step (the history is being reset).
    void dropPadUndoGesture() noexcept { gestureOpen = false; }
    bool isPadUndoGestureOpen() const noexcept { return gestureOpen; }

    juce::String padUndoTransactionName(const domain::PadTrackId& padTrackId, const PadTrackUndoSnapshot& before,
                                        const PadTrackUndoSnapshot& after) const;
    // The name a gesture's step carries until its first change names it.
    juce::String pendingGestureName() const;

private:
    runtime::ProjectSession& session;
    DesktopUndoRedoService& undoService;
    std::map<domain::PadTrackId, PadTrackUndoSnapshot> padUndoSnapshots;
    bool gestureOpen = false;
};

} // namespace nolk::desktop
