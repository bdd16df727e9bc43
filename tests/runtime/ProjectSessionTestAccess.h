#pragma once

#include "runtime/ProjectSession.h"

namespace nolk::runtime
{

// Reaches the held live recordings, which only the recording commands otherwise touch.
class ProjectSessionTestAccess
{
public:
    static void holdRecording(ProjectSession& session, ProjectSession::ActiveSequencerRecording recording)
    {
        session.heldLiveRecordings.hold(std::move(recording));
    }

    // Stands for a destructive edit that kept the pad's previous sample for undo.
    static void keepUndoCopy(ProjectSession& session, const domain::PadTrackId& pad, domain::AudioSampleSource kept)
    {
        session.padSampleEdits.keepUndoCopy(pad, std::move(kept));
    }

    static bool hasUndoCopy(const ProjectSession& session, const domain::PadTrackId& pad)
    {
        return session.padSampleEdits.hasUndoCopy(pad);
    }

    static std::size_t heldRecordingCount(const ProjectSession& session)
    {
        return session.heldLiveRecordings.size();
    }

    // A kept undo copy for any pad id, also one the project does not have.
    static void keepUndoSnapshot(ProjectSession& session, const domain::PadTrackId& id, domain::AudioSampleSource kept)
    {
        session.padSampleEdits.keepUndoCopy(id, std::move(kept));
    }
};

} // namespace nolk::runtime
