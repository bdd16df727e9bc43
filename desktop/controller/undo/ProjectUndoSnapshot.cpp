#include "desktop/controller/undo/ProjectUndoSnapshot.h"

#include "runtime/ProjectSession.h"

namespace nolk::desktop
{

ProjectUndoSnapshot takeProjectUndoSnapshot(const runtime::ProjectSession& session,
                                            runtime::SessionSequencerEngine& sequencer)
{
    return { session.getProject(), sequencer.saveSequencerStateJson(), session.sendMixState(0),
             session.sendMixState(1) };
}

bool applyProjectUndoSnapshot(runtime::ProjectSession& session, runtime::SessionSequencerEngine& sequencer,
                              const ProjectUndoSnapshot& snapshot)
{
    const bool restored = session.restoreProjectUndoSnapshot(snapshot.project, snapshot.sequencerStateJson, sequencer);
    const bool sendA = session.setSendMixState(0, snapshot.sendAMix);
    const bool sendB = session.setSendMixState(1, snapshot.sendBMix);
    return restored || sendA || sendB;
}

} // namespace nolk::desktop
