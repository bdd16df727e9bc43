// Instrument-plug-in pads: the notes each pad holds on its hosted instrument, their note-offs,
// the tail after the last note, rendering into the pad buses and the pads' playheads.

#include "audio/engine/ExternalPluginInsertProcessor.h"
#include "audio/engine/PadAuditionEngine.h"

#include <algorithm>

namespace nolk::audio
{

namespace
{

int clampedNote(std::int64_t note) noexcept { return static_cast<int>(std::clamp<std::int64_t>(note, 0, 127)); }

// Pads and tracks keep the key that pairs a note-off with its note-on under different names.
std::int32_t noteOffKey(const ActiveInstrumentPadState& state, std::size_t index) noexcept
{
    return state.triggerKeys[index];
}

std::int32_t noteOffKey(const ActiveInstrumentTrackState& state, std::size_t index) noexcept
{
    return state.noteKeys[index];
}

// Sends the note-off of every held note for which releases(index) is true and drops it.
template <typename HeldNotes, typename Releases>
std::size_t noteOffWhere(HeldNotes& state, ExternalPluginInsertProcessor& host, Releases&& releases)
{
    return state.removeNotes([&](std::size_t index) {
        if (! releases(index))
            return false;
        host.noteOffExternalInstrument(state.instrumentId.str(), state.notes[index], noteOffKey(state, index));
        return true;
    });
}

template <typename States>
void releaseSequencerNotesOf(States& states, ExternalPluginInsertProcessor& host)
{
    for (auto& state : states)
    {
        if (! state.active)
            continue;
        noteOffWhere(state, host,
                     [&](std::size_t index) { return state.sources[index] == PadTriggerSource::sequencer; });
        if (state.heldNoteCount == 0)
            state.tailBlocks = PadAuditionEngine::instrumentTailBlocks;
    }
}

template <typename States>
void killNotesOf(States& states, ExternalPluginInsertProcessor& host)
{
    for (auto& state : states)
    {
        if (! state.active)
            continue;
        for (std::size_t index = 0; index < state.count(); ++index)
            host.noteOffExternalInstrument(state.instrumentId.str(), state.notes[index], noteOffKey(state, index));
        state.reset();
    }
}
} // namespace

void PadAuditionEngine::prepareInstrumentOfPadPlayback(const PreparedPadPlayback& playback)
{
    auto* host = externalPluginInsertProcessor();
    if (! playback.valid || ! playback.hasInstrumentPlugin || host == nullptr)
        return;
    // Loading may take seconds: it happens here, never on the audio thread.
    host->prepareExternalInstrument(playback.instrumentId, playback.instrumentPlugin, std::max(sampleRate, 1.0),
                                    std::max(mixerGraph.buses().blockSize(), 1), std::max(mixerGraph.buses().channels(), 1));
}

void PadAuditionEngine::triggerPreparedInstrumentPad(const PreparedPadPlayback& playback,
                                                     const PadTriggerRequest& trigger)
{
    auto* host = externalPluginInsertProcessor();
    if (! playback.valid || ! playback.hasInstrumentPlugin || ! playback.instrumentPlugin.isValid() || host == nullptr)
        return;
    const int padIndex = globalPadIndexFromPadTrackId(playback.padTrackId);
    if (padIndex < 0)
        return;
    // An id the state cannot hold is dropped rather than sent under a different name.
    if (! InstrumentIdText::fits(playback.instrumentId))
        return;

    auto& state = activeInstrumentPads[static_cast<std::size_t>(padIndex)];
    if (! (state.active && state.instrumentId == playback.instrumentId && state.padTrackId == playback.padTrackId))
    {
        if (state.active)
            for (std::size_t index = 0; index < state.count(); ++index)
                host->noteOffExternalInstrument(state.instrumentId.str(), state.notes[index],
                                                state.triggerKeys[index]);
        state.reset();
        state.padTrackId = playback.padTrackId;
        state.instrumentId.assign(playback.instrumentId);
        state.active = true;
    }

    const int key = std::clamp(trigger.key, 0, 127);
    const int velocity = std::clamp(trigger.velocity, 1, 127);
    const std::uint64_t noteCount =
        trigger.source == PadTriggerSource::sequencer
            ? 1
            : std::min(std::max(playback.chordIntervalCount, std::uint64_t { 1 }), PreparedPadPlayback::largestChord);

    for (std::uint64_t chordNote = 0; chordNote < noteCount; ++chordNote)
    {
        const std::int64_t interval =
            playback.chordIntervalCount > 0 ? playback.chordIntervals[static_cast<std::size_t>(chordNote)] : 0;
        const int note = clampedNote(key + interval);
        if (state.isFull())
        {
            host->noteOffExternalInstrument(state.instrumentId.str(), state.notes[0], state.triggerKeys[0]);
            state.removeOldest();
        }
        state.append(note, velocity, trigger.triggerKey, trigger.source, voicePool.nextTriggerSerial(), trigger.eventId, trigger.tick);
        state.tailBlocks = 0;
        host->noteOnExternalInstrument(state.instrumentId.str(), note, velocity, trigger.triggerKey);
    }

    publishPlayheadSnapshots();
}

// Commands 5 and 6 on instrument pads: with a trigger key only the notes it started; in
// manual-only mode only the notes no sequencer started. The tail starts once none is left.
void PadAuditionEngine::stopInstrumentPadNotes(const domain::PadTrackId& padTrackId, const int* triggerKey,
                                               bool manualOnly)
{
    auto* host = externalPluginInsertProcessor();
    if (host == nullptr)
        return;
    for (auto& state : activeInstrumentPads)
    {
        if (! state.active || ! (state.padTrackId == padTrackId))
            continue;
        noteOffWhere(state, *host, [&](std::size_t index) {
            if (manualOnly && state.sources[index] != PadTriggerSource::manual)
                return false;
            return triggerKey == nullptr || state.triggerKeys[index] == *triggerKey;
        });
        if (state.heldNoteCount == 0)
            state.tailBlocks = instrumentTailBlocks;
    }
}

// The instrument-plug-in part of a sequencer release: the notes of that occurrence only.
void PadAuditionEngine::releaseSequencerInstrumentPadNotes(const sequencer::ScheduledPadEvent& event)
{
    auto* host = externalPluginInsertProcessor();
    if (host == nullptr || event.globalPadIndex >= activeInstrumentPads.size())
        return;
    auto& state = activeInstrumentPads[event.globalPadIndex];
    if (! state.active)
        return;
    const auto removed = noteOffWhere(state, *host, [&](std::size_t index) {
        return state.sources[index] == PadTriggerSource::sequencer && state.eventIds[index] == event.eventId
               && state.ticks[index] == event.tick;
    });
    if (removed > 0 && state.heldNoteCount == 0)
        state.tailBlocks = instrumentTailBlocks;
}

// Every note the sequencer started on instrument pads and tracks; emptied lists play their tail.
void PadAuditionEngine::releaseAllSequencerInstrumentNotes()
{
    auto* host = externalPluginInsertProcessor();
    if (host == nullptr)
        return;
    releaseSequencerNotesOf(activeInstrumentPads, *host);
    releaseSequencerNotesOf(activeInstrumentTracks, *host);
}

// The panic's instrument part: every note off and every pad and track state freed at once,
// without a tail.
void PadAuditionEngine::killAllInstrumentNotes()
{
    auto* host = externalPluginInsertProcessor();
    if (host == nullptr)
        return;
    killNotesOf(activeInstrumentPads, *host);
    killNotesOf(activeInstrumentTracks, *host);
}

// Once per voice segment: the tail is counted in segments, so a block split by sequencer
// events uses up several passes.
void PadAuditionEngine::renderActiveInstrumentPads(int startSample, int numSamples)
{
    auto* host = externalPluginInsertProcessor();
    if (host == nullptr || numSamples <= 0 || mixerRouting.current() == nullptr)
        return;

    for (std::size_t padIndex = 0; padIndex < activeInstrumentPads.size(); ++padIndex)
    {
        auto& state = activeInstrumentPads[padIndex];
        if (! state.active)
            continue;
        if (state.instrumentId.empty() || (state.heldNoteCount == 0 && state.tailBlocks <= 0))
        {
            state.reset();
            continue;
        }
        if (! mixerRouting.current()->padRoutes[padIndex].isRouted())
            continue; // a pad without a group neither sounds nor uses up its tail

        host->processExternalInstrument(state.instrumentId.str(), mixerGraph.buses().padBus(static_cast<int>(padIndex)),
                                        startSample, numSamples);
        mixerGraph.buses().padBusHasSignal[padIndex] = 1;
        mixerGraph.buses().padBusDirty[padIndex] = 1;
        if (state.heldNoteCount == 0 && --state.tailBlocks <= 0)
            state.reset();
    }
}

// A pad whose instrument holds notes shows its newest note where no sample voice is shown.
void PadAuditionEngine::addInstrumentPlayheads(PadPlayheadBoard::Entries& entries, double now, double horizon) const
{
    const auto addNewest = [&](std::size_t padIndex, const HeldPadNotes& held) {
        auto& entry = entries[padIndex];
        if (entry.active || held.heldNoteCount == 0)
            return;
        const auto newest = held.count() - 1;
        entry = PadPlayheadSnapshot {};
        entry.active = true;
        entry.time = now;
        entry.horizon = horizon;
        entry.key = std::clamp(held.notes[newest], 0, 127);
        entry.velocity = std::clamp(held.velocities[newest], 1, 127);
        entry.triggerKey = held.triggerKeys[newest];
        entry.triggerSerial = held.triggerSerials[newest];
    };
    for (std::size_t padIndex = 0; padIndex < activeInstrumentPads.size(); ++padIndex)
        if (activeInstrumentPads[padIndex].active)
            addNewest(padIndex, activeInstrumentPads[padIndex]);
    for (std::size_t padIndex = 0; padIndex < activeMidiInstrumentPads.size(); ++padIndex)
        if (activeMidiInstrumentPads[padIndex].active)
            addNewest(padIndex, activeMidiInstrumentPads[padIndex]);
}

} // namespace nolk::audio
