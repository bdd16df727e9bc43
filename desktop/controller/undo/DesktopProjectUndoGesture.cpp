/*
 * Brackets a project-wide edit between two snapshots and records them as one undo action. Begin
 * stores the start and opens a named transaction; finish takes the second snapshot, records both
 * and refreshes the other recorders' baselines, while the cancels drop the start or reapply it.
 * Three flags steer this: open admits one gesture at a time, owned shuts out the plain finish and
 * cancels, and busy marks an operation in progress.
 */
#include "desktop/controller/undo/DesktopProjectUndoGesture.h"

#include "desktop/controller/DesktopUndoRedoService.h"
#include "desktop/controller/undo/ProjectSnapshotUndoAction.h"
#include "runtime/SessionSequencerEngine.h"

namespace nolk::desktop
{

DesktopProjectUndoGesture::DesktopProjectUndoGesture(Sources sourcesToUse) : sources(std::move(sourcesToUse))
{
    attachTo(sources.undoService.assetReferences());
}

bool DesktopProjectUndoGesture::appendAssetPaths(std::vector<std::string>& paths) const
{
    // With no start held there is nothing to name, which counts as success.
    return !projectGestureStart.has_value() || appendProjectUndoSnapshotAssetPaths(*projectGestureStart, paths);
}

bool DesktopProjectUndoGesture::isUndoOrRedoRunning() const
{
    return sources.undoService.undoManager.isPerformingUndoRedo();
}

void DesktopProjectUndoGesture::beginProjectSnapshotUndoGesture(const juce::String& name)
{
    if (projectGestureOpen || isUndoOrRedoRunning())
        return;
    // Reads the previous lastTaken to share storage, so it has to run before that field is
    // replaced.
    projectGestureStart = takeProjectUndoSnapshot(sources.session, sources.sequencer, lastTaken ? &*lastTaken : nullptr);
    lastTaken = projectGestureStart->project.copySharingWith(&projectGestureStart->project);
    projectGestureName = name;
    projectGestureOpen = true;
    projectGestureBusy = true;
    if (DesktopUndoRedoService::onMessageThread())
        sources.undoService.undoManager.beginNewTransaction(projectGestureName);
}

void DesktopProjectUndoGesture::finishProjectSnapshotUndoGesture(const juce::String& name)
{
    if (projectGestureOpen && !projectGestureOwned)
        finish(name);
}

bool DesktopProjectUndoGesture::beginOwnedProjectSnapshotUndoGesture(const juce::String& name)
{
    if (projectGestureOpen || isUndoOrRedoRunning())
        return false;
    beginProjectSnapshotUndoGesture(name);
    // The plain begin returns nothing, so the open flag tells whether it took effect.
    projectGestureOwned = projectGestureOpen;
    return projectGestureOwned;
}

void DesktopProjectUndoGesture::finishOwnedProjectSnapshotUndoGesture(const juce::String& name)
{
    if (isProjectGestureOwned())
        finish(name);
}

void DesktopProjectUndoGesture::cancelOwnedProjectSnapshotUndoGesture()
{
    if (isProjectGestureOwned())
        close(BusyAfterClose::cleared);
}

void DesktopProjectUndoGesture::finish(const juce::String& name)
{
    // Taken even during an undo or redo, when no step follows, because the baseline refresh below
    // needs the sequencer text.
    auto after = takeProjectUndoSnapshot(sources.session, sources.sequencer, lastTaken ? &*lastTaken : nullptr);
    lastTaken = after.project.copySharingWith(&after.project);
    projectGestureOpen = false;
    projectGestureBusy = false;
    projectGestureOwned = false;

    // Recording the step leaves the engine as it is, so this text is still its state after it.
    domain::SharedText sequencerTextNow;
    if (!isUndoOrRedoRunning() && projectGestureStart.has_value())
    {
        // The step keeps a copy of its own.
        sequencerTextNow = after.sequencerStateJson;
        // Begin with A and finish with an empty name records A; finish with B records B.
        const auto stepName = name.isNotEmpty() ? name : projectGestureName;
        sources.undoService.recordAlreadyPerformed(
            std::make_unique<ProjectSnapshotUndoAction>(sources.session, sources.sequencer,
                                                        std::move(*projectGestureStart), std::move(after)),
            stepName, DesktopUndoRedoService::intoOpenStep);
    }
    else
        sequencerTextNow = std::move(after.sequencerStateJson);

    // Moving the snapshot out leaves the optional engaged, so without this reset appendAssetPaths
    // would go on reading the moved-from start.
    projectGestureStart.reset();
    projectGestureName.clear();
    if (sources.refreshUndoBaselines)
        sources.refreshUndoBaselines(std::move(sequencerTextNow));
    if (DesktopUndoRedoService::onMessageThread())
        sources.undoService.undoManager.beginNewTransaction();
}

void DesktopProjectUndoGesture::close(BusyAfterClose busy)
{
    projectGestureOpen = false;
    projectGestureOwned = false;
    projectGestureBusy = busy == BusyAfterClose::kept;
    projectGestureStart.reset();
    projectGestureName.clear();
    // Runs once the gesture's own state is cleared, so a callback that asks finds it closed.
    if (sources.onCancelled)
        sources.onCancelled();
    // The provisional step holds no action, so nothing of it stays in the history.
    if (DesktopUndoRedoService::onMessageThread())
        sources.undoService.undoManager.beginNewTransaction();
}

void DesktopProjectUndoGesture::cancelProjectSnapshotUndoGesture()
{
    if (projectGestureOpen && !projectGestureOwned)
        close(BusyAfterClose::cleared);
}

void DesktopProjectUndoGesture::cancelProjectSnapshotUndoGestureAndRestoreStart()
{
    if (!projectGestureOpen || projectGestureOwned)
        return;
    // Moved out first because close resets the member, which would lose the state to restore.
    auto start = std::move(projectGestureStart);
    // Busy until the restore is done: it replaces the project, which would otherwise reset
    // the history recorded before this gesture.
    close(BusyAfterClose::kept);
    if (start.has_value())
    {
        applyProjectUndoSnapshot(sources.session, sources.sequencer, *start);
        // The engine's own text of what it took back: the start's may be written otherwise.
        if (sources.refreshUndoBaselines)
            sources.refreshUndoBaselines(sources.sequencer.saveSequencerStateText());
    }
    projectGestureBusy = false;
}

// Unlike close, this neither calls onCancelled nor opens a transaction.
void DesktopProjectUndoGesture::dropProjectSnapshotUndoGesture()
{
    projectGestureOpen = false;
    projectGestureOwned = false;
    projectGestureBusy = false;
    projectGestureStart.reset();
    projectGestureName.clear();
    // The history it was kept for goes: nothing is to share with it any more.
    lastTaken.reset();
}

DesktopProjectUndoGesture::ScopedBusy::ScopedBusy(DesktopProjectUndoGesture& gestureToHold)
    : gesture(gestureToHold), previous(gestureToHold.projectGestureBusy)
{
    gesture.projectGestureBusy = true;
}

DesktopProjectUndoGesture::ScopedBusy::~ScopedBusy()
{
    // Restoring the earlier value lets holders nest: an inner one puts back true, and the outer
    // one then puts back false if the flag was clear before it.
    gesture.projectGestureBusy = previous;
}

} // namespace nolk::desktop
