/*
 * Follows a running live bounce from the timer and turns its take into a timeline clip. The timer
 * method stops the transport at the end tick or cancels a bounce that has gone idle; the finish
 * method then restores the loop and arm state, imports the take, mutes the sources, trims the clip
 * and closes the undo gesture. Both act only while `active` holds a bounce. Positions are
 * converted between ticks, at 96 per beat, and sample frames using the current tempo and the
 * take's sample rate.
 */
#include "desktop/controller/DesktopMidiInstrumentLiveBounce.h"

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/ProjectSession.h"
#include "runtime/SessionSequencerEngine.h"
#include "runtime/TransportState.h"
#include "sequencer/SequencerArrangementEngine.h"

#include <cmath>

namespace nolk::desktop
{

namespace
{
// Rounds to the nearest whole number, halves away from zero. It serves sample frames as well as
// ticks.
std::int64_t roundedTicks(double value)
{
    return static_cast<std::int64_t>(std::llround(value));
}
} // namespace

DesktopMidiInstrumentLiveBounce::DesktopMidiInstrumentLiveBounce(Ports portsToUse) : ports(std::move(portsToUse))
{
}

std::int64_t DesktopMidiInstrumentLiveBounce::latencyTicks(int latencyCompensationMs, double tempoBpm)
{
    // Written as a negated comparison so that a tempo that is not a number also gives 0.
    if (latencyCompensationMs < 1 || ! (tempoBpm > 0.0))
        return 0;
    // Beats per minute times 96 ticks, over 60000 ms: at 120 BPM, 50 ms is 9.6 ticks, rounded to
    // 10.
    return roundedTicks(tempoBpm * latencyCompensationMs * 96.0 / 60000.0);
}

void DesktopMidiInstrumentLiveBounce::runActiveMidiInstrumentLiveBounce()
{
    if (! active.has_value())
        return;
    if (ports.engine.isSequencerTransportPlaying() && ports.engine.getSequencerPlayheadTick() >= active->recordEndTick)
    {
        // The transport change finishes the recording, and so the bounce.
        ports.stopTransport();
        return;
    }
    // Any one of a moving transport, a count-in or a busy recorder may still lead to a take, so
    // the bounce is given up only when all three are idle.
    if (!runtime::TransportState::fromSnapshot(ports.session.getTransportSnapshot()).isStopped()
        || ports.engine.isSequencerCountInActive()
        || ports.recorderIsActive())
        return;
    ports.cancelBounce(stoppedBeforeRecordingMessage);
}

bool DesktopMidiInstrumentLiveBounce::finishMidiInstrumentLiveBounceRecording(
    const DesktopTimelineInputRecorder::Result& result)
{
    if (! active.has_value())
        return false;
    // Copied out and cleared before any port is called, so a call back into this object finds no
    // bounce and cannot complete it a second time.
    const auto bounce = *active;
    active.reset();

    if (ports.engine.getSequencerSongLoopEnabled() != bounce.songLoopWasEnabled)
        ports.engine.setSequencerSongLoopEnabled(bounce.songLoopWasEnabled);
    ports.restoreTimelineArmState(bounce);

    const DesktopTimelineInputRecorder::TrackResult* take = nullptr;
    for (const auto& track : result.tracks)
        if (track.audioTrackId == bounce.newTrackId)
            take = &track;

    bool imported = false;
    if (result.hasAudio && take != nullptr)
    {
        // The target is either the lane or the track: with a lane id the track id is passed as 0,
        // and without one the new track's id is used.
        const auto import = ports.session.importAudioFileToSongTimeline(
            take->file, bounce.selection.startTick, ports.sequencer, bounce.newLaneId,
            bounce.newLaneId == 0 ? bounce.newTrackId : 0, bounce.newTrackName);
        imported = import.ok;
        if (import.ok)
        {
            muteMidiInstrumentSourcePadAfterLiveBounce(bounce);
            // The engine's song snapshot is refreshed only if the mute call succeeds and the song
            // is the playback target.
            if (ports.session.setTimelineAudioClipsMuted(ports.sequencer, bounce.selection.audioClipIds, true)
                && ports.session.getActivePlaybackTarget().isSong())
                ports.engine.refreshSequencerPlaybackArrangementSongSnapshot();
            if (trimLiveBounceClipToSelection(import.audioClipId, bounce, result))
                ports.session.markSequencerStateDirty(ports.sequencer, runtime::ProjectSession::withoutPatternResync);
        }
        else if (import.message.isNotEmpty())
        {
            ports.showImportError(import.message);
        }
    }

    // All take files of the result are deleted, whether the import worked or not, so nothing may
    // read them after this point.
    for (const auto& track : result.tracks)
        if (track.file.existsAsFile())
            track.file.deleteFile();

    if (imported)
    {
        ports.finishUndoGesture(undoStepName);
    }
    else
    {
        // A failed bounce leaves no new track behind.
        if (bounce.newTrackId != 0)
            ports.session.deleteAudioTrackFromSongTimeline(ports.sequencer, bounce.newTrackId);
        ports.cancelUndoGesture();
    }
    // Published last, so the routing reflects the final tracks, mutes and arm state on both the
    // success and the failure path.
    ports.publishRoutingNow();
    return true;
}

bool DesktopMidiInstrumentLiveBounce::muteMidiInstrumentSourcePadAfterLiveBounce(
    const ActiveMidiInstrumentLiveBounce& bounce)
{
    // A pad that is gone or already muted is left as it is, and false reports that nothing
    // changed.
    const auto* pad = ports.session.findPadTrack(bounce.sourcePadTrackId);
    if (pad == nullptr || pad->mixState().muted)
        return false;
    auto mix = pad->mixState();
    mix.muted = true;
    return ports.session.setPadMixState(bounce.sourcePadTrackId, mix);
}

bool DesktopMidiInstrumentLiveBounce::trimLiveBounceClipToSelection(std::uint64_t clipId,
                                                                    const ActiveMidiInstrumentLiveBounce& bounce,
                                                                    const DesktopTimelineInputRecorder::Result& result)
{
    if (clipId == 0)
        return false;
    const auto tempo = ports.sequencer.getSequencerTempoBpm();
    const auto rate = result.sampleRate;
    const bool timed = tempo > 0.0 && rate > 0.0;
    // At 120 BPM and 48000 Hz, 96000 samples last 2 seconds, or 4 beats, and give 384 ticks.
    // Without a tempo or a rate the length counts as 0.
    const auto recordedTicks = result.totalSamples >= 1 && timed
                                   ? roundedTicks(tempo * static_cast<double>(result.totalSamples) * 96.0 / (rate * 60.0))
                                   : 0;
    const auto selectionTicks = bounce.selection.endTick - bounce.selection.startTick;
    if (selectionTicks <= 0)
        return false;
    auto& arrangement = ports.sequencer.sequencerArrangement();
    const auto* clip = arrangement.findAudioClip(clipId);
    if (clip == nullptr || clip->sourceLengthSamples <= 0)
        return false;

    // Positions in take frames first; the clip's asset may hold them at another rate (the
    // project's import rate), so they are scaled onto its source window at the end.
    const auto latencySamples = roundedTicks(bounce.latencyCompensationMs * rate / 1000.0);
    if (latencySamples <= 0 && recordedTicks <= selectionTicks)
        return false; // nothing to cut
    const auto available = result.totalSamples;
    // The latency covers the whole take, so no frame of the selection was recorded.
    if (latencySamples >= available)
        return false;
    // The reverse conversion: 384 ticks at 120 BPM and 48000 Hz are 96000 frames. With 50 ms of
    // latency the window runs from frame 2400 to 98400, or to the end of a shorter take. Without
    // timing the length is 0, so the window is empty and the next check returns.
    const auto selectionSamples =
        timed ? roundedTicks(static_cast<double>(selectionTicks) * 60.0 * rate / (tempo * 96.0)) : 0;
    const auto end = std::min(latencySamples + selectionSamples, available);
    if (end <= latencySamples)
        return false;
    // Scales a take frame by the ratio of the two lengths. If 100000 recorded frames became 91875
    // in the asset, frame 2400 maps to 2205. The cap keeps the result inside the clip's source
    // window, and the window's own start is added last.
    const auto toSource = [&](std::int64_t frame) {
        const auto scaled = roundedTicks(static_cast<double>(frame) * static_cast<double>(clip->sourceLengthSamples)
                                         / static_cast<double>(available));
        return clip->sourceStartSample + std::min(scaled, clip->sourceLengthSamples);
    };
    // Both toSource calls read `clip` while the arguments are evaluated, before the arrangement
    // changes it. The timeline range stays the selection; what moves is the part of the source
    // heard in it.
    return arrangement.setAudioClipTimelineRangeWithinSource(clipId, bounce.selection.startTick,
                                                             bounce.selection.endTick, bounce.selection.startTick,
                                                             bounce.selection.endTick, toSource(latencySamples),
                                                             toSource(end));
}

} // namespace nolk::desktop
