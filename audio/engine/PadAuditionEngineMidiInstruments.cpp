// MIDI-instrument pads: notes leave through the controller's output callback on the rendering
// thread, and the instrument's audio comes back on device inputs mixed into the pad's bus.

#include "audio/engine/MidiInstrumentNoteMapping.h"
#include "audio/engine/PadAuditionEngine.h"

#include <algorithm>

namespace nolk::audio
{

// An empty callback turns the output off: sendMidiInstrumentOutput tests it before each call.
void PadAuditionEngine::setMidiInstrumentOutputCallback(MidiInstrumentOutputCallback callback)
{
    midiInstrumentOutputCallback = std::move(callback);
}

// Every note-on and note-off of these pads passes through here. Without a callback or a MIDI
// output on the source it does nothing. Velocity may be 0 here, unlike in the trigger, because the
// note-offs in this code are sent with 0.
void PadAuditionEngine::sendMidiInstrumentOutput(const domain::MidiInstrumentSource& source,
                                                 const domain::PadTrackId& padTrackId, int note, int velocity,
                                                 bool noteOn)
{
    if (! midiInstrumentOutputCallback || ! source.hasMidiOutput())
        return;
    midiInstrumentOutputCallback(source, padTrackId, 0, std::clamp(note, 0, 127), std::clamp(velocity, 0, 127),
                                 noteOn);
}

void PadAuditionEngine::sendMidiInstrumentOutput(const PreparedPadPlayback& playback, int note, int velocity,
                                                 bool noteOn)
{
    if (playback.hasMidiInstrument)
        sendMidiInstrumentOutput(playback.midiInstrument, playback.padTrackId, note, velocity, noteOn);
}

// Keeps one state per pad, with the source its held notes were sent to. A trigger first settles
// which output the pad uses, then makes room, records the note and sends it.
void PadAuditionEngine::triggerPreparedMidiInstrumentPad(const PreparedPadPlayback& playback,
                                                         const PadTriggerRequest& trigger)
{
    if (! playback.valid || ! playback.hasMidiInstrument || ! playback.midiInstrument.hasMidiOutput())
        return;
    // A negative index means that the id names no pad, and it must not reach the array below. A
    // source that does not fit the fixed state is refused as well.
    const int padIndex = globalPadIndexFromPadTrackId(playback.padTrackId);
    if (padIndex < 0 || ! ActiveMidiInstrumentPadState::fits(playback.midiInstrument))
        return;

    auto& state = activeMidiInstrumentPads[static_cast<std::size_t>(padIndex)];
    // While the output identifier stays the same, the held notes stay too and the new one joins
    // them. An inactive state or another output starts the pad afresh.
    if (! (state.active
           && state.midiSource.midiOutputIdentifier == playback.midiInstrument.midiOutputIdentifier))
    {
        // The old output hears the end of every note it was sent.
        if (state.active)
            for (std::size_t index = 0; index < state.count(); ++index)
                sendMidiInstrumentOutput(state.midiSource, state.padTrackId, state.notes[index], 0, false);
        // Comes after the note-offs, which still need the old source and notes.
        state.reset();
        state.padTrackId = playback.padTrackId;
        state.takeSource(playback.midiInstrument);
        state.active = true;
    }

    const int note = midiInstrumentNoteForKey(trigger.key, playback.midiInstrument.rootNoteMidi);
    const int velocity = std::clamp(trigger.velocity, 1, 127);
    // A full state ends its oldest note on the output before forgetting it, or that note would
    // hang on the instrument.
    if (state.isFull())
    {
        sendMidiInstrumentOutput(state.midiSource, state.padTrackId, state.notes[0], 0, false);
        state.removeOldest();
    }
    // The event id and tick are stored because the sequencer's release finds its notes by them;
    // the trigger key and source tell manual notes apart.
    state.append(note, velocity, trigger.triggerKey, trigger.source, voicePool.nextTriggerSerial(), trigger.eventId, trigger.tick);
    sendMidiInstrumentOutput(playback, note, velocity, true);

    publishPlayheadSnapshots();
}

// Ends the notes that this very event started. Source, event id and tick must all match: if event
// 7 is held from tick 0 and from tick 960, a release with tick 960 leaves the first one sounding.
void PadAuditionEngine::releaseSequencerMidiInstrumentNotes(const sequencer::ScheduledPadEvent& event)
{
    if (event.globalPadIndex >= activeMidiInstrumentPads.size())
        return;
    auto& state = activeMidiInstrumentPads[event.globalPadIndex];
    if (! state.active)
        return;
    state.removeNotes([&](std::size_t index) {
        if (state.sources[index] != PadTriggerSource::sequencer || state.eventIds[index] != event.eventId
            || state.ticks[index] != event.tick)
            return false;
        sendMidiInstrumentOutput(state.midiSource, state.padTrackId, state.notes[index], 0, false);
        return true;
    });
    // Manual notes can still be held on the pad, so the state is freed only once it is empty.
    if (state.heldNoteCount == 0)
        state.reset();
}

// Manual notes stay: the controller that played them sends their note-offs itself.
void PadAuditionEngine::releaseAllSequencerMidiInstrumentNotes()
{
    for (auto& state : activeMidiInstrumentPads)
    {
        if (! state.active)
            continue;
        // Note-offs go to the stored source, the output the notes were sent to, even if the pad
        // has been prepared differently since.
        state.removeNotes([&](std::size_t index) {
            if (state.sources[index] != PadTriggerSource::sequencer)
                return false;
            sendMidiInstrumentOutput(state.midiSource, state.padTrackId, state.notes[index], 0, false);
            return true;
        });
        if (state.heldNoteCount == 0)
            state.reset();
    }
}


} // namespace nolk::audio
