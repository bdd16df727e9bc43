#pragma once

#include "desktop/controller/DesktopMidiInstrumentLiveBounce.h"
#include "desktop/recording/DesktopTimelineInputRecorder.h"
#include "desktop/timeline/TimelineBounceSelection.h"
#include "domain/InsertEffectState.h"
#include "domain/PadTrackId.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::domain
{
struct MidiInstrumentSource;
}

namespace nolk::runtime
{
class ProjectSession;
class SessionSequencerEngine;
struct TimelineAudioClipRenderResult;
struct TimelineBounceRenderRequest;
} // namespace nolk::runtime

namespace nolk::desktop
{

// Whether a selection plays a pad of an outside MIDI instrument (which only a live recording of
// its audio return can bounce), and which one.
struct MidiInstrumentLiveBouncePlan
{
    bool applies { false };
    // Why the live bounce cannot run; with applies false it is never shown (the offline bounce
    // runs instead).
    juce::String message;
    domain::PadTrackId padTrackId;
    int globalPadIndex { -1 };
    int audioInputFirstChannel { -1 };
    int latencyCompensationMs { 0 };
    std::vector<domain::InsertEffectState> insertEffects;
};

// The SONG page's two bounces (rendered offline onto a new track, or in place of the selection
// on a lane) and the live bounce of a MIDI-instrument pad: its plan, its start and its cancel.
// The completion of a live bounce is DesktopMidiInstrumentLiveBounce's. Message thread only.
class DesktopTimelineBounceCommands
{
public:
    static constexpr const char* newTrackStepName = "Bounce to new track";
    static constexpr const char* inPlaceStepName = "Bounce in place";

    struct Ports
    {
        runtime::ProjectSession& session;
        runtime::SessionSequencerEngine& sequencer;
        audio::PadAuditionEngine& engine;
        DesktopMidiInstrumentLiveBounce& liveBounce;
        std::function<runtime::TimelineAudioClipRenderResult(const runtime::TimelineBounceRenderRequest&)> render;
        std::function<void(const juce::String& name)> beginUndoGesture;
        std::function<void()> finishUndoGesture;
        std::function<void()> cancelUndoGesture;
        // The live bounce's own gesture, which only it can close (false: another one is open).
        std::function<bool(const juce::String& name)> beginOwnedUndoGesture;
        std::function<void()> cancelOwnedUndoGesture;
        // Under the heading "Bounce failed".
        std::function<void(const juce::String& message)> showBounceProblem;
        std::function<bool()> recorderIsRecording;
        std::function<DesktopTimelineInputRecorder::Result()> stopRecorder;
        // The current audio device's rate; 0 without one.
        std::function<double()> deviceSampleRate;
        std::function<bool(const domain::MidiInstrumentSource&)> ensureMidiOutputOpen;
        std::function<std::set<std::uint64_t>()> armedAudioTrackIds;
        std::function<void(std::uint64_t trackId, bool armed)> setAudioTrackArmed;
        std::function<void(std::uint64_t trackId, const juce::String& sourceId)> setAudioTrackInputSource;
        // The whole routing at once, preparing plug-ins; a queued publication is dropped.
        std::function<void()> publishRoutingNow;
        std::function<void()> syncRecordingMetronomeState;
        // The metronome's count-in is on (4 or 8 beats).
        std::function<bool()> countInEnabled;
        std::function<bool(bool countIn)> playSong;
        std::function<void(bool reset)> setPlayheadVisualReset;
    };

    explicit DesktopTimelineBounceCommands(Ports ports);

    void bounceTimelineSelectionToNewTrack(TimelineBounceSelection selection);
    void bounceTimelineSelectionInPlace(const TimelineBounceSelection& selection, std::uint64_t laneId);

    MidiInstrumentLiveBouncePlan midiInstrumentLiveBouncePlanForSelection(const TimelineBounceSelection& selection) const;
    // True when the song started playing; every refusal is shown and, when asked, written out.
    bool startMidiInstrumentLiveBounceToNewTrack(const TimelineBounceSelection& selection,
                                                 const MidiInstrumentLiveBouncePlan& plan, juce::String* errorOut);
    // Undoes a running live bounce's preparations (its take, track and gesture) and shows why.
    void cancelActiveMidiInstrumentLiveBounce(const juce::String& message);
    void restoreTimelineArmStateAfterLiveBounce(const ActiveMidiInstrumentLiveBounce& bounce);

    std::uint64_t firstTimelineAudioLaneIdForTrack(std::uint64_t trackId) const;
    bool muteTimelineMidiClipsAfterDerivedImport(const std::set<std::uint64_t>& midiClipIds);
    static domain::PadTrackId padTrackIdForGlobalPadIndex(int globalPadIndex);

private:
    std::optional<runtime::TimelineAudioClipRenderResult> renderSelection(const TimelineBounceSelection& selection);
    bool refuse(const juce::String& message, juce::String* errorOut);
    void refreshSongSnapshotWhenSongPlays();

    Ports ports;
};

} // namespace nolk::desktop
