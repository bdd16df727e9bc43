// The sequencer's events on the audio thread: the block's transport (or a standing one while
// a count-in runs) and each scheduled trigger and release at its exact sample. What plays, the
// pad table and the snapshot handed to the scheduler live in SequencerPlayback.

#include "audio/engine/PadAuditionEngine.h"

#include <algorithm>

namespace nolk::audio
{

// Pad table ------------------------------------------------------------------------------

bool PadAuditionEngine::publishSequencerPad(int globalPadIndex, const PadAuditionRequest& request)
{
    if (globalPadIndex < 0 || globalPadIndex >= sequencer::globalPadCount)
        return false;
    auto playback = preparePadPlayback(request);
    if (! playback)
        return false;
    prepareInstrumentOfPadPlayback(*playback);
    sequencerPlayback.setPad(globalPadIndex, std::move(*playback));
    return true;
}

void PadAuditionEngine::clearSequencerPad(int globalPadIndex)
{
    sequencerPlayback.clearPad(globalPadIndex);
}

void PadAuditionEngine::publishSequencerPadsSnapshot()
{
    sequencerPlayback.publishPads();
}

void PadAuditionEngine::publishActiveSequencerPatternSnapshot()
{
    sequencerPlayback.publishActiveSnapshot();
}

// Live-record suppression -------------------------------------------------------------------

std::uint64_t PadAuditionEngine::addSequencerPatternEventWithPlaybackSuppression(
    std::uint64_t patternId, int globalPadIndex, std::int64_t tick, const sequencer::PadEventDefaults& defaults,
    std::int64_t suppressUntilTick)
{
    return sequencerPlayback.addEventWithPlaybackSuppression(patternId, globalPadIndex, tick, defaults,
                                                             suppressUntilTick);
}

void PadAuditionEngine::suppressSequencerEventPlaybackUntil(std::uint64_t eventId, std::int64_t untilTick)
{
    sequencerPlayback.suppressUntil(eventId, untilTick);
}

void PadAuditionEngine::clearSuppressedSequencerEvents()
{
    sequencerPlayback.clearSuppressions();
}

// Audio thread ----------------------------------------------------------------------------

sequencer::TransportBlockInfo PadAuditionEngine::processSequencerTransportBlock(int numSamples)
{
    if (metronome.takeRequests())
    {
        transportTiming.transport().processBlock(0); // takes the seek to the count-in's target
        metronome.startCountIn();
    }

    if (! metronome.isCountingIn())
        return transportTiming.transport().processBlock(numSamples);

    // Counting in: the transport stands still and the block plays no sequencer event, also in
    // the block where the count-in ends; the transport plays from the next one.
    sequencer::TransportBlockInfo block;
    block.bpm = transportTiming.transport().getTempoBpm();
    block.numSamples = numSamples;
    if (const auto playFrom =
            metronome.advanceCountIn(numSamples, block.bpm, deviceFormat.sampleRate(), transportTiming.barTicks()))
    {
        // Applied at once, so the next block plays from the target.
        transportTiming.transport().playFromTick(*playFrom);
        transportTiming.transport().applyPendingCommand();
    }
    return block;
}

void PadAuditionEngine::applySequencerEvents(int firstEvent, int endEvent)
{
    const int last = std::min(endEvent, sequencer::SequencerPlaybackScheduler::maximumEventsPerBlock);
    for (int event = std::max(firstEvent, 0); event < last; ++event)
        applySequencerEvent(sequencerPlayback.scheduledEvent(event));
}

void PadAuditionEngine::applySequencerEvent(const sequencer::ScheduledPadEvent& event)
{
    if (sequencerPlayback.isSuppressed(event))
        return;
    if (event.instrumentTrack)
    {
        if (event.noteOn)
            triggerSequencerInstrumentTrack(event);
        else
            releaseSequencerInstrumentTrack(event); // found by track id alone once the route is gone
    }
    else if (event.noteOn)
    {
        triggerSequencerPad(event);
    }
    else
    {
        releaseSequencerPad(event);
    }
}

void PadAuditionEngine::triggerSequencerPad(const sequencer::ScheduledPadEvent& event)
{
    const auto* playback = sequencerPlayback.heldPad(event.globalPadIndex);
    if (playback == nullptr)
        return;

    PadTriggerRequest trigger;
    trigger.source = PadTriggerSource::sequencer;
    trigger.globalPadIndex = event.globalPadIndex;
    trigger.key = event.key;
    trigger.velocity = event.velocity;
    trigger.pan = event.panPercent;
    trigger.triggerKey = 0;
    trigger.chopSlice = event.sliceNumber;
    trigger.eventId = event.eventId;
    trigger.tick = event.tick;
    commands.currentHandlers().triggerPreparedPad(*playback, trigger);
}

// Stops the gate voices of exactly this occurrence; one-shot and slice voices play on. The
// occurrence's held notes on MIDI instruments and hosted instruments get their note-offs.
void PadAuditionEngine::releaseSequencerPad(const sequencer::ScheduledPadEvent& event)
{
    voicePool.forEachListedVoice(
        [&event](PadAuditionVoice& voice) { voice.releaseSequencerOccurrence(event.eventId, event.tick); });
    instruments.releaseSequencerPadNotes(event, externalPluginInsertProcessor());
}

void PadAuditionEngine::releaseAllSequencerVoices()
{
    voicePool.forEachListedVoice([](PadAuditionVoice& voice) {
        if (voice.isSequencerVoice() && ! voice.isForceKilling())
            voice.beginForceKill();
    });
    instruments.releaseAllSequencerMidiNotes();
    instruments.releaseAllSequencerHostedNotes(externalPluginInsertProcessor());
}

} // namespace nolk::audio
