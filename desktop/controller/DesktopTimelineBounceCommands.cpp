/*
 * Bounces a timeline selection to audio by one of two routes. The offline route renders to a
 * temporary file, imports it as a clip on a new or given lane, and then mutes or deletes source
 * clips. The live route serves a MIDI instrument pad: it arms a new track on the pad's audio input
 * and starts the song. Each route wraps its edits in an undo gesture that is cancelled on failure.
 * The live one outlasts the call, so its state waits in ports.liveBounce.active, where
 * cancelActiveMidiInstrumentLiveBounce() finds what it has to put back.
 */
#include "desktop/controller/DesktopTimelineBounceCommands.h"

#include "audio/engine/PadAuditionEngine.h"
#include "audio/engine/RecordingInputSource.h"
#include "domain/InsertEffectChain.h"
#include "domain/PlaybackTarget.h"
#include "runtime/ProjectSession.h"
#include "runtime/SessionSequencerEngine.h"
#include "runtime/TimelineAudioClipRenderResult.h"
#include "runtime/TimelineBounceRenderRequest.h"
#include "runtime/TransportState.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/realtime/PadAddress.h"

namespace nolk::desktop
{

namespace
{
constexpr const char* liveStepName = DesktopMidiInstrumentLiveBounce::undoStepName;

runtime::TimelineBounceRenderRequest renderRequestOf(const TimelineBounceSelection& selection)
{
    runtime::TimelineBounceRenderRequest request;
    request.startTick = selection.startTick;
    request.endTick = selection.endTick;
    request.sequenceBlockIds = selection.sequenceBlockIds;
    request.padClipIds = selection.padClipIds;
    request.audioClipIds = selection.audioClipIds;
    request.midiClipIds = selection.midiClipIds;
    request.playSelectedMuted = false;
    return request;
}

// The temporary render goes however the bounce ended.
struct RenderFileRemoval
{
    juce::File file;
    ~RenderFileRemoval()
    {
        if (file.existsAsFile())
            file.deleteFile();
    }
};
} // namespace

DesktopTimelineBounceCommands::DesktopTimelineBounceCommands(Ports portsToUse) : ports(std::move(portsToUse))
{
}

// An empty result means that the problem has been shown and any partial file deleted, so the
// caller just returns. On success the file passes to the caller, who must remove it.
std::optional<runtime::TimelineAudioClipRenderResult> DesktopTimelineBounceCommands::renderSelection(
    const TimelineBounceSelection& selection)
{
    auto result = ports.render(renderRequestOf(selection));
    if (result.ok)
        return result;
    if (result.file.existsAsFile())
        result.file.deleteFile();
    ports.showBounceProblem(result.message.isNotEmpty() ? result.message : juce::String("Bounce failed."));
    return std::nullopt;
}

void DesktopTimelineBounceCommands::refreshSongSnapshotWhenSongPlays()
{
    // While the song is the playback target, the engine needs a new snapshot to take over an edit
    // of the arrangement. For other targets there is nothing to refresh.
    if (ports.session.getActivePlaybackTarget().isSong())
        ports.engine.refreshSequencerPlaybackArrangementSongSnapshot();
}

void DesktopTimelineBounceCommands::bounceTimelineSelectionToNewTrack(TimelineBounceSelection selection)
{
    if (selection.startTick >= selection.endTick)
        return;
    const auto plan = midiInstrumentLiveBouncePlanForSelection(selection);
    // The choice of route rests on applies alone. A plan that carries a message without it still
    // goes to the offline render.
    if (plan.applies)
    {
        if (plan.message.isNotEmpty())
            ports.showBounceProblem(plan.message);
        else
            startMidiInstrumentLiveBounceToNewTrack(selection, plan, nullptr);
        return;
    }

    const auto rendered = renderSelection(selection);
    if (!rendered)
        return;
    const RenderFileRemoval removal { rendered->file };

    // Opened after the render, so a failed render leaves no gesture behind to cancel.
    ports.beginUndoGesture(newTrackStepName);
    std::uint64_t trackId = 0;
    if (!ports.session.createAudioTrackForSongTimeline(ports.sequencer, trackId, domain::AudioTrackChannelMode::stereo))
    {
        ports.cancelUndoGesture();
        return;
    }
    const auto name = "BOUNCE " + juce::String(trackId);
    ports.session.renameAudioTrack(trackId, name);
    // The import gets either a lane or a track: when the new track already has a lane, that lane
    // and track 0 are passed, otherwise lane 0 and the track's id.
    const auto lane = firstTimelineAudioLaneIdForTrack(trackId);
    const auto import = ports.session.importAudioFileToSongTimeline(rendered->file, selection.startTick,
                                                                    ports.sequencer, lane, lane != 0 ? 0 : trackId, name);
    if (!import.ok)
    {
        if (import.message.isNotEmpty())
            ports.showBounceProblem(import.message);
        // The track made for this bounce goes before the gesture is cancelled, so no empty track
        // stays behind.
        ports.session.deleteAudioTrackFromSongTimeline(ports.sequencer, trackId);
        ports.cancelUndoGesture();
        return;
    }
    // The source audio and MIDI clips stay in the song, muted, so that they do not sound on top of
    // the bounce.
    if (ports.session.setTimelineAudioClipsMuted(ports.sequencer, selection.audioClipIds, true))
        refreshSongSnapshotWhenSongPlays();
    muteTimelineMidiClipsAfterDerivedImport(selection.midiClipIds);
    ports.finishUndoGesture();
}

void DesktopTimelineBounceCommands::bounceTimelineSelectionInPlace(const TimelineBounceSelection& selection,
                                                                   std::uint64_t laneId)
{
    // Lane id 0 stands for no lane, and here no track is created to supply one.
    if (selection.startTick >= selection.endTick || laneId == 0)
        return;
    const auto rendered = renderSelection(selection);
    if (!rendered)
        return;
    const RenderFileRemoval removal { rendered->file };

    ports.beginUndoGesture(inPlaceStepName);
    // The import comes before the deletions: if it fails, the selected clips are still untouched.
    const auto import = ports.session.importAudioFileToSongTimeline(rendered->file, selection.startTick,
                                                                    ports.sequencer, laneId, 0, "BOUNCE");
    if (!import.ok)
    {
        if (import.message.isNotEmpty())
            ports.showBounceProblem(import.message);
        ports.cancelUndoGesture();
        return;
    }
    auto& arrangement = ports.sequencer.sequencerArrangement();
    for (const auto id : selection.audioClipIds)
        arrangement.deleteAudioClip(id);
    // Ids that the arrangement does not hold are skipped. The clips are taken out first and the
    // selected blocks after them.
    for (const auto id : selection.padClipIds)
        if (arrangement.findPadClip(id) != nullptr)
            arrangement.deletePadClipPreservingSequenceBlock(id);
    for (const auto id : selection.midiClipIds)
        arrangement.deleteMidiClip(id);
    for (const auto id : selection.sequenceBlockIds)
        arrangement.deleteSequenceBlock(id);
    // The loops above edit the arrangement directly, so the session is told once, when they are
    // all done.
    ports.session.markSequencerStateDirty(ports.sequencer, runtime::ProjectSession::withoutPatternResync);
    refreshSongSnapshotWhenSongPlays();
    ports.finishUndoGesture();
}

bool DesktopTimelineBounceCommands::muteTimelineMidiClipsAfterDerivedImport(const std::set<std::uint64_t>& midiClipIds)
{
    bool changed = false;
    auto& arrangement = ports.sequencer.sequencerArrangement();
    // The call must stand left of the ||. The other way round, the first muted clip would end the
    // evaluation and the rest would stay audible.
    for (const auto id : midiClipIds)
        changed = arrangement.setMidiClipMuted(id, true) || changed;
    if (!changed)
        return false;
    ports.session.markSequencerStateDirty(ports.sequencer, runtime::ProjectSession::withoutPatternResync);
    refreshSongSnapshotWhenSongPlays();
    return true;
}

std::uint64_t DesktopTimelineBounceCommands::firstTimelineAudioLaneIdForTrack(std::uint64_t trackId) const
{
    const auto& arrangement = ports.sequencer.sequencerArrangement();
    // A lane belongs to the track its output is routed to. The first match in lane order wins, and
    // 0 reports that there is none.
    for (int index = 0; index < arrangement.getAudioLaneCount(); ++index)
        if (const auto* lane = arrangement.getAudioLaneAt(index); lane != nullptr && lane->outputRouteId == trackId)
            return lane->audioLaneId;
    return 0;
}

domain::PadTrackId DesktopTimelineBounceCommands::padTrackIdForGlobalPadIndex(int globalPadIndex)
{
    if (!sequencer::isValidGlobalPadIndex(globalPadIndex))
        return {};
    // The address counts from 0 while the ids count from 1: group index 0 with pad index 3 becomes
    // group 1, pad 4.
    const auto address = sequencer::addressFromGlobalPadIndex(globalPadIndex);
    return domain::PadTrackId(domain::GroupId { static_cast<std::uint16_t>(address.groupIndex + 1) },
                              static_cast<std::uint16_t>(address.padIndex + 1));
}

// Decides whether the selection needs the live route and gathers what that route will use. The
// outcome has two parts: applies says that a MIDI instrument pad is involved, and a message says
// why the bounce can't go ahead. A selection with no such pad returns with applies false, for the
// offline render.
MidiInstrumentLiveBouncePlan DesktopTimelineBounceCommands::midiInstrumentLiveBouncePlanForSelection(
    const TimelineBounceSelection& selection) const
{
    MidiInstrumentLiveBouncePlan plan;
    const auto& arrangement = ports.sequencer.sequencerArrangement();
    auto padClips = selection.padClipIds;
    for (const auto blockId : selection.sequenceBlockIds)
    {
        const auto* block = arrangement.findSequenceBlock(blockId);
        if (block == nullptr)
        {
            plan.message = "Selected sequence block is not available.";
            return plan;
        }
        // Blocks are resolved to their pad clips, so the loop below sees a clip in the same way
        // whether it was selected itself or through its block.
        padClips.insert(block->padClipIds.begin(), block->padClipIds.end());
    }

    bool otherContent = !selection.audioClipIds.empty() || !selection.midiClipIds.empty();
    for (const auto clipId : padClips)
    {
        const auto* clip = arrangement.findPadClip(clipId);
        if (clip == nullptr)
        {
            plan.message = "Selected pad clip is not available.";
            return plan;
        }
        const auto padId = padTrackIdForGlobalPadIndex(clip->globalPadIndex);
        const auto* pad = ports.session.findPadTrack(padId);
        // Other kinds of pad, and clips whose pad is not found, are just noted here. They matter
        // only if an instrument pad turns up as well.
        if (pad == nullptr || pad->source().kind != domain::PadSourceKind::midiInstrument)
        {
            otherContent = true;
            continue;
        }
        const auto& instrument = pad->source().midiInstrument;
        // Set before the checks, so that a pad lacking an output or input is reported to the user
        // and not sent to the offline render.
        plan.applies = true;
        if (!instrument.has_value() || !instrument->hasMidiOutput())
        {
            plan.message = "Selected MIDI instrument pad has no MIDI output.";
            return plan;
        }
        if (!instrument->hasAudioInput())
        {
            plan.message = "Selected MIDI instrument pad has no audio input.";
            return plan;
        }
        // Several clips of one pad are fine. The id starts out invalid, so the first clip passes,
        // and a later clip on a different pad ends the search.
        if (plan.padTrackId.isValid() && plan.padTrackId != padId)
        {
            plan.message = "Live MIDI bounce supports one MIDI instrument pad at a time.";
            return plan;
        }
        plan.padTrackId = padId;
        plan.globalPadIndex = clip->globalPadIndex;
        plan.audioInputFirstChannel = instrument->audioInputFirstChannel;
        plan.latencyCompensationMs = instrument->latencyCompensationMs;
        plan.insertEffects = pad->insertChain().effects;
    }
    // Judged after the loop, because the other content may come before or after the instrument's
    // clip.
    if (plan.applies && otherContent)
        plan.message = "Live MIDI bounce needs a selection containing only one MIDI instrument pad.";
    return plan;
}

// Returns false so that a failed check can end the caller in one statement.
bool DesktopTimelineBounceCommands::refuse(const juce::String& message, juce::String* errorOut)
{
    ports.showBounceProblem(message);
    if (errorOut != nullptr)
        *errorOut = message;
    return false;
}

// The checks come first, while there is still nothing to undo. Then follow the undo gesture, the
// new track and the stored bounce, and from there on a failure has to go through the cancel
// method. True means that playback has started, not that the recording is finished.
bool DesktopTimelineBounceCommands::startMidiInstrumentLiveBounceToNewTrack(const TimelineBounceSelection& selection,
                                                                           const MidiInstrumentLiveBouncePlan& plan,
                                                                           juce::String* errorOut)
{
    auto& engine = ports.engine;
    auto& session = ports.session;
    // There is one slot for an active bounce and one recorder, so a second start would overwrite
    // the state the first needs for its cleanup.
    if (ports.liveBounce.active.has_value() || ports.recorderIsRecording())
        return refuse("A timeline recording or live bounce is already active.", errorOut);
    const auto transport = runtime::TransportState::fromSnapshot(session.getTransportSnapshot());
    if (transport.isPlaying() || engine.isSequencerCountInActive())
        return refuse("Stop playback before starting live MIDI bounce.", errorOut);
    // Written as a negated comparison so that a NaN rate is refused too.
    if (!(ports.deviceSampleRate() > 0.0))
        return refuse("Live MIDI bounce needs an active audio device.", errorOut);
    const auto* pad = session.findPadTrack(plan.padTrackId);
    if (pad == nullptr || !pad->source().midiInstrument.has_value()
        || !ports.ensureMidiOutputOpen(*pad->source().midiInstrument))
        return refuse("Live MIDI bounce could not open the MIDI output.", errorOut);

    // The bounce holds its step open while the song plays: no other gesture may close it.
    if (!ports.beginOwnedUndoGesture(liveStepName))
        return refuse("Live MIDI bounce could not start while another edit is open.", errorOut);
    std::uint64_t trackId = 0;
    if (!session.createAudioTrackForSongTimeline(ports.sequencer, trackId, domain::AudioTrackChannelMode::stereo))
    {
        // The bounce is not stored yet and nothing else has changed, so closing the gesture is all
        // the cleanup needed.
        ports.cancelOwnedUndoGesture();
        return refuse("Could not create an audio track.", errorOut);
    }
    const auto name = "BOUNCE " + juce::String(trackId);
    session.renameAudioTrack(trackId, name);
    // The new track takes over the insert effects that the plan copied from the pad.
    session.setAudioTrackInsertChain(trackId, domain::InsertEffectChain { plan.insertEffects });

    const auto preRoll =
        DesktopMidiInstrumentLiveBounce::latencyTicks(plan.latencyCompensationMs, ports.sequencer.getSequencerTempoBpm());
    ActiveMidiInstrumentLiveBounce bounce;
    bounce.selection = selection;
    bounce.sourcePadTrackId = plan.padTrackId;
    bounce.globalPadIndex = plan.globalPadIndex;
    bounce.audioInputFirstChannel = plan.audioInputFirstChannel;
    bounce.latencyCompensationMs = plan.latencyCompensationMs;
    // The recording is widened by the latency on both sides. With 120 ticks, a selection from 1000
    // to 5000 records from 880 to 5120; one starting at 50 is held at tick 0.
    bounce.recordStartTick = std::max<std::int64_t>(0, selection.startTick - preRoll);
    bounce.recordEndTick = selection.endTick + preRoll;
    bounce.newTrackId = trackId;
    bounce.newLaneId = firstTimelineAudioLaneIdForTrack(trackId);
    bounce.newTrackName = name;
    // Read before any track is armed or disarmed below, since this list is what the cleanup arms
    // again.
    bounce.armedAudioTrackIdsBefore = ports.armedAudioTrackIds();
    bounce.songLoopWasEnabled = engine.getSequencerSongLoopEnabled();
    // Stored before the transport, loop and arm states are touched: the cancel method does nothing
    // without it and could not restore them.
    ports.liveBounce.active = bounce;

    session.setActivePlaybackTarget(domain::PlaybackTarget::song());
    engine.setSequencerPlaybackArrangementSong();
    // A loop could send playback back before it reaches the end of the recording.
    if (bounce.songLoopWasEnabled)
        engine.setSequencerSongLoopEnabled(false);

    // Leaves the new track as the one to record.
    for (const auto armed : bounce.armedAudioTrackIdsBefore)
        ports.setAudioTrackArmed(armed, false);
    ports.setAudioTrackInputSource(trackId, audio::deviceRecordingInputSourceId(plan.audioInputFirstChannel, 2));
    ports.setAudioTrackArmed(trackId, true);

    engine.seekSequencerTransportToTick(bounce.recordStartTick);
    // Published after the input and arm changes and before playback, so the song starts with the
    // new routing.
    ports.publishRoutingNow();
    const auto recordArmed = [&session] {
        return runtime::TransportState::fromSnapshot(session.getTransportSnapshot()).isRecordingArmed();
    };
    // The session offers a toggle, so the state is checked first: toggling an armed transport
    // would disarm it.
    if (!recordArmed())
        session.toggleRecordArm();
    ports.syncRecordingMetronomeState();

    const bool countIn = recordArmed() && ports.countInEnabled();
    // The cancel call already shows the message. Using refuse() here would show it twice, so just
    // the error text is filled in.
    if (!ports.playSong(countIn))
    {
        const juce::String message("Live MIDI bounce could not start playback.");
        cancelActiveMidiInstrumentLiveBounce(message);
        if (errorOut != nullptr)
            *errorOut = message;
        return false;
    }
    ports.setPlayheadVisualReset(false);
    session.playTransport();
    return true;
}

void DesktopTimelineBounceCommands::cancelActiveMidiInstrumentLiveBounce(const juce::String& message)
{
    if (!ports.liveBounce.active.has_value())
        return;
    // Copied before the slot is cleared, as the steps below still need the saved state. Clearing
    // it first also makes a repeated call return at once.
    const auto bounce = *ports.liveBounce.active;
    ports.liveBounce.active.reset();

    // A take may already be running, and its files would belong to a track that is about to be
    // deleted.
    if (ports.recorderIsRecording())
        for (const auto& take : ports.stopRecorder().tracks)
            if (take.file.existsAsFile())
                take.file.deleteFile();
    if (ports.engine.getSequencerSongLoopEnabled() != bounce.songLoopWasEnabled)
        ports.engine.setSequencerSongLoopEnabled(bounce.songLoopWasEnabled);
    // Done while the new track still exists, so that it is disarmed along with the others before
    // it is deleted.
    restoreTimelineArmStateAfterLiveBounce(bounce);
    if (bounce.newTrackId != 0)
        ports.session.deleteAudioTrackFromSongTimeline(ports.sequencer, bounce.newTrackId);
    ports.cancelOwnedUndoGesture();
    ports.publishRoutingNow();
    // An empty message cancels without a notice.
    if (message.isNotEmpty())
        ports.showBounceProblem(message);
}

void DesktopTimelineBounceCommands::restoreTimelineArmStateAfterLiveBounce(const ActiveMidiInstrumentLiveBounce& bounce)
{
    // Everything is disarmed first, the bounce track included, so the result is the earlier set
    // and not a mix of both.
    for (const auto armed : ports.armedAudioTrackIds())
        ports.setAudioTrackArmed(armed, false);
    for (const auto previous : bounce.armedAudioTrackIdsBefore)
        if (ports.session.findAudioTrack(previous) != nullptr)
            ports.setAudioTrackArmed(previous, true);
}

} // namespace nolk::desktop
