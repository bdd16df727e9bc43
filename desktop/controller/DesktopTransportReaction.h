#pragma once

#include <functional>

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::desktop
{

// What the controller does when the session's transport state changes, whoever changed it.
// Message thread only.
class DesktopTransportReaction
{
public:
    // Each step may be empty while its owner does not exist yet.
    struct Steps
    {
        // The count-in and recording metronome flags for the new state.
        std::function<void()> syncRecordingMetronomeState;
        std::function<void()> syncTimelineInputRecordingState;
        // Writes held instrument-track notes and closes their recordings.
        std::function<void()> finishAllInstrumentTrackMidiRecordings;
        std::function<void()> publishDiagnosticsSessionState;
    };

    DesktopTransportReaction(const runtime::ProjectSession& session, Steps steps);

    // Instrument-track recordings end in every state but recording itself: arming, playing
    // and stopping all close them.
    void projectTransportChanged();

private:
    const runtime::ProjectSession& session;
    Steps steps;
};

} // namespace nolk::desktop
