#include "mcp/McpSequencerStateRollback.h"

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "runtime/SequencerStateRestore.h"

namespace nolk::desktop
{

McpSequencerStateRollback::McpSequencerStateRollback(runtime::ProjectSession& sessionToUse,
                                                     audio::PadAuditionEngine& engineToUse)
    : session(&sessionToUse), engine(&engineToUse), stateAtStart(engineToUse.saveSequencerStateJson())
{
}

void McpSequencerStateRollback::restore() const
{
    if (engine->saveSequencerStateJson() == stateAtStart)
        return;

    runtime::EngineSessionSequencer sequencer(*engine);
    runtime::restoreSequencerStateKeepingTransport(*session, *engine, sequencer, stateAtStart);
}

} // namespace nolk::desktop
