/*
 * Takes a text snapshot of the engine's sequencer state on construction and can write it back
 * later. Session and engine are kept as plain pointers, so both must outlive the object.
 */
#include "mcp/McpSequencerStateRollback.h"

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"
#include "runtime/SequencerStateRestore.h"

namespace nolk::desktop
{

McpSequencerStateRollback::McpSequencerStateRollback(runtime::ProjectSession& sessionToUse,
                                                     audio::PadAuditionEngine& engineToUse)
    : session(&sessionToUse),
      engine(&engineToUse),
      stateAtStart(runtime::EngineSessionSequencer(engineToUse).saveSequencerStateText())
{
}

void McpSequencerStateRollback::restore() const
{
    runtime::EngineSessionSequencer sequencer(*engine);
    // A fresh save is compared first, so an unchanged state skips the restore call.
    if (sequencer.saveSequencerStateText() == stateAtStart)
        return;

    runtime::restoreSequencerStateKeepingTransport(*session, *engine, sequencer, stateAtStart.toString());
}

} // namespace nolk::desktop
