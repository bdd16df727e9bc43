/*
 * Drops open gestures and, when the project itself was replaced, the undo history with them. A
 * replacement shows as a change in the session's replacement count since the last look. The path
 * for finished project operations skips that test and clears in every case.
 */
#include "desktop/controller/undo/DesktopUndoStateReset.h"

#include "desktop/controller/DesktopUndoRedoService.h"
#include "desktop/controller/undo/DesktopPadUndoRecorder.h"
#include "desktop/controller/undo/DesktopProjectUndoGesture.h"
#include "desktop/controller/undo/DesktopSequencerUndoRecorder.h"
#include "runtime/ProjectSession.h"

namespace nolk::desktop
{

// Starts from the current count, so the project already in the session is not taken for a
// replacement.
DesktopUndoStateReset::DesktopUndoStateReset(Sources sourcesToUse)
    : sources(sourcesToUse), seenReplacements(sourcesToUse.session.getWholeProjectReplacementCount())
{
}

bool DesktopUndoStateReset::resetAfterModelChange()
{
    const auto replacements = sources.session.getWholeProjectReplacementCount();
    const bool replaced = replacements != seenReplacements;
    // Stored before the early return below, so a replacement seen during a busy gesture, an undo
    // or a redo is used up here and does not empty the history at a later, unrelated change.
    seenReplacements = replacements;

    sources.padUndoRecorder.dropPadUndoGesture();
    sources.sequencerUndoRecorder.dropSequencerUndoGesture();
    if (sources.resetRecordedAuditions)
        sources.resetRecordedAuditions();

    if (!replaced || sources.projectGesture.isProjectGestureBusy()
        || sources.undoService.undoManager.isPerformingUndoRedo())
        return false;
    sources.projectGesture.dropProjectSnapshotUndoGesture();
    sources.undoService.clearHistory();
    if (sources.forgetMidiLearn)
        sources.forgetMidiLearn();
    return true;
}

void DesktopUndoStateReset::resetAfterProjectOperation()
{
    sources.padUndoRecorder.dropPadUndoGesture();
    sources.sequencerUndoRecorder.dropSequencerUndoGesture();
    if (sources.resetRecordedAuditions)
        sources.resetRecordedAuditions();
    sources.projectGesture.dropProjectSnapshotUndoGesture();
    sources.undoService.clearHistory();
    if (sources.forgetMidiLearn)
        sources.forgetMidiLearn();
}

} // namespace nolk::desktop
