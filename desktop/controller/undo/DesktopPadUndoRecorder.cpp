/*
 * Records pad edits as undo steps by comparing a pad's current state with a baseline stored under
 * its id. A refresh fills the baselines, a capture records the difference and replaces that pad's
 * baseline, and the gesture flag decides whether the capture opens its own transaction or joins
 * the one begun with the gesture. Baselines must exist before an edit is reported, because a pad
 * without one gets a baseline but no step.
 */
#include "desktop/controller/undo/DesktopPadUndoRecorder.h"

#include "desktop/controller/DesktopUndoRedoService.h"
#include "desktop/controller/undo/DesktopUndoTargetLabels.h"
#include "desktop/controller/undo/PadTrackSnapshotUndoAction.h"
#include "desktop/controller/undo/UndoAssetReferences.h"
#include "desktop/controller/undo/PadUndoStepNames.h"
#include "runtime/ProjectSession.h"

namespace nolk::desktop
{

DesktopPadUndoRecorder::DesktopPadUndoRecorder(runtime::ProjectSession& sessionToWatch,
                                               DesktopUndoRedoService& service)
    : session(sessionToWatch), undoService(service)
{
    // The session may outlive this recorder and the service; the steps may outlive them too.
    session.setUndoHistoryAssetPaths([weak = std::weak_ptr<UndoAssetReferences>(undoService.assetReferences())] {
        // Holding only a weak pointer keeps this callback valid after the references are gone; it
        // then reports an empty list.
        const auto references = weak.lock();
        return references != nullptr ? references->allPaths() : std::optional<std::vector<std::string>>(
                                                                    std::vector<std::string> {});
    });
}

DesktopPadUndoRecorder::~DesktopPadUndoRecorder() = default;

void DesktopPadUndoRecorder::refreshPadUndoSnapshots()
{
    padUndoSnapshots.clear();
    for (const auto& group : session.getProject().groups())
        for (const auto& pad : group.padTracks())
            padUndoSnapshots.insert_or_assign(pad.id(), padUndoSnapshotOf(pad));
}

void DesktopPadUndoRecorder::capturePadUndoSnapshotChange(const domain::PadTrackId& padTrackId)
{
    auto current = padUndoSnapshotFor(session, padTrackId);
    if (!current)
    {
        // The pad no longer exists. If its id returns later, the first capture finds no baseline
        // and records nothing.
        padUndoSnapshots.erase(padTrackId);
        return;
    }

    const auto baseline = padUndoSnapshots.find(padTrackId);
    if (baseline != padUndoSnapshots.end() && !padUndoSnapshotsEqual(baseline->second, *current)
        && !undoService.undoManager.isPerformingUndoRedo())
    {
        auto name = padUndoTransactionName(padTrackId, baseline->second, *current);
        // Inside a gesture, a drag from 1 to 2 to 3 adds two actions, 1 to 2 and 2 to 3, to one
        // transaction, so a single undo takes back both.
        undoService.recordAlreadyPerformed(
            std::make_unique<PadTrackSnapshotUndoAction>(session, padTrackId, baseline->second, *current, true),
            name,
            !gestureOpen);
    }
    // Comes last, since the comparison and the action above read the old baseline.
    padUndoSnapshots.insert_or_assign(padTrackId, std::move(*current));
}

void DesktopPadUndoRecorder::beginPadUndoGesture()
{
    if (gestureOpen || undoService.undoManager.isPerformingUndoRedo())
        return;
    gestureOpen = true;
    if (DesktopUndoRedoService::onMessageThread())
        undoService.undoManager.beginNewTransaction(pendingGestureName());
}

void DesktopPadUndoRecorder::endPadUndoGesture()
{
    if (!gestureOpen)
        return;
    gestureOpen = false;
    // Opening an unnamed transaction keeps the next edit out of the finished gesture's step.
    if (DesktopUndoRedoService::onMessageThread())
        undoService.undoManager.beginNewTransaction();
}

juce::String DesktopPadUndoRecorder::padUndoTransactionName(const domain::PadTrackId& padTrackId,
                                                            const PadTrackUndoSnapshot& before,
                                                            const PadTrackUndoSnapshot& after) const
{
    // The qualifier selects the free function; the bare name would find this member instead.
    return desktop::padUndoTransactionName(padUndoTargetLabel(session, padTrackId), before, after);
}

juce::String DesktopPadUndoRecorder::pendingGestureName() const
{
    const auto* selected = session.selectedPadTrack();
    if (selected == nullptr)
        return "Edit pad waveform";
    return "Edit waveform for " + padUndoTargetLabel(session, selected->id());
}

} // namespace nolk::desktop
