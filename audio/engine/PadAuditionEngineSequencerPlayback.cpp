// The sequencer's events on the audio thread: the block's transport (or a standing one while
// a count-in runs), the pad table the events play, the snapshot of the active source handed
// to the scheduler, live-record suppression, and triggers and releases at their exact sample.

#include "audio/engine/PadAuditionEngine.h"

#include "sequencer/ArrangementPlaybackSnapshotBuilders.h"
#include "sequencer/PlaybackSnapshotBuilders.h"
#include "sequencer/SongLayoutAnalysis.h"

#include <algorithm>
#include <exception>

namespace nolk::audio
{

namespace
{
constexpr int largestMidiInstrumentLatencyMs = 100;

bool isGlobalPadIndex(int index) noexcept
{
    return index >= 0 && index < sequencer::globalPadCount;
}
} // namespace

// Pad table ------------------------------------------------------------------------------

bool PadAuditionEngine::publishSequencerPad(int globalPadIndex, const PadAuditionRequest& request)
{
    if (! isGlobalPadIndex(globalPadIndex))
        return false;
    auto playback = preparePadPlayback(request);
    if (! playback)
        return false;
    prepareInstrumentOfPadPlayback(*playback);

    sequencerPads[static_cast<std::size_t>(globalPadIndex)] = std::move(*playback);
    publishSequencerPadsSnapshot();
    if (playbackSourceKind == SequencerPlaybackSourceKind::song)
        publishActiveSequencerPatternSnapshot(); // the latency table follows the pad
    return true;
}

void PadAuditionEngine::clearSequencerPad(int globalPadIndex)
{
    if (! isGlobalPadIndex(globalPadIndex))
        return;
    sequencerPads[static_cast<std::size_t>(globalPadIndex)] = PreparedPadPlayback {};
    publishSequencerPadsSnapshot();
    if (playbackSourceKind == SequencerPlaybackSourceKind::song)
        publishActiveSequencerPatternSnapshot();
}

// The active source's snapshot --------------------------------------------------------------

void PadAuditionEngine::sequencerPatternEngineChanged()
{
    publishActiveSequencerPatternSnapshot();
}

void PadAuditionEngine::publishActiveSequencerPatternSnapshot()
{
    if (patternPlaybackScratch == nullptr || ! buildActiveSequencerPlaybackSnapshot(*patternPlaybackScratch))
    {
        playbackScheduler.clearPublishedPattern();
        return;
    }
    if (playbackSourceKind == SequencerPlaybackSourceKind::song)
        addMidiInstrumentLatencies(*patternPlaybackScratch);
    playbackScheduler.publishPatternSnapshot(*patternPlaybackScratch);
}

// A source that vanished (deleted through the accessors) ends playback of that source.
void PadAuditionEngine::clearPublishedSequencerPlayback()
{
    playbackSourceKind = SequencerPlaybackSourceKind::none;
    timelineAudioPlaybackEnabled.store(false, std::memory_order_relaxed);
}

bool PadAuditionEngine::buildActiveSequencerPlaybackSnapshot(sequencer::PatternPlaybackSnapshot& snapshot)
{
    // Revision keys: the scheduler tells a changed snapshot by them. Unsigned arithmetic wraps.
    const auto patterns = patternEngine.getRevision();
    switch (playbackSourceKind)
    {
        case SequencerPlaybackSourceKind::pattern:
        {
            const auto* pattern = patternEngine.findPattern(playbackPatternId);
            if (pattern == nullptr)
            {
                playbackPatternId = 0;
                clearPublishedSequencerPlayback();
                return false;
            }
            return sequencer::buildPatternPlaybackSnapshot(*pattern, patterns, snapshot);
        }
        case SequencerPlaybackSourceKind::sequence:
        {
            if (! sequenceEngine.hasSequence(playbackSequenceNumber))
            {
                playbackSequenceNumber = 0;
                clearPublishedSequencerPlayback();
                return false;
            }
            const auto key = patterns ^ (sequenceEngine.getRevision() << 1);
            return sequencer::buildSequencePlaybackSnapshot(patternEngine, sequenceEngine, playbackSequenceNumber, key,
                                                            snapshot);
        }
        case SequencerPlaybackSourceKind::song:
        {
            const auto key = patterns ^ (arrangementEngine.getRevision() << 1) ^ (songEngine.getRevision() << 2);
            if (listenFilterActive && listenMidiClipId != 0)
                return sequencer::buildArrangementMidiClipPlaybackSnapshot(arrangementEngine, listenMidiClipId, key,
                                                                           snapshot);
            if (listenFilterActive)
                return sequencer::buildArrangementPadClipPlaybackSnapshot(patternEngine, arrangementEngine,
                                                                          listenPadClipIds.data(), listenPadClipCount,
                                                                          key, snapshot);
            const bool loopActive = songLoopEnabled && ! songLoopPlaybackBypassed;
            const auto loop = effectiveSongLoopRange();
            if (songPlaybackUsesArrangement)
                return sequencer::buildArrangementPlaybackSnapshot(patternEngine, arrangementEngine, loopActive,
                                                                   loop.startTick, loop.lengthTicks, key, snapshot);
            return sequencer::buildSequenceSongPlaybackSnapshot(patternEngine, arrangementEngine, songEngine,
                                                                loopActive, loop.startTick, loop.lengthTicks, key,
                                                                snapshot);
        }
        case SequencerPlaybackSourceKind::none:
        default:
            return false;
    }
}

// External MIDI instruments answer late; the scheduler starts their notes that much earlier.
void PadAuditionEngine::addMidiInstrumentLatencies(sequencer::PatternPlaybackSnapshot& snapshot) const
{
    snapshot.padLatencyMs.fill(0);
    snapshot.maxPadLatencyMs = 0;
    for (std::size_t pad = 0; pad < sequencerPads.size() && pad < snapshot.padLatencyMs.size(); ++pad)
    {
        const auto& playback = sequencerPads[pad];
        if (! playback.valid || ! playback.hasMidiInstrument)
            continue;
        const auto latency = static_cast<std::uint8_t>(
            std::clamp(playback.midiInstrument.latencyCompensationMs, 0, largestMidiInstrumentLatencyMs));
        snapshot.padLatencyMs[pad] = latency;
        snapshot.maxPadLatencyMs = std::max(snapshot.maxPadLatencyMs, latency);
    }
}

// Live-record suppression -------------------------------------------------------------------

std::uint64_t PadAuditionEngine::addSequencerPatternEventWithPlaybackSuppression(
    std::uint64_t patternId, int globalPadIndex, std::int64_t tick, const sequencer::PadEventDefaults& defaults,
    std::int64_t suppressUntilTick)
{
    // Detached while adding, so no snapshot holding the event is published before its
    // suppression is in place.
    patternEngine.setListener(nullptr);
    std::uint64_t eventId = 0;
    try
    {
        eventId = patternEngine.addEvent(patternId, globalPadIndex, tick, defaults);
    }
    catch (const std::exception&)
    {
        eventId = 0;
    }
    if (eventId != 0 && suppressUntilTick > 0)
        suppressedSequencerEvents.suppressUntil(eventId, suppressUntilTick);
    patternEngine.setListener(this);
    if (eventId != 0)
        publishActiveSequencerPatternSnapshot();
    return eventId;
}

void PadAuditionEngine::suppressSequencerEventPlaybackUntil(std::uint64_t eventId, std::int64_t untilTick)
{
    suppressedSequencerEvents.suppressUntil(eventId, untilTick);
}

void PadAuditionEngine::clearSuppressedSequencerEvents()
{
    suppressedSequencerEvents.clear();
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
    if (const auto playFrom = metronome.advanceCountIn(numSamples, block.bpm, sampleRate, transportTiming.barTicks()))
    {
        // Applied at once, so the next block plays from the target.
        transportTiming.transport().playFromTick(*playFrom);
        transportTiming.transport().applyPendingCommand();
    }
    return block;
}

void PadAuditionEngine::applySequencerEvents(int firstEvent, int endEvent)
{
    const int last = std::min(endEvent, static_cast<int>(scheduledEvents.size()));
    for (int event = std::max(firstEvent, 0); event < last; ++event)
        applySequencerEvent(scheduledEvents[static_cast<std::size_t>(event)]);
}

void PadAuditionEngine::applySequencerEvent(const sequencer::ScheduledPadEvent& event)
{
    // A held-back occurrence stays silent, its release included.
    if (event.eventId != 0 && suppressedSequencerEvents.isSuppressed(event.eventId, event.tick))
        return;
    if (event.instrumentTrack)
        applySequencerInstrumentTrackEvent(event);
    else if (event.noteOn)
        triggerSequencerPad(event);
    else
        releaseSequencerPad(event);
}

void PadAuditionEngine::triggerSequencerPad(const sequencer::ScheduledPadEvent& event)
{
    if (event.globalPadIndex >= sequencer::globalPadCount || currentSequencerPads == nullptr)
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
    commands.currentHandlers().triggerPreparedPad((*currentSequencerPads)[event.globalPadIndex], trigger);
}

// Stops the gate voices of exactly this occurrence; one-shot and slice voices play on. The
// occurrence's held notes on MIDI instruments and hosted instruments get their note-offs.
void PadAuditionEngine::releaseSequencerPad(const sequencer::ScheduledPadEvent& event)
{
    voicePool.forEachListedVoice(
        [&event](PadAuditionVoice& voice) { voice.releaseSequencerOccurrence(event.eventId, event.tick); });
    instruments.releaseSequencerPadNotes(event, externalPluginInsertProcessor());
}

void PadAuditionEngine::applySequencerInstrumentTrackEvent(const sequencer::ScheduledPadEvent& event)
{
    if (event.noteOn)
        triggerSequencerInstrumentTrack(event);
    else
        releaseSequencerInstrumentTrack(event); // found by track id alone once the route is gone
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
