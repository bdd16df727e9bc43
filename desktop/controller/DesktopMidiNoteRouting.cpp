/*
 * Sends a note either to the armed instrument track or to the pad grid. The armed track is asked
 * first, and a true answer ends the matter; otherwise the pad mode on screen decides what the note
 * means. Pads started through pressPad are remembered per note number, and a later release uses
 * that memory, not the current selection. Instrument-track notes are remembered in the recording
 * object instead.
 */
#include "desktop/controller/DesktopMidiNoteRouting.h"

#include "desktop/controller/DesktopControllerView.h"
#include "desktop/controller/DesktopInstrumentTrackRecording.h"
#include "runtime/InstrumentSlotIds.h"
#include "runtime/ProjectSession.h"
#include "ui/pads/PadAuditionRequests.h"

#include <algorithm>

namespace nolk::desktop
{

namespace
{
constexpr int firstPadNote = 48;
constexpr int lastPadNote = 63;
constexpr int highestNotesModeNote = 87;
// The bases keep the trigger ids of the three kinds apart: pads use 348 to 363, notes mode 400 to
// 487 and instrument tracks 700 to 827.
constexpr int padsModeTriggerBase = 300;
constexpr int notesModeTriggerBase = 400;
constexpr int instrumentTrackTriggerBase = 700;
constexpr unsigned cellCount = 16;

bool isNote(int note)
{
    return note >= 0 && note <= 127;
}

bool isPadNote(int note)
{
    return note >= firstPadNote && note <= lastPadNote;
}
} // namespace

DesktopMidiNoteRouting::DesktopMidiNoteRouting(Ports portsToUse) : ports(std::move(portsToUse)) {}

void DesktopMidiNoteRouting::handleKeyboardMidiNoteMessage(int note, unsigned cell, bool pressed)
{
    // With a track armed the keyboard never plays pads, even when the track listens elsewhere.
    if (ports.view.armedInstrumentTrackId() != 0)
    {
        routeMidiNoteToArmedInstrumentTrack(note, 127, pressed, keyboardSourceId);
        return;
    }
    // Chords, levels and slices go by the key's cell, so a key without one does nothing there;
    // pads and notes go by the note number at full velocity.
    const bool hasCell = cell < cellCount;
    switch (ports.view.padModeOnScreen())
    {
        case DesktopPadMode::chords:
            if (hasCell)
                ports.view.triggerChordsPadIndex(cell, pressed);
            return;
        case DesktopPadMode::levels:
            if (hasCell)
                ports.view.triggerLevelsPadIndex(cell, pressed);
            return;
        case DesktopPadMode::slices:
            if (hasCell && pressed)
                ports.view.triggerSlicePadIndex(cell);
            return;
        case DesktopPadMode::pads:
        case DesktopPadMode::notes: handleMidiNoteMessage(note, 127, pressed, keyboardSourceId); return;
    }
}

void DesktopMidiNoteRouting::handleMidiNoteMessage(int note, int velocity, bool noteOn, const juce::String& sourceId)
{
    if (!isNote(note) || routeMidiNoteToArmedInstrumentTrack(note, velocity, noteOn, sourceId))
        return;
    const auto mode = ports.view.padModeOnScreen();
    // Below note 48 this wraps to a huge value, so it counts only once isPadNote has passed: 50
    // gives cell 2.
    const auto cell = static_cast<unsigned>(note - firstPadNote);
    // Slices, pads and notes mode, and notes outside the grid, all release through the remembered
    // slot; that does nothing when the note started no pad.
    if (!noteOn)
    {
        if (mode == DesktopPadMode::chords && isPadNote(note))
            ports.view.triggerChordsPadIndex(cell, false);
        else if (mode == DesktopPadMode::levels && isPadNote(note))
            ports.view.triggerLevelsPadIndex(cell, false);
        else
            releaseActiveMidiNote(note);
        return;
    }
    switch (mode)
    {
        case DesktopPadMode::notes:
            // Only the top is cut off. Note 36 plays the selected pad 12 semitones down, 48 plays
            // it unshifted and 87 is 39 up.
            if (note > highestNotesModeNote)
                return;
            if (const auto* pad = ports.session.selectedPadTrack())
                pressPad(note, pad->id(), note - firstPadNote, notesModeTriggerBase + note, velocity);
            return;
        case DesktopPadMode::chords:
            if (isPadNote(note))
                ports.view.triggerChordsPadIndex(cell, true);
            return;
        case DesktopPadMode::levels:
            if (isPadNote(note))
                ports.view.triggerLevelsPadIndex(cell, true);
            return;
        case DesktopPadMode::slices:
            if (isPadNote(note))
                ports.view.triggerSlicePadIndex(cell);
            return;
        case DesktopPadMode::pads:
        {
            const auto* group = ports.session.selectedGroup();
            if (!isPadNote(note) || group == nullptr || cell >= group->padTracks().size())
                return;
            pressPad(note, group->padTracks()[cell].id(), 0, padsModeTriggerBase + note, velocity);
            return;
        }
    }
}

void DesktopMidiNoteRouting::pressPad(int note, const domain::PadTrackId& padTrackId, int semitoneOffset,
                                      int triggerId, int velocity)
{
    // A second note-on without a note-off between would overwrite the slot and lose the first pad,
    // so that one is released first.
    releaseActiveMidiNote(note);
    ui::PadAuditionRequest request;
    request.padTrackId = padTrackId;
    request.gesture = ui::PadAuditionGesture::press;
    request.semitoneOffset = semitoneOffset;
    request.triggerId = triggerId;
    request.velocity = velocity;
    if (ports.handlePadAuditionRequest)
        ports.handlePadAuditionRequest(request);
    // Kept whether or not the pad sounded, so the note-off always finds it.
    activeMidiNotes[static_cast<std::size_t>(note)] = { padTrackId, triggerId };
}

void DesktopMidiNoteRouting::releaseActiveMidiNote(int note)
{
    if (!isNote(note))
        return;
    auto& slot = activeMidiNotes[static_cast<std::size_t>(note)];
    if (!slot.padTrackId)
        return;
    ui::PadAuditionRequest request;
    request.padTrackId = *slot.padTrackId;
    request.gesture = ui::PadAuditionGesture::release;
    request.triggerId = slot.triggerId;
    request.velocity = 127;
    // Emptied before the request goes out, so a nested or repeated release of this note finds
    // nothing to do.
    slot = {};
    if (ports.handlePadAuditionRequest)
        ports.handlePadAuditionRequest(request);
}

bool DesktopMidiNoteRouting::routeMidiNoteToArmedInstrumentTrack(int note, int velocity, bool noteOn,
                                                                 const juce::String& sourceId)
{
    const auto trackId = ports.view.armedInstrumentTrackId();
    if (!isNote(note) || trackId == 0)
        return false;
    auto& recording = ports.recording;
    const auto* track = ports.session.findAudioTrack(trackId);
    const auto* plugin = track != nullptr ? track->instrumentPluginSource() : nullptr;
    // For a note-off, or an armed track that cannot play, the recording side is asked to release
    // the note. The answer is still true, which keeps the note from the pads.
    if (track == nullptr || !track->isInstrumentTrack() || plugin == nullptr || !noteOn)
    {
        recording.releaseActiveInstrumentTrackMidiNote(note, sourceId);
        return true;
    }
    const auto& listensTo = track->instrumentMidiInputSourceId();
    // Swallowed as well: a track tied to one source stays silent for the others, and so do the
    // pads.
    if (!listensTo.empty() && juce::String(listensTo) != sourceId)
        return true;

    releaseActiveMidiNote(note);
    recording.releaseActiveInstrumentTrackMidiNote(note, {});
    const auto slotKey = runtime::instrumentTrackSlotId(trackId, *plugin);
    const auto triggerId = instrumentTrackTriggerBase + note;
    const bool recordIt = recording.shouldRecordInstrumentTrackMidi();
    // Read before the trigger, so the time that call takes does not shift the recorded start.
    const auto startTick = recordIt ? recording.playheadTick() : 0;
    // The engine's copy: a listener of the trigger may replace the track.
    const auto pluginState = *plugin;
    // Nothing is marked held when the instrument refuses, and no clip is begun for a note that did
    // not sound.
    if (!ports.triggerInstrumentTrack(trackId, slotKey, pluginState, note, velocity, triggerId))
        return true;
    const auto clipId = recordIt ? recording.beginRecordedNote(trackId, startTick) : 0;
    auto& held = recording.activeInstrumentTrackNotes[static_cast<std::size_t>(note)];
    held.trackId = trackId;
    held.slotKey = slotKey;
    held.triggerId = triggerId;
    held.sourceId = sourceId;
    held.clipId = clipId;
    held.startTick = startTick;
    held.velocity = std::clamp(velocity, 1, 127);
    // A clip id of 0 means no recording, either not wanted or not begun; the note is still held so
    // that it can be released.
    held.recording = clipId != 0;
    held.active = true;
    return true;
}

// Mirrors the routing conditions without playing anything: true only if a keyboard press would
// reach an instrument on the armed track.
bool DesktopMidiNoteRouting::keyboardRoutesToArmedInstrumentTrack() const
{
    const auto trackId = ports.view.armedInstrumentTrackId();
    if (trackId == 0)
        return false;
    const auto* track = ports.session.findAudioTrack(trackId);
    if (track == nullptr || !track->isInstrumentTrack() || track->instrumentPluginSource() == nullptr)
        return false;
    const auto& listensTo = track->instrumentMidiInputSourceId();
    return listensTo.empty() || listensTo == keyboardSourceId;
}

} // namespace nolk::desktop
