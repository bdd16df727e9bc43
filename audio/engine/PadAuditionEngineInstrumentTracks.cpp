// Instrument tracks: timeline tracks whose hosted instrument plays notes from the UI (through
// commands) and from MIDI clips (through sequencer events), in 64 slots taken by a track's
// first note, each rendered into its track's bus and kept for a tail after the last note.

#include "audio/engine/ExternalPluginInsertProcessor.h"
#include "audio/engine/PadAuditionEngine.h"

#include <algorithm>

namespace nolk::audio
{

namespace
{
// Made before any block renders, so a release without a route allocates and locks nothing.
const std::string noInstrumentId;
} // namespace

bool PadAuditionEngine::triggerInstrumentTrack(std::uint64_t audioTrackId, const std::string& instrumentId,
                                               const domain::ExternalPluginInsertState& state, int note,
                                               int velocity, int noteKey)
{
    // Id 0, an empty instrument id, an invalid plugin state or a missing host ends the call before
    // anything is prepared or posted. Past this check, true means that the command was posted, not
    // that the note has sounded.
    auto* host = externalPluginInsertProcessor();
    if (audioTrackId == 0 || instrumentId.empty() || ! state.isValid() || host == nullptr)
        return false;
    // Loading may take seconds: it happens here, never on the audio thread.
    host->prepareExternalInstrument(instrumentId, state, std::max(sampleRate, 1.0),
                                    std::max(mixerGraph.buses().blockSize(), 1), std::max(mixerGraph.buses().channels(), 1));

    // Posted after the preparation above, so the audio thread cannot meet this note before the
    // host was asked to prepare its instrument.
    AudioCommand command;
    command.type = AudioCommandType::instrumentTrackNoteOn;
    command.instrumentTrackId = audioTrackId;
    command.instrumentId = instrumentId;
    // Out-of-range notes are pulled in, not refused: 130 becomes 127 and -5 becomes 0.
    command.note = std::clamp(note, 0, 127);
    // The lower limit is 1 because MIDI reads a note-on with velocity 0 as a note-off.
    command.velocity = std::clamp(velocity, 1, 127);
    command.triggerKey = noteKey;
    return postAudioCommand(command);
}

// Needs neither the plugin state nor a host here: the host is looked up when the command is
// carried out. The key has to be the one given to the trigger, or 0 to end the note whatever its
// key.
bool PadAuditionEngine::releaseInstrumentTrack(std::uint64_t audioTrackId, const std::string& instrumentId, int note,
                                               int noteKey)
{
    if (audioTrackId == 0 || instrumentId.empty())
        return false;
    AudioCommand command;
    command.type = AudioCommandType::instrumentTrackNoteOff;
    command.instrumentTrackId = audioTrackId;
    command.instrumentId = instrumentId;
    // Limited like the trigger's note, so the release of note 130 finds the note that is held as
    // 127.
    command.note = std::clamp(note, 0, 127);
    command.triggerKey = noteKey;
    return postAudioCommand(command);
}

// Carries no instrument id: the audio thread finds the slot by its track and ends the notes on
// whichever instrument the slot holds.
bool PadAuditionEngine::stopInstrumentTrack(std::uint64_t audioTrackId)
{
    if (audioTrackId == 0)
        return false;
    AudioCommand command;
    command.type = AudioCommandType::stopInstrumentTrack;
    command.instrumentTrackId = audioTrackId;
    return postAudioCommand(command);
}

// Reads the latest routing, while the sequencer's methods below read the current one. The result
// points into that snapshot and is no copy, so it must not be kept longer than the snapshot.
const std::string* PadAuditionEngine::instrumentIdForAudioTrackId(std::uint64_t audioTrackId) const
{
    return routedInstrumentIdForTrack(&mixerRouting.latest(), audioTrackId);
}

// Linear search for the track's first route that names an instrument; a matching route with an
// empty id is passed over. Null routing, id 0 and a track without an instrument all give null, so
// callers need one check.
const std::string* PadAuditionEngine::routedInstrumentIdForTrack(const MixerRoutingSnapshot* routing,
                                                                 std::uint64_t audioTrackId) const noexcept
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

// Finds or takes the track's slot, makes room if its note list is full, records the note and then
// starts it in the host. Commands and sequencer events both come here, with the source stored
// beside the note. An id too long for the slot's text drops the note before any slot is touched.
void PadAuditionEngine::triggerInstrumentTrackOnAudioThread(std::uint64_t audioTrackId,
                                                            const std::string& instrumentId, int note,
                                                            int velocity, int noteKey, PadTriggerSource source)
{
    auto* host = externalPluginInsertProcessor();
    if (audioTrackId == 0 || instrumentId.empty() || host == nullptr || ! InstrumentIdText::fits(instrumentId))
        return;

    ActiveInstrumentTrackState* slot = nullptr;
    ActiveInstrumentTrackState* firstFree = nullptr;
    // One pass looks for both the track's own slot and the first free one. The search cannot stop
    // at a free slot, because the track's own may come later and a track must not hold two.
    for (auto& candidate : activeInstrumentTracks)
    {
        if (candidate.active && candidate.audioTrackId == audioTrackId)
        {
            slot = &candidate;
            break;
        }
        if (! candidate.active && firstFree == nullptr)
            firstFree = &candidate;
    }

    // The reset comes first, so no note or tail of the slot's former user survives into the new
    // one.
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
        // The track now plays another instrument. The old one gets its note-offs while the slot
        // still holds its id and notes, since takeSlot wipes both. This slot renders no tail for
        // the old instrument.
        for (std::size_t index = 0; index < slot->count(); ++index)
            host->noteOffExternalInstrument(slot->instrumentId.str(), slot->notes[index], slot->noteKeys[index]);
        takeSlot(*slot);
    }

    // A full list gives up its note at index 0 to make room, and the host hears that note end
    // first. Otherwise the note would go on sounding with no entry left to release it.
    if (slot->heldNoteCount >= ActiveInstrumentTrackState::capacity)
    {
        host->noteOffExternalInstrument(slot->instrumentId.str(), slot->notes[0], slot->noteKeys[0]);
        bool first = true;
        // The exchange answers true on the first call and false from then on, so exactly one note
        // is removed.
        slot->removeNotes([&first](std::size_t) { return std::exchange(first, false); });
    }
    const int clampedNote = std::clamp(note, 0, 127);
    slot->append(clampedNote, noteKey, source);
    // A new note during the tail cancels the countdown; the next release that leaves no held notes
    // starts it afresh.
    slot->tailBlocks = 0;
    host->noteOnExternalInstrument(slot->instrumentId.str(), clampedNote, std::clamp(velocity, 1, 127), noteKey);
}

// An empty instrument id matches the track's slot whatever it plays. With an id given, a slot that
// has since changed to another instrument is left alone.
void PadAuditionEngine::releaseInstrumentTrackOnAudioThread(std::uint64_t audioTrackId,
                                                            const std::string& instrumentId, int note, int noteKey)
{
    auto* host = externalPluginInsertProcessor();
    if (audioTrackId == 0 || host == nullptr)
        return;

    ActiveInstrumentTrackState* slot = nullptr;
    for (auto& candidate : activeInstrumentTracks)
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
        // Key 0 releases every held copy of the note, any other key just the copies with that key.
        // With note 60 held under keys 5 and 9, a release with key 5 leaves the second sounding.
        slot->removeNotes([&](std::size_t index) {
            if (slot->notes[index] != clampedNote || (noteKey != 0 && slot->noteKeys[index] != noteKey))
                return false;
            host->noteOffExternalInstrument(slot->instrumentId.str(), slot->notes[index], slot->noteKeys[index]);
            return true;
        });
        // The tail may start only when the last note is gone. A release that finds the slot
        // already without notes falls through and starts the tail count again.
        if (slot->heldNoteCount > 0)
            return;
    }
    slot->tailBlocks = instrumentTailBlocks;
}

// Ends the track's notes but keeps its slot active, so that the instrument's release can ring out
// during the tail.
void PadAuditionEngine::stopInstrumentTrackOnAudioThread(std::uint64_t audioTrackId)
{
    auto* host = externalPluginInsertProcessor();
    if (audioTrackId == 0 || host == nullptr)
        return;
    for (auto& slot : activeInstrumentTracks)
    {
        if (! slot.active || slot.audioTrackId != audioTrackId)
            continue;
        for (std::size_t index = 0; index < slot.count(); ++index)
            host->noteOffExternalInstrument(slot.instrumentId.str(), slot.notes[index], slot.noteKeys[index]);
        // Emptied after the loop, which still needs the notes to send their note-offs.
        slot.heldNoteCount = 0;
        slot.tailBlocks = instrumentTailBlocks;
    }
}

// The event names a track, not an instrument, so the instrument comes from the routing in use for
// this block. An unrouted track stays silent. The event's key becomes the note and its note tag
// the note key, which the release must repeat.
void PadAuditionEngine::triggerSequencerInstrumentTrack(const sequencer::ScheduledPadEvent& event)
{
    if (event.audioTrackId == 0)
        return;
    const auto* instrumentId = routedInstrumentIdForTrack(mixerRouting.current(), event.audioTrackId);
    if (instrumentId == nullptr)
        return;
    commands.currentHandlers().triggerInstrumentTrackOnAudioThread(event.audioTrackId, *instrumentId, event.key,
                                                         event.velocity, event.noteTag, PadTriggerSource::sequencer);
}

void PadAuditionEngine::releaseSequencerInstrumentTrack(const sequencer::ScheduledPadEvent& event)
{
    if (event.audioTrackId == 0)
        return;
    // Without a route the track's slot is still found by its id alone.
    const auto* instrumentId = routedInstrumentIdForTrack(mixerRouting.current(), event.audioTrackId);
    commands.currentHandlers().releaseInstrumentTrackOnAudioThread(
        event.audioTrackId, instrumentId != nullptr ? *instrumentId : noInstrumentId, event.key, event.noteTag);
}

// Each live slot is rendered into its track's bus for the given span. Without a host or a current
// routing nothing is rendered and the tails do not count down.
void PadAuditionEngine::renderActiveInstrumentTracks(int startSample, int numSamples)
{
    auto* host = externalPluginInsertProcessor();
    if (host == nullptr || numSamples <= 0 || mixerRouting.current() == nullptr)
        return;

    for (auto& slot : activeInstrumentTracks)
    {
        // An active slot with neither notes nor tail left is freed here, and free slots are passed
        // over.
        if (! slot.active || slot.audioTrackId == 0 || slot.instrumentId.empty()
            || (slot.heldNoteCount == 0 && slot.tailBlocks <= 0))
        {
            if (slot.active)
                slot.reset();
            continue;
        }

        // Looked up on every call, as a track's place among the routes can differ from one routing
        // to the next.
        const int routeIndex = audioTrackRouteIndexForId(slot.audioTrackId);
        if (routeIndex < 0)
        {
            // The track left the mixer: its notes end now.
            for (std::size_t index = 0; index < slot.count(); ++index)
                host->noteOffExternalInstrument(slot.instrumentId.str(), slot.notes[index], slot.noteKeys[index]);
            slot.reset();
            continue;
        }

        host->processExternalInstrument(slot.instrumentId.str(), mixerGraph.buses().trackBus(routeIndex), startSample,
                                        numSamples);
        // Both marks are set without looking at the samples, so a silent instrument's bus counts
        // as having signal too.
        mixerGraph.buses().trackBusHasSignal[static_cast<std::size_t>(routeIndex)] = 1;
        mixerGraph.buses().trackBusDirty[static_cast<std::size_t>(routeIndex)] = 1;
        // The tail is counted in calls of this method and falls only while no note is held. A tail
        // of 2 is rendered twice: the first call leaves 1, the second reaches 0 and frees the
        // slot.
        if (slot.heldNoteCount == 0 && --slot.tailBlocks <= 0)
            slot.reset();
    }
}

// Drops notes and tails at once and sends the host no note-offs.
void PadAuditionEngine::clearActiveInstrumentTracks()
{
    for (auto& slot : activeInstrumentTracks)
        slot.reset();
}

} // namespace nolk::audio
