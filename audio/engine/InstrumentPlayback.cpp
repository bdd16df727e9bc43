/*
 * Turns pad and track triggers into note-ons for hosted instruments or MIDI outputs, and records
 * each held note so that the matching note-off can be sent later. Hosted pads and MIDI pads are
 * found by global pad index, while a track searches its array for the slot with its id. When the
 * last hosted note ends, a tail count starts, and the render methods keep processing the
 * instrument into its bus until that count runs out. MIDI pads render no audio here, so they have
 * no tail and are reset with their last note.
 */
#include "audio/engine/InstrumentPlayback.h"

#include "audio/engine/ExternalPluginInsertProcessor.h"
#include "audio/engine/GlobalPadIndex.h"
#include "audio/engine/MidiInstrumentNoteMapping.h"
#include "audio/engine/MixerBuses.h"
#include "sequencer/realtime/ScheduledPadEvent.h"

#include <algorithm>
#include <utility>

namespace nolk::audio
{

namespace
{

// Takes a 64-bit value so that a key plus a chord interval is limited before it is narrowed to
// int: -3 becomes 0 and 130 becomes 127.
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
    // The note-off goes out from inside the predicate, while the columns at this index still hold
    // the note. Compaction overwrites only places before the index being asked about, so the note
    // and key read here are the right ones.
    return state.removeNotes([&](std::size_t index) {
        if (! releases(index))
            return false;
        host.noteOffExternalInstrument(state.instrumentId.str(), state.notes[index], noteOffKey(state, index));
        return true;
    });
}

// Ends only the notes the sequencer started. A state that also holds manual notes keeps them and
// gets no tail yet; the tail starts once nothing is held.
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
            state.tailBlocks = InstrumentPlayback::tailBlocks;
    }
}

// Ends every held note, whatever its source, and resets the state without starting a tail. The
// note-offs come first because they read the id, notes and keys that belong to the state.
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

// One manual note among many sequencer notes is enough for true; a state holding nothing gives
// false.
template <typename Held>
bool holdsManualNote(const Held& held) noexcept
{
    for (std::size_t index = 0; index < held.count(); ++index)
        if (held.sources[index] == PadTriggerSource::manual)
            return true;
    return false;
}

// Notes played by hand, or (with no note left) a tail still sounding.
template <typename Held>
bool soundsLive(const Held& held) noexcept
{
    // The tail counts only when no note is held. A state that holds nothing but sequencer notes is
    // therefore not live.
    if (held.count() == 0)
        return held.tailBlocks > 0;
    return holdsManualNote(held);
}
} // namespace

// Raises every format figure to at least 1, so a format still at zero reaches the host as a sample
// rate of 1.0, one sample per block and one channel.
void InstrumentPlayback::prepareInstrument(const std::string& instrumentId,
                                           const domain::ExternalPluginInsertState& state,
                                           ExternalPluginInsertProcessor* host, const AudioProcessingFormat& format)
{
    if (host != nullptr)
        host->prepareExternalInstrument(instrumentId, state, std::max(format.sampleRate, 1.0),
                                        std::max(format.blockSize, 1), std::max(format.channels, 1));
}

void InstrumentPlayback::prepareInstrument(const PreparedPadPlayback& playback, ExternalPluginInsertProcessor* host,
                                           const AudioProcessingFormat& format)
{
    if (playback.valid && playback.hasInstrumentPlugin)
        prepareInstrument(playback.instrumentId, playback.instrumentPlugin, host, format);
}

// Starts a pad's note, or its chord, on the hosted instrument. All refusals come before the pad's
// state is touched, so a false return leaves the notes already held as they were.
bool InstrumentPlayback::triggerPad(const PreparedPadPlayback& playback, const PadTriggerRequest& trigger,
                                    ExternalPluginInsertProcessor* host, PadTriggerSerials& serials)
{
    if (! playback.valid || ! playback.hasInstrumentPlugin || ! playback.instrumentPlugin.isValid() || host == nullptr)
        return false;
    const int padIndex = globalPadIndexOf(playback.padTrackId);
    if (padIndex < 0)
        return false;
    // An id the state cannot hold is dropped rather than sent under a different name.
    if (! InstrumentIdText::fits(playback.instrumentId))
        return false;

    auto& state = hostedPads[static_cast<std::size_t>(padIndex)];
    // A pad that still plays the same instrument adds to its held notes. With any other id, the
    // old notes must end first under the old id, because after the reset nothing here remembers
    // which instrument was sent them.
    if (! (state.active && state.instrumentId == playback.instrumentId && state.padTrackId == playback.padTrackId))
    {
        if (state.active)
            for (std::size_t index = 0; index < state.count(); ++index)
                host->noteOffExternalInstrument(state.instrumentId.str(), state.notes[index], state.triggerKeys[index]);
        state.reset();
        state.padTrackId = playback.padTrackId;
        // The result needs no check, since the fits test above has already ruled out an id that is
        // too long.
        state.instrumentId.assign(playback.instrumentId);
        state.active = true;
    }

    const int key = std::clamp(trigger.key, 0, 127);
    const int velocity = std::clamp(trigger.velocity, 1, 127);
    // A sequencer event plays one note, while a manual trigger plays the whole chord. The count is
    // at least 1, so a pad without intervals still sounds, and at most largestChord, which bounds
    // the reads from the interval array.
    const std::uint64_t noteCount =
        trigger.source == PadTriggerSource::sequencer
            ? 1
            : std::min(std::max(playback.chordIntervalCount, std::uint64_t { 1 }), PreparedPadPlayback::largestChord);

    for (std::uint64_t chordNote = 0; chordNote < noteCount; ++chordNote)
    {
        const std::int64_t interval =
            playback.chordIntervalCount > 0 ? playback.chordIntervals[static_cast<std::size_t>(chordNote)] : 0;
        // Key 60 with intervals 0, 4 and 7 gives notes 60, 64 and 67. Near the top, key 125 plus 7
        // is 132 and is held at 127.
        const int note = clampedNote(key + interval);
        // With 64 notes held, the oldest, at index 0, gives up its place. Its note-off goes out
        // before it is removed, as afterwards index 0 is the next note, and append would ignore
        // the new one if no room were made.
        if (state.isFull())
        {
            host->noteOffExternalInstrument(state.instrumentId.str(), state.notes[0], state.triggerKeys[0]);
            state.removeOldest();
        }
        // The limited note is what gets stored, so the later note-off carries the same number as
        // the note-on. Each chord note takes a serial of its own but shares the trigger's key,
        // event id and tick.
        state.append(note, velocity, trigger.triggerKey, trigger.source, serials.next(), trigger.eventId, trigger.tick);
        // A new note cancels a running tail; the count starts afresh when the last note ends.
        state.tailBlocks = 0;
        host->noteOnExternalInstrument(state.instrumentId.str(), note, velocity, trigger.triggerKey);
    }
    return true;
}

// Ends hosted notes of one pad; MIDI pads are not touched. A null triggerKey matches every key,
// and manualOnly spares the notes of the sequencer. The tail starts only if no note is left.
void InstrumentPlayback::stopPadNotes(const domain::PadTrackId& padTrackId, const int* triggerKey, bool manualOnly,
                                      ExternalPluginInsertProcessor* host)
{
    if (host == nullptr)
        return;
    for (auto& state : hostedPads)
    {
        if (! state.active || ! (state.padTrackId == padTrackId))
            continue;
        noteOffWhere(state, *host, [&](std::size_t index) {
            if (manualOnly && state.sources[index] != PadTriggerSource::manual)
                return false;
            return triggerKey == nullptr || state.triggerKeys[index] == *triggerKey;
        });
        if (state.heldNoteCount == 0)
            state.tailBlocks = tailBlocks;
    }
}

void InstrumentPlayback::releaseSequencerPadNotes(const sequencer::ScheduledPadEvent& event,
                                                  ExternalPluginInsertProcessor* host)
{
    // The MIDI part needs no host, so its notes end even when host is null.
    releaseSequencerMidiNotesOf(event);
    releaseSequencerHostedNotesOf(event, host);
}

void InstrumentPlayback::releaseSequencerMidiNotesOf(const sequencer::ScheduledPadEvent& event)
{
    if (event.globalPadIndex >= midiPads.size())
        return;
    auto& state = midiPads[event.globalPadIndex];
    if (! state.active)
        return;
    // A note belongs to the event only if source, event id and tick all match. The tick keeps
    // apart two notes with the same event id that started at different times.
    state.removeNotes([&](std::size_t index) {
        if (state.sources[index] != PadTriggerSource::sequencer || state.eventIds[index] != event.eventId
            || state.ticks[index] != event.tick)
            return false;
        // The source stored in the state is used, so the note-off goes to the output recorded when
        // the pad's state was set up.
        sendMidi(state.midiSource, state.padTrackId, state.notes[index], 0, false);
        return true;
    });
    if (state.heldNoteCount == 0)
        state.reset();
}

void InstrumentPlayback::releaseSequencerHostedNotesOf(const sequencer::ScheduledPadEvent& event,
                                                       ExternalPluginInsertProcessor* host)
{
    if (host == nullptr || event.globalPadIndex >= hostedPads.size())
        return;
    auto& state = hostedPads[event.globalPadIndex];
    if (! state.active)
        return;
    const auto removed = noteOffWhere(state, *host, [&](std::size_t index) {
        return state.sources[index] == PadTriggerSource::sequencer && state.eventIds[index] == event.eventId
               && state.ticks[index] == event.tick;
    });
    // The tail starts only if this call removed a note. Otherwise a release that matches nothing
    // would restart the tail of a pad that is already fading out.
    if (removed > 0 && state.heldNoteCount == 0)
        state.tailBlocks = tailBlocks;
}

// Manual notes stay held, and a pad that holds one keeps its state. A pad left without notes is
// reset at once.
void InstrumentPlayback::releaseAllSequencerMidiNotes()
{
    for (auto& state : midiPads)
    {
        if (! state.active)
            continue;
        state.removeNotes([&](std::size_t index) {
            if (state.sources[index] != PadTriggerSource::sequencer)
                return false;
            sendMidi(state.midiSource, state.padTrackId, state.notes[index], 0, false);
            return true;
        });
        if (state.heldNoteCount == 0)
            state.reset();
    }
}

// Covers pads and tracks alike, and leaves manual notes sounding in both.
void InstrumentPlayback::releaseAllSequencerHostedNotes(ExternalPluginInsertProcessor* host)
{
    if (host == nullptr)
        return;
    releaseSequencerNotesOf(hostedPads, *host);
    releaseSequencerNotesOf(tracks, *host);
}

void InstrumentPlayback::killAllHostedNotes(ExternalPluginInsertProcessor* host)
{
    if (host == nullptr)
        return;
    killNotesOf(hostedPads, *host);
    killNotesOf(tracks, *host);
}

// Plays a single note on a MIDI output; chord intervals are not used here. As with hosted pads,
// the refusals come before any change to the state.
bool InstrumentPlayback::triggerMidiPad(const PreparedPadPlayback& playback, const PadTriggerRequest& trigger,
                                        PadTriggerSerials& serials)
{
    if (! playback.valid || ! playback.hasMidiInstrument || ! playback.midiInstrument.hasMidiOutput())
        return false;
    const int padIndex = globalPadIndexOf(playback.padTrackId);
    if (padIndex < 0 || ! ActiveMidiInstrumentPadState::fits(playback.midiInstrument))
        return false;

    auto& state = midiPads[static_cast<std::size_t>(padIndex)];
    // The state is kept for as long as the output identifier stays the same, even if the pad's
    // notes came from several triggers.
    if (! (state.active && state.midiSource.midiOutputIdentifier == playback.midiInstrument.midiOutputIdentifier))
    {
        // The old output hears the end of every note it was sent.
        if (state.active)
            for (std::size_t index = 0; index < state.count(); ++index)
                sendMidi(state.midiSource, state.padTrackId, state.notes[index], 0, false);
        state.reset();
        state.padTrackId = playback.padTrackId;
        state.takeSource(playback.midiInstrument);
        state.active = true;
    }

    const int note = midiInstrumentNoteForKey(trigger.key, playback.midiInstrument.rootNoteMidi);
    // The lower limit is 1 because MIDI reads a note-on with velocity 0 as a note-off.
    const int velocity = std::clamp(trigger.velocity, 1, 127);
    // Makes room as triggerPad does: the oldest note is ended on its output, then dropped, so the
    // append below always has a place.
    if (state.isFull())
    {
        sendMidi(state.midiSource, state.padTrackId, state.notes[0], 0, false);
        state.removeOldest();
    }
    state.append(note, velocity, trigger.triggerKey, trigger.source, serials.next(), trigger.eventId, trigger.tick);
    sendMidi(playback.midiInstrument, playback.padTrackId, note, velocity, true);
    return true;
}

// Without an output callback, or for a source without an output, nothing is sent; callers still
// update their held notes. Velocity may be 0 here because note-offs use it.
void InstrumentPlayback::sendMidi(const domain::MidiInstrumentSource& source, const domain::PadTrackId& padTrackId,
                                  int note, int velocity, bool noteOn)
{
    if (! midiOutput || ! source.hasMidiOutput())
        return;
    midiOutput(source, padTrackId, 0, std::clamp(note, 0, 127), std::clamp(velocity, 0, 127), noteOn);
}

// Starts a note for a track. Slots are not tied to track numbers: a track takes a free one with
// its first note and holds it until its notes and tail are over. Id 0 stands for no track and is
// ignored.
void InstrumentPlayback::triggerTrack(std::uint64_t audioTrackId, const std::string& instrumentId, int note,
                                      int velocity, int noteKey, PadTriggerSource source,
                                      ExternalPluginInsertProcessor* host)
{
    if (audioTrackId == 0 || instrumentId.empty() || host == nullptr || ! InstrumentIdText::fits(instrumentId))
        return;

    ActiveInstrumentTrackState* slot = nullptr;
    ActiveInstrumentTrackState* firstFree = nullptr;
    for (auto& candidate : tracks)
    {
        if (candidate.active && candidate.audioTrackId == audioTrackId)
        {
            slot = &candidate;
            break;
        }
        // The first free slot is only remembered, since the track's own slot may come later. With
        // slot 0 free and the track in slot 3, the search must reach 3, or the track would occupy
        // two slots.
        if (! candidate.active && firstFree == nullptr)
            firstFree = &candidate;
    }

    const auto takeSlot = [&](ActiveInstrumentTrackState& target) {
        target.reset();
        target.audioTrackId = audioTrackId;
        target.instrumentId.assign(instrumentId);
        target.active = true;
    };
    if (slot == nullptr)
    {
        if (firstFree == nullptr)
            return; // 64 other tracks are sounding: the note is dropped
        slot = firstFree;
        takeSlot(*slot);
    }
    else if (! (slot->instrumentId == instrumentId))
    {
        // The track has changed instrument, so the old one gets its note-offs before takeSlot
        // replaces the id they are sent under.
        for (std::size_t index = 0; index < slot->count(); ++index)
            host->noteOffExternalInstrument(slot->instrumentId.str(), slot->notes[index], slot->noteKeys[index]);
        takeSlot(*slot);
    }

    if (slot->heldNoteCount >= ActiveInstrumentTrackState::capacity)
    {
        host->noteOffExternalInstrument(slot->instrumentId.str(), slot->notes[0], slot->noteKeys[0]);
        bool first = true;
        // The exchange returns true on the first call and false from then on, so only index 0, the
        // oldest note, is removed.
        slot->removeNotes([&first](std::size_t) { return std::exchange(first, false); });
    }
    // releaseTrack limits its note in the same way, so a note given as 130 is stored as 127 and is
    // still found when 130 is released.
    const int clampedNote = std::clamp(note, 0, 127);
    slot->append(clampedNote, noteKey, source);
    slot->tailBlocks = 0;
    host->noteOnExternalInstrument(slot->instrumentId.str(), clampedNote, std::clamp(velocity, 1, 127), noteKey);
}

// Ends the matching notes of a track. An empty instrumentId accepts whatever instrument the slot
// has; otherwise a late release for a former instrument finds no slot and does nothing.
void InstrumentPlayback::releaseTrack(std::uint64_t audioTrackId, const std::string& instrumentId, int note,
                                      int noteKey, ExternalPluginInsertProcessor* host)
{
    if (audioTrackId == 0 || host == nullptr)
        return;

    ActiveInstrumentTrackState* slot = nullptr;
    for (auto& candidate : tracks)
    {
        if (candidate.active && candidate.audioTrackId == audioTrackId
            && (instrumentId.empty() || candidate.instrumentId == instrumentId))
        {
            slot = &candidate;
            break;
        }
    }
    if (slot == nullptr)
        return;

    if (slot->heldNoteCount > 0)
    {
        const int clampedNote = std::clamp(note, 0, 127);
        slot->removeNotes([&](std::size_t index) {
            // A noteKey of 0 matches on the note number alone and may end several notes; any other
            // value must match the stored key as well.
            if (slot->notes[index] != clampedNote || (noteKey != 0 && slot->noteKeys[index] != noteKey))
                return false;
            host->noteOffExternalInstrument(slot->instrumentId.str(), slot->notes[index], slot->noteKeys[index]);
            return true;
        });
        // Other notes are still held, so the tail must wait for the last of them.
        if (slot->heldNoteCount > 0)
            return;
    }
    slot->tailBlocks = tailBlocks;
}

// Ends all notes of the track, manual ones included. The slot stays active with a full tail, so
// renderTracks lets the sound fade instead of cutting it.
void InstrumentPlayback::stopTrack(std::uint64_t audioTrackId, ExternalPluginInsertProcessor* host)
{
    if (audioTrackId == 0 || host == nullptr)
        return;
    for (auto& slot : tracks)
    {
        if (! slot.active || slot.audioTrackId != audioTrackId)
            continue;
        for (std::size_t index = 0; index < slot.count(); ++index)
            host->noteOffExternalInstrument(slot.instrumentId.str(), slot.notes[index], slot.noteKeys[index]);
        slot.heldNoteCount = 0;
        slot.tailBlocks = tailBlocks;
    }
}

// Resets the slots without sending note-offs, unlike stopTrack, and takes no host to send them to.
void InstrumentPlayback::clearTracks() noexcept
{
    for (auto& slot : tracks)
        slot.reset();
}

// Renders each active hosted pad into its own bus. It also retires pads whose notes and tail are
// over, so states are freed only while rendering goes on with a host and a routing.
void InstrumentPlayback::renderPads(const MixerRoutingSnapshot* routing, MixerBuses& buses,
                                    ExternalPluginInsertProcessor* host, int startSample, int numSamples)
{
    if (host == nullptr || numSamples <= 0 || routing == nullptr)
        return;

    for (std::size_t padIndex = 0; padIndex < hostedPads.size(); ++padIndex)
    {
        auto& state = hostedPads[padIndex];
        if (! state.active)
            continue;
        if (state.instrumentId.empty() || (state.heldNoteCount == 0 && state.tailBlocks <= 0))
        {
            state.reset();
            continue;
        }
        if (! routing->padRoutes[padIndex].isRouted())
            continue; // a pad without a group neither sounds nor uses up its tail

        host->processExternalInstrument(state.instrumentId.str(), buses.padBus(static_cast<int>(padIndex)), startSample,
                                        numSamples);
        // Both flags are set whatever the host call returns, so a pad that was processed counts as
        // having signal.
        buses.padBusHasSignal[padIndex] = 1;
        buses.padBusDirty[padIndex] = 1;
        // The tail is counted down only when no note is held, once per render call. With a count
        // of 1, this call still renders, the count drops to 0 and the state is reset.
        if (state.heldNoteCount == 0 && --state.tailBlocks <= 0)
            state.reset();
    }
}

void InstrumentPlayback::renderTracks(const MixerRoutingSnapshot* routing, MixerBuses& buses,
                                      ExternalPluginInsertProcessor* host, int startSample, int numSamples)
{
    if (host == nullptr || numSamples <= 0 || routing == nullptr)
        return;

    for (auto& slot : tracks)
    {
        // Retires a slot whose notes and tail are over, which frees it for another track.
        if (! slot.active || slot.audioTrackId == 0 || slot.instrumentId.empty()
            || (slot.heldNoteCount == 0 && slot.tailBlocks <= 0))
        {
            if (slot.active)
                slot.reset();
            continue;
        }

        const int routeIndex = routing->audioTrackRouteIndex(slot.audioTrackId);
        // Unlike a pad without a route, which waits with its state intact, a track without one
        // loses its slot. The test must come before the index is used for the bus and its flags.
        if (routeIndex < 0)
        {
            // The track left the mixer: its notes end now.
            for (std::size_t index = 0; index < slot.count(); ++index)
                host->noteOffExternalInstrument(slot.instrumentId.str(), slot.notes[index], slot.noteKeys[index]);
            slot.reset();
            continue;
        }

        host->processExternalInstrument(slot.instrumentId.str(), buses.trackBus(routeIndex), startSample, numSamples);
        buses.trackBusHasSignal[static_cast<std::size_t>(routeIndex)] = 1;
        buses.trackBusDirty[static_cast<std::size_t>(routeIndex)] = 1;
        if (slot.heldNoteCount == 0 && --slot.tailBlocks <= 0)
            slot.reset();
    }
}

// Shows the newest held note of each pad. Entries that are already active are left alone, and
// hosted pads go first, so a hosted note wins over a MIDI note on the same pad.
void InstrumentPlayback::addPlayheads(PadPlayheadBoard::Entries& entries, double now, double horizon) const noexcept
{
    const auto addNewest = [&](std::size_t padIndex, const HeldPadNotes& held) {
        auto& entry = entries[padIndex];
        if (entry.active || held.heldNoteCount == 0)
            return;
        // Notes are stored oldest first, so the last one is the newest. The zero check above keeps
        // this subtraction from wrapping round.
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
    for (std::size_t padIndex = 0; padIndex < hostedPads.size(); ++padIndex)
        if (hostedPads[padIndex].active)
            addNewest(padIndex, hostedPads[padIndex]);
    for (std::size_t padIndex = 0; padIndex < midiPads.size(); ++padIndex)
        if (midiPads[padIndex].active)
            addNewest(padIndex, midiPads[padIndex]);
}

// Sequencer notes do not count as work here, only manual notes and tails. MIDI pads have no tail
// to check.
bool InstrumentPlayback::hasActiveWork() const noexcept
{
    for (const auto& state : hostedPads)
        if (state.active && (holdsManualNote(state) || state.tailBlocks > 0))
            return true;
    for (const auto& state : midiPads)
        if (state.active && holdsManualNote(state))
            return true;
    for (const auto& slot : tracks)
        if (slot.active && (slot.tailBlocks > 0 || holdsManualNote(slot)))
            return true;
    return false;
}

// Leaves out MIDI pads, so a note held only on a MIDI output counts for hasActiveWork but not
// here.
bool InstrumentPlayback::hasLiveHostedWork() const noexcept
{
    for (const auto& state : hostedPads)
        if (state.active && soundsLive(state))
            return true;
    for (const auto& slot : tracks)
        if (slot.active && soundsLive(slot))
            return true;
    return false;
}

// Returns the instrument id of the track's route, or null if the track has no route with an
// instrument. The pointer leads into the routing snapshot, so it must not be used after that
// snapshot is gone or changed.
const std::string* InstrumentPlayback::routedInstrumentId(const MixerRoutingSnapshot* routing,
                                                          std::uint64_t audioTrackId) noexcept
{
    if (routing == nullptr || audioTrackId == 0)
        return nullptr;
    const int routeCount = routing->readableAudioTrackRouteCount();
    for (int index = 0; index < routeCount; ++index)
    {
        const auto& route = routing->audioTrackRoutes[static_cast<std::size_t>(index)];
        if (route.trackId == audioTrackId && ! route.instrumentId.empty())
            return &route.instrumentId;
    }
    return nullptr;
}

} // namespace nolk::audio
