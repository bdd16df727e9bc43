/*
 * Takes the project, sequencer state and both send mixes out of a session as one value, and writes
 * such a value back.
 */
#include "desktop/controller/undo/ProjectUndoSnapshot.h"

#include "runtime/AudioAssetUsage.h"
#include "runtime/ProjectSession.h"

namespace nolk::desktop
{

ProjectUndoSnapshot takeProjectUndoSnapshot(const runtime::ProjectSession& session,
                                            runtime::SessionSequencerEngine& sequencer,
                                            const domain::ProjectModel* previous)
{
    // Nothing may edit the sequencer between this call and keepSequencerState below, because a
    // restore treats the text and the kept value as the same state.
    auto text = sequencer.saveSequencerStateText();
    return { session.getProject().copySharingWith(previous), std::move(text), sequencer.keepSequencerState(),
             session.sendMixState(0), session.sendMixState(1) };
}

bool applyProjectUndoSnapshot(runtime::ProjectSession& session, runtime::SessionSequencerEngine& sequencer,
                              const ProjectUndoSnapshot& snapshot)
{
    // Empty text stands for a sequencer that was cleared, which only the text path clears
    // (transport and content reset); a value would load a state in its place.
    const bool restored = snapshot.sequencerState != nullptr && ! snapshot.sequencerStateJson.empty()
                              ? session.restoreProjectUndoSnapshot(snapshot.project, *snapshot.sequencerState, sequencer)
                              : session.restoreProjectUndoSnapshot(snapshot.project,
                                                                   snapshot.sequencerStateJson.toString(), sequencer);
    // Each result gets its own variable because || stops at the first true: with the calls written
    // into the return line, a restored model would leave both mixes as they were.
    const bool sendA = session.setSendMixState(0, snapshot.sendAMix);
    const bool sendB = session.setSendMixState(1, snapshot.sendBMix);
    return restored || sendA || sendB;
}

bool appendProjectUndoSnapshotAssetPaths(const ProjectUndoSnapshot& snapshot, std::vector<std::string>& paths)
{
    // The names go into their own list first, so paths is untouched when this returns false. Names
    // already in paths are appended again.
    const auto named = runtime::assetPathsNamedByProject(snapshot.project, snapshot.sequencerStateJson.toString());
    if (!named.has_value())
        return false;
    paths.insert(paths.end(), named->begin(), named->end());
    return true;
}

} // namespace nolk::desktop
