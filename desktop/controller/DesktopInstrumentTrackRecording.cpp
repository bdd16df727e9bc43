/*
 * Turns notes held on instrument tracks into MIDI clips in the sequencer arrangement.
 * beginRecordedNote opens the undo gesture and the track's clip, an entry in
 * activeInstrumentTrackNotes carries the note until its release, and finishing it writes the note
 * into the clip. Two maps tie a pass together: one leads from track to clip, the other from clip
 * to the furthest tick recorded. finishAllInstrumentTrackMidiRecordings ends the pass in a fixed
 * order: held notes are written, clip lengths settled, the maps cleared and the gesture closed.
 */
#include "desktop/controller/DesktopInstrumentTrackRecording.h"

#include "audio/engine/PadAuditionEngine.h"
#include "desktop/controller/undo/DesktopProjectUndoGesture.h"
#include "platform/UnicodeText.h"
#include "runtime/ProjectSession.h"
#include "sequencer/SequencerArrangementEngine.h"
#include "sequencer/realtime/BarGrid.h"
#include "sequencer/realtime/TimeSignature.h"

#include <algorithm>

namespace nolk::desktop
{

DesktopInstrumentTrackRecording::DesktopInstrumentTrackRecording(Ports portsToUse) : ports(std::move(portsToUse)) {}

bool DesktopInstrumentTrackRecording::shouldRecordInstrumentTrackMidi() const
{
    // Both conditions are needed. beginRecordedNote does not test them itself, so its caller has
    // to ask first.
    return ports.session.getTransportSnapshot() == runtime::TransportState::recording
           && ports.session.getActivePlaybackTarget().isSong();
}

std::int64_t DesktopInstrumentTrackRecording::playheadTick() const
{
    return std::max<std::int64_t>(0, ports.enginePlayheadTick());
}

std::set<std::uint64_t> DesktopInstrumentTrackRecording::recordingClipIds() const
{
    std::set<std::uint64_t> clipIds;
    for (const auto& [track, clip] : instrumentRecordingClips)
        if (clip != 0)
            clipIds.insert(clip);
    return clipIds;
}

void DesktopInstrumentTrackRecording::markChanged()
{
    // Remembers that the pass altered something, which later decides whether its undo gesture is
    // finished or cancelled.
    instrumentRecordingActive = true;
    ports.session.markSequencerStateDirty(ports.sequencer, runtime::ProjectSession::withoutPatternResync);
    if (ports.repaintTimeline)
        ports.repaintTimeline();
}

juce::String DesktopInstrumentTrackRecording::instrumentTrackRecordingLabel(std::uint64_t trackId) const
{
    if (const auto* track = ports.session.findAudioTrack(trackId))
        return "MIDI TRACK " + platform::upperCaseText(juce::String(track->name()));
    return "MIDI TRACK " + juce::String(trackId);
}

void DesktopInstrumentTrackRecording::beginInstrumentTrackMidiRecordingUndoIfNeeded(std::uint64_t trackId)
{
    if (instrumentRecordingUndoOpen)
        return;
    const bool alreadyOpen = ports.projectGesture.isProjectGestureOpen();
    // Begin is called even when a gesture is already open; who owns it is worked out afterwards
    // from the state read just before.
    ports.projectGesture.beginProjectSnapshotUndoGesture("Record MIDI to " + instrumentTrackRecordingLabel(trackId));
    // Another operation's gesture takes the recording into its own step.
    instrumentRecordingUndoOpen = !alreadyOpen && ports.projectGesture.isProjectGestureOpen();
    // Only a gesture owned by this pass starts with a clean change flag, so that earlier changes
    // cannot keep an empty step alive.
    if (instrumentRecordingUndoOpen)
        instrumentRecordingActive = false;
}

std::uint64_t DesktopInstrumentTrackRecording::beginRecordedNote(std::uint64_t trackId, std::int64_t startTick)
{
    beginInstrumentTrackMidiRecordingUndoIfNeeded(trackId);
    // The clip begins one tick long, and updateActiveInstrumentTrackMidiRecordingClipLengths
    // stretches it as the playhead moves.
    const auto clipId = ensureInstrumentTrackMidiRecordingClip(trackId, startTick, 1);
    if (clipId == 0)
        return 0;
    auto& end = instrumentRecordingClipEnds[clipId];
    // A new map entry starts at 0, so a first note at tick 960 sets the end to 960, and a later
    // one at 480 leaves it there.
    end = std::max(end, startTick);
    markChanged();
    return clipId;
}

std::uint64_t DesktopInstrumentTrackRecording::ensureInstrumentTrackMidiRecordingClip(std::uint64_t trackId,
                                                                                      std::int64_t startTick,
                                                                                      std::int64_t lengthTicks)
{
    auto& arrangement = ports.engine.getSequencerArrangement();
    // The remembered clip is used again only while the arrangement still has it. If it was removed
    // during the pass, a new clip takes its place in the map.
    if (const auto found = instrumentRecordingClips.find(trackId);
        found != instrumentRecordingClips.end() && arrangement.findMidiClip(found->second) != nullptr)
        return found->second;
    const auto clipId = arrangement.createMidiClip(trackId, startTick, std::max<std::int64_t>(lengthTicks, 1));
    if (clipId == 0)
        return 0;
    instrumentRecordingClips[trackId] = clipId;
    return clipId;
}

void DesktopInstrumentTrackRecording::finishInstrumentTrackMidiNoteRecording(int note,
                                                                             ActiveInstrumentTrackMidiNote& record)
{
    if (!record.recording || record.trackId == 0)
        return;
    // Cleared before anything can fail, so that a note is tried once and a later release does not
    // write it again.
    record.recording = false;
    const auto now = playheadTick();
    // A playhead at or before the start, as after a jump back, would give no usable length. With a
    // start of 480 and a playhead of 100 the note ends at 504, 24 ticks long.
    const auto end = now > record.startTick ? now : record.startTick + shortestRecordedNoteTicks;
    const auto length = end - record.startTick;
    const auto clipId = ensureInstrumentTrackMidiRecordingClip(record.trackId, record.startTick, length);
    if (clipId == 0)
        return;
    // A result of 0 means that no note was added, so neither the clip's recorded end nor the
    // change flag is touched.
    if (ports.engine.getSequencerArrangement().addMidiClipNote(clipId, record.startTick, length, note,
                                                               record.velocity)
        == 0)
        return;
    auto& recordedEnd = instrumentRecordingClipEnds[clipId];
    recordedEnd = std::max({ recordedEnd, end, record.startTick });
    markChanged();
}

void DesktopInstrumentTrackRecording::updateActiveInstrumentTrackMidiRecordingClipLengths()
{
    if (!shouldRecordInstrumentTrackMidi() || instrumentRecordingClips.empty())
        return;
    const auto now = playheadTick();
    auto& arrangement = ports.engine.getSequencerArrangement();
    bool changed = false;
    for (const auto clipId : recordingClipIds())
        if (const auto* clip = arrangement.findMidiClip(clipId))
        {
            const auto length = now - clip->timelineStartTick;
            // The setter stands before "|| changed" so that it runs for every clip, even after an
            // earlier one has changed. Lengths below 2 become 1: a clip starting at 960 gets 1
            // tick while the playhead is at 900 and 40 ticks when it is at 1000.
            changed = arrangement.setMidiClipTimelineLength(clipId, length < 2 ? 1 : length) || changed;
        }
    if (changed)
        markChanged();
}

void DesktopInstrumentTrackRecording::finalizeInstrumentTrackMidiRecordingClipLengths()
{
    const auto bar = sequencer::ticksPerBar(ports.engine.getSequencerSignatureNumerator(),
                                            ports.engine.getSequencerSignatureDenominator());
    auto& arrangement = ports.engine.getSequencerArrangement();
    bool changed = false;
    // The ids come as a separate set, so deleting a clip inside the loop does not disturb the
    // iteration.
    for (const auto clipId : recordingClipIds())
    {
        const auto* clip = arrangement.findMidiClip(clipId);
        if (clip == nullptr)
            continue;
        if (clip->notes.empty())
        {
            changed = arrangement.deleteMidiClip(clipId) || changed;
            continue;
        }
        const auto start = clip->timelineStartTick;
        std::int64_t end = start;
        // The end noted during the pass is preferred. Without one it is found from the notes,
        // whose ticks count from the clip's source and must be moved to the timeline: with a clip
        // start of 3840, a source start of 0 and a note at 480 lasting 120, the end is 4440.
        if (const auto recorded = instrumentRecordingClipEnds.find(clipId);
            recorded != instrumentRecordingClipEnds.end())
            end = recorded->second;
        else
            for (const auto& note : clip->notes)
                end = std::max(end, start - clip->sourceStartTick + note.startTick + note.lengthTicks);
        // With bars of 3840 ticks, a clip from 3840 whose notes end at 4440 is extended to 7680
        // and so becomes 3840 long. The maximum keeps the length at 1 tick or more.
        const auto newEnd = std::max(sequencer::tickRoundedUpToBarEnd(end, bar), start + 1);
        changed = arrangement.setMidiClipTimelineLength(clipId, newEnd - start) || changed;
    }
    if (changed)
        markChanged();
}

void DesktopInstrumentTrackRecording::finishAllInstrumentTrackMidiRecordings()
{
    // Held notes are written first because the clip lengths below depend on their ends. Only their
    // recording flag is cleared; they stay active, so a later release still reaches the engine.
    for (int note = 0; note < 128; ++note)
        if (activeInstrumentTrackNotes[static_cast<std::size_t>(note)].recording)
            finishInstrumentTrackMidiNoteRecording(note, activeInstrumentTrackNotes[static_cast<std::size_t>(note)]);
    finalizeInstrumentTrackMidiRecordingClipLengths();
    instrumentRecordingClips.clear();
    instrumentRecordingClipEnds.clear();
    if (instrumentRecordingUndoOpen)
    {
        // If no clip could be made, nothing was marked as changed and the gesture is cancelled,
        // leaving no empty step. A gesture owned by another operation is not closed here.
        if (instrumentRecordingActive)
            ports.projectGesture.finishProjectSnapshotUndoGesture({});
        else
            ports.projectGesture.cancelProjectSnapshotUndoGesture();
    }
    instrumentRecordingUndoOpen = false;
    instrumentRecordingActive = false;
}

void DesktopInstrumentTrackRecording::releaseActiveInstrumentTrackMidiNote(int note, const juce::String& sourceId)
{
    if (note < 0 || note > 127)
        return;
    auto& record = activeInstrumentTrackNotes[static_cast<std::size_t>(note)];
    if (!record.active || record.trackId == 0 || record.slotKey.empty())
        return;
    // A note-off from another input leaves the note sounding; one without a source ends it.
    if (sourceId.isNotEmpty() && record.sourceId.isNotEmpty() && record.sourceId != sourceId)
        return;
    // The record is passed by reference and its slot key and trigger id are needed for the engine
    // release, so it is emptied only after both calls.
    finishInstrumentTrackMidiNoteRecording(note, record);
    ports.engine.releaseInstrumentTrack(record.trackId, record.slotKey, note, record.triggerId);
    record = {};
}

std::vector<TimelineMidiNotePreview> DesktopInstrumentTrackRecording::activeInstrumentTrackMidiNotePreviews() const
{
    std::vector<TimelineMidiNotePreview> previews;
    if (!shouldRecordInstrumentTrackMidi())
        return previews;
    const auto now = playheadTick();
    for (std::size_t key = 0; key < activeInstrumentTrackNotes.size(); ++key)
    {
        const auto& note = activeInstrumentTrackNotes[key];
        if (!note.active || !note.recording || note.clipId == 0 || note.trackId == 0)
            continue;
        // The end is kept at least one tick after the start, so a note that has just begun still
        // has a length.
        previews.push_back({ note.clipId, note.trackId, note.startTick, std::max(note.startTick + 1, now),
                             static_cast<std::int32_t>(key), note.velocity });
    }
    return previews;
}

void DesktopInstrumentTrackRecording::releaseInactiveInstrumentTrackMidiNotes(std::uint64_t armedTrackId,
                                                                               const juce::String& armedInputSourceId)
{
    for (int note = 0; note < static_cast<int>(activeInstrumentTrackNotes.size()); ++note)
    {
        const auto& record = activeInstrumentTrackNotes[static_cast<std::size_t>(note)];
        if (!record.active)
            continue;
        // The empty source switches off the source check in the release, which would otherwise be
        // free to refuse. With no armed track the id is 0, which no held note on a real track
        // equals.
        if (record.trackId != armedTrackId
            || (armedInputSourceId.isNotEmpty() && record.sourceId != armedInputSourceId))
            releaseActiveInstrumentTrackMidiNote(note, {});
    }
}

} // namespace nolk::desktop
