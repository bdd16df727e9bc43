/*
 * Runs a fixed sequence of injected steps when the transport state changes, checking the session's
 * state partway through to decide whether instrument-track recordings are finished.
 */
#include "desktop/controller/DesktopTransportReaction.h"

#include "runtime/ProjectSession.h"

namespace nolk::desktop
{

namespace
{
void run(const std::function<void()>& step)
{
    // Calling an empty std::function throws std::bad_function_call, so a step without an owner is
    // passed over.
    if (step)
        step();
}
} // namespace

DesktopTransportReaction::DesktopTransportReaction(const runtime::ProjectSession& sessionToWatch, Steps stepsToRun)
    : session(sessionToWatch), steps(std::move(stepsToRun))
{
}

void DesktopTransportReaction::projectTransportChanged()
{
    run(steps.syncRecordingMetronomeState);
    run(steps.syncTimelineInputRecordingState);
    // Read again: the steps above may have moved the transport on.
    if (session.getTransportSnapshot() != runtime::TransportState::recording)
        run(steps.finishAllInstrumentTrackMidiRecordings);
    run(steps.publishDiagnosticsSessionState);
}

} // namespace nolk::desktop
