#pragma once

#include "desktop/recording/DesktopTimelineInputRecorder.h"
#include "desktop/timeline/TimelineBounceSelection.h"
#include "domain/PadTrackId.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::runtime
{
class ProjectSession;
class SessionSequencerEngine;
} // namespace nolk::runtime

namespace nolk::desktop
{

// A running live bounce of a MIDI-instrument pad: the song plays the selection while the
// instrument's audio return records onto a new track.
struct ActiveMidiInstrumentLiveBounce
{
    TimelineBounceSelection selection;
    domain::PadTrackId sourcePadTrackId;
    int globalPadIndex { -1 };
    int audioInputFirstChannel { -1 };
    int latencyCompensationMs { 0 };
    std::int64_t recordStartTick { 0 };
    std::int64_t recordEndTick { 0 };
    std::uint64_t newTrackId { 0 };
    std::uint64_t newLaneId { 0 };
    juce::String newTrackName;
    std::set<std::uint64_t> armedAudioTrackIdsBefore;
    bool songLoopWasEnabled { false };
};

// Watches a running live bounce and completes it with its take: import onto the new track,
// trim to the selection, mute the source pad and the bounced clips, one undo step. A bounce that
// records nothing leaves no track behind. Message thread only.
class DesktopMidiInstrumentLiveBounce
{
public:
    static constexpr const char* undoStepName = "Bounce MIDI instrument to new track";
    static constexpr const char* stoppedBeforeRecordingMessage = "Live MIDI bounce stopped before recording started.";

    struct Ports
    {
        runtime::ProjectSession& session;
        runtime::SessionSequencerEngine& sequencer;
        audio::PadAuditionEngine& engine;
        std::function<bool()> recorderIsActive;
        std::function<void()> stopTransport;
        // Undoes the bounce's preparations and shows the message.
        std::function<void(const juce::String& message)> cancelBounce;
        std::function<void(const ActiveMidiInstrumentLiveBounce&)> restoreTimelineArmState;
        std::function<void(const juce::String& message)> showImportError;
        std::function<void(const juce::String& name)> finishUndoGesture;
        std::function<void()> cancelUndoGesture;
        std::function<void()> publishRoutingNow;
    };

    explicit DesktopMidiInstrumentLiveBounce(Ports ports);

    // Started by the bounce command; cleared by the completion or a cancel.
    std::optional<ActiveMidiInstrumentLiveBounce> active;

    // Every timer tick: stops the transport at the end, cancels a bounce that never recorded.
    void runActiveMidiInstrumentLiveBounce();
    // False when no bounce runs (the takes are then not its own, and the caller still imports
    // them: the result is only read).
    bool finishMidiInstrumentLiveBounceRecording(const DesktopTimelineInputRecorder::Result& result);
    bool muteMidiInstrumentSourcePadAfterLiveBounce(const ActiveMidiInstrumentLiveBounce& bounce);
    bool trimLiveBounceClipToSelection(std::uint64_t clipId, const ActiveMidiInstrumentLiveBounce& bounce,
                                       const DesktopTimelineInputRecorder::Result& result);

    // The instrument's latency in song ticks at this tempo; 0 below 1 ms or without a tempo.
    static std::int64_t latencyTicks(int latencyCompensationMs, double tempoBpm);

private:
    Ports ports;
};

} // namespace nolk::desktop
