#pragma once

#include "desktop/timeline/TimelineTrackAreaTypes.h"

#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <vector>
#include <string>

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::runtime
{
class ProjectSession;
class SessionSequencerEngine;
}

namespace nolk::desktop
{

class DesktopProjectUndoGesture;

// One note held on an instrument track.
struct ActiveInstrumentTrackMidiNote
{
    std::uint64_t trackId { 0 }; // 0: the slot is free
    std::string slotKey;
    int triggerId { 0 };
    juce::String sourceId;
    std::uint64_t clipId { 0 }; // 0 when not recording
    std::int64_t startTick { 0 };
    int velocity { 0 };
    bool recording { false }; // still to be written into its clip
    bool active { false };
};

// Notes played on the armed instrument track while the song records become one MIDI clip per
// track, written when each note ends; the clips follow the playhead while recording runs and
// end on the next bar line when it stops (a clip with no notes goes). Each pass is one undo
// step. Message thread only.
class DesktopInstrumentTrackRecording
{
public:
    struct Ports
    {
        runtime::ProjectSession& session;
        audio::PadAuditionEngine& engine;
        runtime::SessionSequencerEngine& sequencer;
        DesktopProjectUndoGesture& projectGesture;
        // The engine's sequencer playhead.
        std::function<std::int64_t()> enginePlayheadTick;
        std::function<void()> repaintTimeline;
    };

    static constexpr int shortestRecordedNoteTicks = 24;

    explicit DesktopInstrumentTrackRecording(Ports ports);

    // The session records and plays the song.
    bool shouldRecordInstrumentTrackMidi() const;
    // The engine's playhead, at least 0.
    std::int64_t playheadTick() const;

    // A note-on that sounded on `trackId` while recording: the pass's undo step and the track's
    // clip are opened; the clip id (0 when none could be made).
    std::uint64_t beginRecordedNote(std::uint64_t trackId, std::int64_t startTick);
    void beginInstrumentTrackMidiRecordingUndoIfNeeded(std::uint64_t trackId);
    juce::String instrumentTrackRecordingLabel(std::uint64_t trackId) const;

    std::uint64_t ensureInstrumentTrackMidiRecordingClip(std::uint64_t trackId, std::int64_t startTick,
                                                         std::int64_t lengthTicks);
    void finishInstrumentTrackMidiNoteRecording(int note, ActiveInstrumentTrackMidiNote& record);
    void finalizeInstrumentTrackMidiRecordingClipLengths();
    void finishAllInstrumentTrackMidiRecordings();
    void updateActiveInstrumentTrackMidiRecordingClipLengths();

    // Ends the note held under `note` (from any source when either source is empty): its recording is
    // written, the engine note released and the slot freed.
    void releaseActiveInstrumentTrackMidiNote(int note, const juce::String& sourceId);
    // Ends every held note of another track than the armed one (0: none armed), and, when the
    // armed track listens to one input only, every note from another input.
    void releaseInactiveInstrumentTrackMidiNotes(std::uint64_t armedTrackId, const juce::String& armedInputSourceId);

    // The notes held right now that are being recorded into a clip, each up to the playhead,
    // in key order: the song timeline draws them into their clips before they are written.
    std::vector<TimelineMidiNotePreview> activeInstrumentTrackMidiNotePreviews() const;

    std::array<ActiveInstrumentTrackMidiNote, 128> activeInstrumentTrackNotes {};

private:
    // Each distinct clip of the pass, in ascending id order.
    std::set<std::uint64_t> recordingClipIds() const;
    void markChanged();

    Ports ports;
    std::map<std::uint64_t, std::uint64_t> instrumentRecordingClips;
    std::map<std::uint64_t, std::int64_t> instrumentRecordingClipEnds;
    bool instrumentRecordingUndoOpen = false;
    bool instrumentRecordingActive = false;
};

} // namespace nolk::desktop
