/*
 * Moves one pad between two stored states by writing source, insert chain and mix through the
 * session, in that order. Undo applies the first state and redo the second. The session is held by
 * reference and must outlive the step.
 */
#include "desktop/controller/undo/PadTrackSnapshotUndoAction.h"

#include "runtime/ProjectSession.h"

namespace nolk::desktop
{

PadTrackSnapshotUndoAction::PadTrackSnapshotUndoAction(runtime::ProjectSession& sessionToUse,
                                                       domain::PadTrackId padTrackId, PadTrackUndoSnapshot beforeState,
                                                       PadTrackUndoSnapshot afterState, bool performed)
    : session(sessionToUse),
      pad(std::move(padTrackId)),
      before(std::move(beforeState)),
      after(std::move(afterState)),
      alreadyPerformed(performed)
{
}

bool PadTrackSnapshotUndoAction::perform()
{
    if (alreadyPerformed)
    {
        alreadyPerformed = false;
        return true;
    }
    return apply(after);
}

bool PadTrackSnapshotUndoAction::undo()
{
    return apply(before);
}

// The caller, juce::UndoManager, owns the new step and drops the two old ones. Mute group 0 to 2
// followed by 2 to 5 becomes 0 to 5. It is built with performed false because the manager does not
// perform it on merging, so its next perform is a real redo.
juce::UndoableAction* PadTrackSnapshotUndoAction::createCoalescedAction(juce::UndoableAction* next)
{
    const auto* later = dynamic_cast<PadTrackSnapshotUndoAction*>(next);
    if (later == nullptr || later->pad.value() != pad.value())
        return nullptr;
    auto* merged = new PadTrackSnapshotUndoAction(session, pad, before, later->after, false);
    merged->attachTo(attachedReferences());
    return merged;
}

bool PadTrackSnapshotUndoAction::appendAssetPaths(std::vector<std::string>& paths) const
{
    // A sample present in both states is appended twice.
    for (const auto* snapshot : { &before, &after })
        if (snapshot->source.audioSample)
            paths.push_back(snapshot->source.audioSample->asset.packageRelativeAssetPath);
    return true;
}

bool PadTrackSnapshotUndoAction::apply(const PadTrackUndoSnapshot& snapshot)
{
    if (session.findPadTrack(pad) == nullptr)
        return false;

    const auto& source = snapshot.source;
    bool sourceRestored = false;
    // MIDI and plugin kinds without a payload are restored with a default one; an audio kind
    // without a sample clears the pad.
    if (source.kind == domain::PadSourceKind::midiInstrument)
        sourceRestored = session.setPadSource(
            pad, domain::PadSource::midiInstrumentSource(source.midiInstrument.value_or(domain::MidiInstrumentSource {})));
    else if (source.kind == domain::PadSourceKind::instrumentPlugin && source.instrumentPlugin)
        sourceRestored = session.assignInstrumentPluginToPad(pad, *source.instrumentPlugin);
    else if (source.kind == domain::PadSourceKind::instrumentPlugin)
        sourceRestored = session.setPadSource(
            pad, domain::PadSource::instrumentPluginSource(domain::ExternalPluginInsertState {}));
    else if (source.kind == domain::PadSourceKind::audioSample && source.audioSample)
        sourceRestored = session.assignAudioSampleToPad(pad, *source.audioSample);
    else
        sourceRestored = session.clearPadSource(pad);

    // Runs whatever the source call returned, so one part that reports false does not hold back
    // the others.
    const bool insertsRestored = session.setPadInsertChain(pad, snapshot.insertChain);
    const bool mixRestored = session.setPadMixState(pad, snapshot.mixState);
    if (sourceRestored || insertsRestored || mixRestored)
        return true;
    // Three false results still count as success while the pad exists. juce::UndoManager clears
    // its history when an undo or redo returns false.
    return session.findPadTrack(pad) != nullptr;
}

} // namespace nolk::desktop
