/*
 * Pairs a whole-project step with the package location of each side, switching the location first
 * and then handing over to the content step.
 */
#include "desktop/controller/undo/ProjectLoadUndoAction.h"

#include "runtime/ProjectSession.h"

namespace nolk::desktop
{

ProjectLoadUndoAction::ProjectLoadUndoAction(runtime::ProjectSession& sessionToUse,
                                             runtime::SessionSequencerEngine& engine, ProjectUndoSnapshot before,
                                             juce::File previousLocation, ProjectUndoSnapshot after,
                                             juce::File loadedLocation)
    : session(sessionToUse),
      content(sessionToUse, engine, std::move(before), std::move(after)),
      locationBefore(std::move(previousLocation)),
      locationAfter(std::move(loadedLocation))
{
}

bool ProjectLoadUndoAction::perform()
{
    // Recorded once the load is done: the content's own first perform skips itself too.
    if (!recordedAfterLoad)
        session.replaceAssetPackageLocation(locationAfter);
    // Cleared on the first call, which also uses up the content's own skip flag, so both flags
    // stay in step. A later perform is a redo and must set the loaded location again.
    recordedAfterLoad = false;
    return content.perform();
}

bool ProjectLoadUndoAction::undo()
{
    session.replaceAssetPackageLocation(locationBefore);
    return content.undo();
}

} // namespace nolk::desktop
