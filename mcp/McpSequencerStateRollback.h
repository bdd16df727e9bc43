#pragma once

#include "domain/SharedText.h"

namespace nolk::audio
{
class PadAuditionEngine;
}

namespace nolk::runtime
{
class ProjectSession;
}

namespace nolk::desktop
{

// The sequencer state as a sequencer edit found it, put back when the edit is refused halfway,
// the way the controller's sequencer undo puts a step back: the transport keeps its place and
// keeps playing, and the project stores the restored state. Message thread only.
class McpSequencerStateRollback
{
public:
    McpSequencerStateRollback(runtime::ProjectSession& session, audio::PadAuditionEngine& engine);

    // Nothing happens when the engine's state is still the captured one.
    void restore() const;

private:
    runtime::ProjectSession* session;
    audio::PadAuditionEngine* engine;
    // Written by the thread's writer, which reuses what the session stored after the last
    // edit: taking it costs what changed since, not the size of the state.
    domain::SharedText stateAtStart;
};

} // namespace nolk::desktop
