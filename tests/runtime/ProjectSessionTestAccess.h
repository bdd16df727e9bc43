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
        session.activeSequencerRecordings.push_back(std::move(recording));
    }

    static std::size_t heldRecordingCount(const ProjectSession& session)
    {
        return session.activeSequencerRecordings.size();
    }
};

} // namespace nolk::runtime
