/*
 * Carries out PLAY, STOP and REC on the engine's sequencer transport and the session's transport
 * state. PLAY pauses when either side is running; otherwise it picks song, sequence or pattern
 * from the session's playback target, prepares that source, publishes the routing for the start
 * tick and starts the engine, with or without a count-in. The session is set to playing just after
 * a successful start. Metronome flags are derived from the session's state, so they are synced
 * after that state has changed.
 */
#include "desktop/controller/DesktopTransportHandlers.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/controller/DesktopMetronomeSettings.h"
#include "runtime/ProjectSession.h"
#include "runtime/TransportState.h"

namespace nolk::desktop
{

namespace
{
// Also guards the casts to uint8_t: unchecked, 300 would wrap to 44 and name another sequence.
bool isValidSequenceNumber(int number)
{
    return number >= 1 && number <= 99;
}
} // namespace

DesktopTransportHandlers::DesktopTransportHandlers(Sources sourcesToUse) : sources(std::move(sourcesToUse)) {}

// Reads the session's transport state, so call it after changing that state.
void DesktopTransportHandlers::syncRecordingMetronomeState()
{
    const auto& settings = sources.metronomeSettings;
    sources.engine.setSequencerCountInMetronomeEnabled(settings.countIn != 0);
    sources.engine.setSequencerRecordingMetronomeEnabled(
        metronomeClicksInTransportState(settings.type, sources.session.getTransportSnapshot()));
}

void DesktopTransportHandlers::setCountInLength()
{
    const int beats = sources.metronomeSettings.countIn;
    // Only 0, 4 and 8 beats reach the engine; any other setting becomes 4, so 3 and 16 both give
    // 4.
    sources.engine.setSequencerCountInBeats(beats == 0 ? 0 : (beats == 8 ? 8 : 4));
}

void DesktopTransportHandlers::finishInstrumentTrackRecordings()
{
    if (sources.finishAllInstrumentTrackMidiRecordings)
        sources.finishAllInstrumentTrackMidiRecordings();
}

// Automation for the start tick, then the transport: a count-in runs before countInTick.
void DesktopTransportHandlers::startAt(bool countIn, std::int64_t countInTick, std::int64_t tick)
{
    // Published before the transport starts, so the first sound already uses the mix for this
    // tick.
    if (sources.publishRoutingForPlayStart)
        sources.publishRoutingForPlayStart(tick);
    if (countIn)
    {
        // Set on each counted start, so a changed setting takes effect at the next one.
        setCountInLength();
        sources.engine.playSequencerTransportWithCountIn(countInTick);
    }
    else
    {
        sources.engine.playSequencerTransportFromTick(tick);
    }
}

bool DesktopTransportHandlers::handleTransportPlayOverride()
{
    auto& session = sources.session;
    const auto state = runtime::TransportState::fromSnapshot(session.getTransportSnapshot());
    // Either side playing is enough, so PLAY also halts the engine when the session does not
    // report playing, and the reverse.
    if (state.isPlaying() || sources.engine.isSequencerTransportPlaying())
    {
        sources.engine.pauseSequencerTransport();
        session.stopTransport();
        syncRecordingMetronomeState();
        return true;
    }

    // Taken from the state read on entry, before playTransport changes it.
    const bool countIn = state.isRecordingArmed() && sources.metronomeSettings.countIn != 0;
    const auto target = session.getActivePlaybackTarget();
    bool started = false;
    if (target.isSong())
        started = playSong(countIn);
    else if (target.isSequence())
        started = playSequence(countIn);
    else if (target.isPattern())
        started = playStepsPattern(countIn);

    // If no source could be prepared, the session's state and the playhead display stay as they
    // were.
    if (started)
    {
        if (sources.setPlayheadVisualReset)
            sources.setPlayheadVisualReset(false);
        // The metronome follows through the controller's transport-changed reaction.
        session.playTransport();
    }
    return true;
}

bool DesktopTransportHandlers::playSong(bool countIn)
{
    if (sources.ensureSequencerPadCacheFresh)
        sources.ensureSequencerPadCacheFresh();
    sources.engine.setSequencerPlaybackArrangementSong();
    const auto tick = sources.engine.getSequencerPlayheadTick();
    // The song counts in at the playhead and goes on from there, whereas sequences and patterns go
    // back to tick 0 for a count-in.
    startAt(countIn, tick, tick);
    return true;
}

bool DesktopTransportHandlers::playSequence(bool countIn)
{
    if (!activateSequencePlayback(creatingSequence, markingDirty))
        return false;
    // A counted start begins at 0, and the routing is built for that same tick. Without a
    // count-in, a playhead at tick 960 plays on from 960.
    const auto tick = countIn ? std::int64_t { 0 } : sources.engine.getSequencerPlayheadTick();
    startAt(countIn, 0, tick);
    return true;
}

bool DesktopTransportHandlers::playStepsPattern(bool countIn)
{
    if (sources.ensureSequencerPadCacheFresh)
        sources.ensureSequencerPadCacheFresh();
    const auto current = sources.engine.getSequencerPlaybackPatternId();
    // The current pattern id is passed in, and the id that comes back is the one to play; 0 means
    // there is none.
    const auto patternId = sources.session.ensureSequencerPattern(sources.sequencer, current, "PATTERN 1", 2,
                                                                  sequencer::TimingDivision::Sixteenth, 50);
    if (patternId == 0 || !sources.session.setSequencerPlaybackPattern(sources.sequencer, patternId))
        return false;
    const auto tick = countIn ? std::int64_t { 0 } : sources.engine.getSequencerPlayheadTick();
    startAt(countIn, 0, tick);
    return true;
}

bool DesktopTransportHandlers::activateSequencePlayback(bool createIfMissing, bool markDirty)
{
    if (sources.ensureSequencerPadCacheFresh)
        sources.ensureSequencerPadCacheFresh();
    auto& engine = sources.engine;
    int number = engine.getSequencerPlaybackSequenceNumber();
    // A sequence number in the playback target takes precedence over the one the engine last
    // played.
    if (const auto targetNumber = sources.session.getActivePlaybackTarget().sequenceNumber())
        number = targetNumber->value();

    auto& sequences = engine.sequencerSequenceEngine();
    bool created = false;
    // If number 12 does not exist, the first sequence in the list is used instead. A new one is
    // created just when the list is empty and the caller allows it.
    if (!isValidSequenceNumber(number) || !sequences.hasSequence(static_cast<std::uint8_t>(number)))
    {
        if (sequences.getSequenceCount() > 0)
            number = sequences.getSequenceNumberAt(0);
        else if (createIfMissing)
        {
            number = sequences.createSequence("SEQUENCE 1");
            created = true;
        }
        else
            return false;
        // The number may have been replaced above, so its range is checked again before the cast
        // below.
        if (!isValidSequenceNumber(number))
            return false;
    }

    // Read before the engine switches, or the comparison below could never see a change.
    const auto previous = engine.getSequencerPlaybackSequenceNumber();
    if (!engine.setSequencerPlaybackSequenceNumber(static_cast<std::uint8_t>(number)))
        return false;
    // A sequence made here is stored too, even when it took the number already playing.
    if (markDirty && (previous != number || created))
        sources.session.markSequencerStateDirty(sources.sequencer, runtime::ProjectSession::withoutPatternResync);
    return true;
}

bool DesktopTransportHandlers::handleTransportStopOverride()
{
    // Held notes are written and recordings closed while the transport has not yet been stopped.
    finishInstrumentTrackRecordings();
    sources.engine.stopSequencerTransport();
    if (sources.silenceExternalInstruments)
        sources.silenceExternalInstruments();
    if (sources.setPlayheadVisualReset)
        sources.setPlayheadVisualReset(true);
    sources.session.stopTransport();
    // Comes after stopTransport so that the metronome flags follow the stopped state.
    syncRecordingMetronomeState();
    return true;
}

bool DesktopTransportHandlers::handleTransportRecordOverride()
{
    auto& session = sources.session;
    if (runtime::TransportState::fromSnapshot(session.getTransportSnapshot()).isRecording())
    {
        // Recordings are closed before the arm toggles, while the session still counts as
        // recording.
        finishInstrumentTrackRecordings();
        session.toggleRecordArm();
        // REC during the count-in of a recording start: play from the top at once.
        if (session.getTransportSnapshot() == runtime::TransportState::playing
            && !sources.engine.isSequencerTransportPlaying())
        {
            if (sources.publishRoutingForPlayStart)
                sources.publishRoutingForPlayStart(0);
            sources.engine.playSequencerTransportFromTick(0);
        }
    }
    else
    {
        // Outside recording, REC only toggles the arm; it does not start the engine.
        session.toggleRecordArm();
    }
    syncRecordingMetronomeState();
    return true;
}

} // namespace nolk::desktop
