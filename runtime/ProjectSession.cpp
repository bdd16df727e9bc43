/*
 * Looks up parts of the live project model, changes the playback target, transport and MIDI
 * mappings, and tells listeners what changed. A model edit runs in a fixed order: change the
 * model, advance the revision through markChanged, then call the listeners, so that they read the
 * new state and generation. Transport changes and the plain notify methods leave the revision
 * alone, so whoever edits the model before calling one of those must mark it. Sequencer edits
 * happen in the engine first and reach the project when markSequencerStateDirty stores the
 * engine's state.
 */
#include "runtime/ProjectSession.h"

#include "runtime/TimelineTrackRules.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/SequencerPatternEngine.h"
#include "sequencer/SequencerSequenceEngine.h"

#include <algorithm>
#include <utility>

namespace nolk::runtime
{

ProjectSession::ProjectSession(domain::ProjectModel model, project::ProjectLibraryService libraryToUse)
    : library(std::move(libraryToUse)),
      project(std::move(model)),
      packageLocations(library.operationsDirectory())
{
    // The default selection names pad 1 of group 1, which the given model need not contain, so the
    // group's first actual pad replaces it. With no such group, or one without pads, the default
    // stays and selectedPadTrack may give null.
    if (const auto* group = findGroup(selection.groupId); group != nullptr && ! group->padTracks().empty())
        selection.padTrackId = group->padTracks().front().id();
}

ProjectSession::~ProjectSession()
{
    // Runs before any member is destroyed, because jobs still in the queue may reach them.
    jobQueue.shutDown();
}

bool ProjectSession::hasCurrentProjectLocation() const
{
    return packageLocations.hasPackage();
}

// --- Queries ----------------------------------------------------------------------------------

const domain::GroupModel* ProjectSession::findGroup(domain::GroupId id) const
{
    for (const auto& group : project.groups())
        if (group.id() == id)
            return &group;
    return nullptr;
}

// Searches the pads of every group by full id and does not use the id to pick the group. The first
// match wins; an unknown id gives null.
const domain::PadTrackModel* ProjectSession::findPadTrack(const domain::PadTrackId& id) const
{
    for (const auto& group : project.groups())
        for (const auto& pad : group.padTracks())
            if (pad.id() == id)
                return &pad;
    return nullptr;
}

const domain::AudioTrackModel* ProjectSession::findAudioTrack(std::uint64_t id) const
{
    return findTimelineTrack(project, id);
}

const domain::GroupModel* ProjectSession::findGroupForPad(const domain::PadTrackId& id) const
{
    for (const auto& group : project.groups())
        for (const auto& pad : group.padTracks())
            if (pad.id() == id)
                return &group;
    return nullptr;
}

// An unknown pad gives a default-constructed GroupId rather than an error.
domain::GroupId ProjectSession::findGroupIdForPad(const domain::PadTrackId& id) const
{
    const auto* group = findGroupForPad(id);
    return group != nullptr ? group->id() : domain::GroupId {};
}

// The mutable finds look up the part first and only then take the mutable path to it, so that
// every change goes through the holders' mutable paths, which give a part storage of its own
// before it changes, never through a const_cast of storage another copy may read.
domain::PadTrackModel* ProjectSession::findMutablePadTrack(const domain::PadTrackId& id)
{
    // On this non-const object a plain project.groups() would pick the mutable overload, so even a
    // search that finds nothing would take the mutable path.
    const auto& groups = std::as_const(project).groups();
    for (std::size_t groupIndex = 0; groupIndex < groups.size(); ++groupIndex)
    {
        const auto& pads = groups[groupIndex].padTracks();
        for (std::size_t padIndex = 0; padIndex < pads.size(); ++padIndex)
            if (pads[padIndex].id() == id)
                return &project.groups()[groupIndex].padTracks()[padIndex];
    }
    return nullptr;
}

domain::GroupModel* ProjectSession::findMutableGroup(domain::GroupId id)
{
    const auto& groups = std::as_const(project).groups();
    for (std::size_t index = 0; index < groups.size(); ++index)
        if (groups[index].id() == id)
            return &project.groups()[index];
    return nullptr;
}

domain::AudioTrackModel* ProjectSession::findMutableAudioTrack(std::uint64_t id)
{
    const auto* found = findAudioTrack(id);
    if (found == nullptr)
        return nullptr;
    // The distance from the start of the contiguous track storage is the index: a track found at
    // data() + 2 has index 2. It has to be worked out before the mutable access below, which may
    // move the tracks to new storage and leave found pointing at the old one.
    const auto index = static_cast<std::size_t>(found - std::as_const(project).audioTracks().data());
    return &project.audioTracks()[index];
}

// --- Mutators ---------------------------------------------------------------------------------

void ProjectSession::markChanged()
{
    revision.markChanged();
}

bool ProjectSession::setActivePlaybackTarget(domain::PlaybackTarget target)
{
    // Choosing the target that is already active must not make the project dirty or turn the
    // results of running jobs stale.
    if (project.activePlaybackTarget() == target)
        return false;

    project.setActivePlaybackTarget(std::move(target));
    markChanged();
    callListeners([this](Listener& l) { l.projectPlaybackTargetChanged(*this); });
    return true;
}

void ProjectSession::stopTransport()
{
    const auto old = transport.getSnapshot();
    transport.stop();
    // Held notes are dropped even when the transport was already stopped; only the notification
    // depends on a real change.
    heldLiveRecordings.clear();

    if (old != TransportState::stopped)
        callListeners([this](Listener& l) { l.projectTransportChanged(*this); });
}

void ProjectSession::playTransport()
{
    const auto old = transport.getSnapshot();
    transport.play();

    // Compared after the call, so that a play that leaves the state as it was tells nobody.
    if (transport.getSnapshot() != old)
        callListeners([this](Listener& l) { l.projectTransportChanged(*this); });
}

void ProjectSession::toggleRecordArm()
{
    const auto old = transport.getSnapshot();
    transport.toggleRecordArm();

    // Once recording is off, no held note may wait for its release any longer. A toggle that
    // leaves recording on keeps them.
    if (! transport.isRecording())
        heldLiveRecordings.clear();

    if (transport.getSnapshot() != old)
        callListeners([this](Listener& l) { l.projectTransportChanged(*this); });
}

void ProjectSession::killAllAudioNow(SessionSequencerEngine* engine)
{
    // Listeners hear of the stop before the engine is silenced. The panic call at the end goes out
    // even without an engine or with the transport already stopped.
    stopTransport();

    if (engine != nullptr)
        engine->killAllAudioNow();

    callListeners([this](Listener& l) { l.projectAudioPanicTriggered(*this); });
}

bool ProjectSession::setMidiMappings(std::vector<domain::MidiMapping> mappings)
{
    // The model decides whether anything changes; on false nothing is marked and no listener is
    // called. The two methods below follow the same pattern.
    if (! project.setMidiMappings(std::move(mappings)))
        return false;

    markChanged();
    callListeners([this](Listener& l) { l.projectModelChanged(*this); });
    return true;
}

bool ProjectSession::setMidiMapping(domain::MidiMapping mapping)
{
    if (! project.setMidiMapping(std::move(mapping)))
        return false;

    markChanged();
    callListeners([this](Listener& l) { l.projectModelChanged(*this); });
    return true;
}

bool ProjectSession::removeMidiMappingForParameter(const domain::MidiMappedParameter& parameter)
{
    if (! project.removeMidiMappingForParameter(parameter))
        return false;

    markChanged();
    callListeners([this](Listener& l) { l.projectModelChanged(*this); });
    return true;
}

// --- Listeners --------------------------------------------------------------------------------

void ProjectSession::addListener(Listener& listener)
{
    listeners.add(listener);
}

void ProjectSession::removeListener(Listener& listener)
{
    listeners.remove(listener);
}

void ProjectSession::markDirtyAndNotifyPad(const domain::PadTrackId& id)
{
    markChanged();
    notifyPadTrackChanged(id);
}

void ProjectSession::notifyPadTrackChanged(const domain::PadTrackId& id)
{
    callListeners([this, &id](Listener& l) { l.projectPadTrackChanged(*this, id); });
}

void ProjectSession::notifyWholeProjectReplaced()
{
    // Counted first, so that a listener comparing the count inside projectModelChanged already
    // sees a replacement and not an edit in place. The dirty flag and generation are not touched
    // here; the caller sets them.
    revision.countWholeProjectReplacement();
    callListeners([this](Listener& l) { l.projectModelChanged(*this); });
    callListeners([this](Listener& l) { l.projectSelectionChanged(*this); });
    callListeners([this](Listener& l) { l.projectSequencerChanged(*this); });
    callListeners([this](Listener& l) { l.projectPlaybackTargetChanged(*this); });
    callListeners([this](Listener& l) { l.projectMixerChanged(*this); });
}

void ProjectSession::notifyMixerChanged()
{
    callListeners([this](Listener& l) { l.projectMixerChanged(*this); });
}

void ProjectSession::notifyMixerChangedAsync()
{
    juce::MessageManager::callAsync([session = this, weakAlive = livenessFlag()]
                                    {
                                        const auto flag = weakAlive.lock();
                                        // The raw session pointer may dangle by the time this
                                        // runs, so the flag is checked before it is used. An
                                        // expired flag means the session is gone, a false one that
                                        // its shutdown has begun.
                                        if (flag != nullptr && flag->load())
                                            session->notifyMixerChanged();
                                    });
}

void ProjectSession::notifyMixerParametersChanged()
{
    // A listener that does not override this callback gets projectMixerChanged instead, through
    // the default in Listener.
    callListeners([this](Listener& l) { l.projectMixerParametersChanged(*this); });
}

void ProjectSession::notifyInsertEffectParametersChanged(MixerInsertTarget target, const std::string& effectId,
                                                         int parameterIndex)
{
    // Falls back to projectMixerParametersChanged in listeners that do not override it. Capturing
    // by reference relies on the listeners being called before this method returns.
    callListeners([&](Listener& l) { l.projectInsertEffectParametersChanged(*this, target, effectId, parameterIndex); });
}

void ProjectSession::notifyAutomationChanged()
{
    callListeners([this](Listener& l) { l.projectAutomationChanged(*this); });
}

// --- Sequencer state --------------------------------------------------------------------------

void ProjectSession::markSequencerStateDirty(SessionSequencerEngine& engine, bool resync)
{
    // The resync comes before the state is stored; otherwise the project would keep reference
    // clips derived from the patterns as they were before the edit.
    if (resync)
    {
        const bool changed = engine.sequencerArrangement().syncSequenceBlockPatternReferenceClips(
            engine.sequencerPatternEngine(), engine.sequencerSequenceEngine());
        // The song snapshot is rebuilt only when clips really changed and the song is the active
        // target.
        if (changed && project.activePlaybackTarget().isSong())
            engine.refreshSequencerPlaybackSongSnapshot();
    }

    sequencerTextSource.storeEngineState(project, engine);
    markChanged();
    callListeners([this](Listener& l) { l.projectSequencerChanged(*this); });
}

void ProjectSession::markSequencerStateDirty()
{
    // The generation stays the same, so a background job already running does not find its result
    // stale because of this call.
    revision.markDirty();
    callListeners([this](Listener& l) { l.projectSequencerChanged(*this); });
}

// Fits the pattern into the active sequence, and returns true only when that changed the sequence.
// It marks and notifies nothing; that is left to the caller.
bool ProjectSession::syncPatternWithActiveSequence(SessionSequencerEngine& engine, std::uint64_t patternId)
{
    const auto target = project.activePlaybackTarget();
    if (! target.isSequence() || ! target.sequenceNumber().has_value())
        return false;

    const auto number = target.sequenceNumber()->value();
    auto& sequences = engine.sequencerSequenceEngine();
    if (! sequences.hasSequence(number))
        return false;

    // The engine can accept the call without changing anything, so the revision decides: 7 before
    // and 7 after counts as no change and gives false.
    const auto revisionBefore = sequences.getRevision();
    if (! sequences.setPatternLaneToFillSequence(engine.sequencerPatternEngine(), number, patternId)
        || sequences.getRevision() == revisionBefore)
        return false;

    // Playback is pointed at the changed sequence, then the song's reference clips are derived
    // again from it.
    engine.setSequencerPlaybackSequenceNumber(number);
    engine.sequencerArrangement().syncSequenceBlockPatternReferenceClips(engine.sequencerPatternEngine(), sequences);
    return true;
}

bool ProjectSession::shouldPreservePlayingSongPlaybackTarget(const SessionSequencerEngine& engine) const
{
    // Either sign of playing is enough, since the session's transport and the engine's sequencer
    // keep separate states.
    return project.activePlaybackTarget().isSong() && (transport.isPlaying() || engine.isSequencerTransportPlaying());
}

// --- Jobs -------------------------------------------------------------------------------------

void ProjectSession::addJob(std::unique_ptr<juce::ThreadPoolJob> job)
{
    // Ownership moves to the queue, so the caller must not keep using the job.
    jobQueue.add(std::move(job));
}

void ProjectSession::drainJobs()
{
    jobQueue.drain();
}

} // namespace nolk::runtime
