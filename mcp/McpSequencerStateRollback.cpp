#include "mcp/McpSequencerStateRollback.h"

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/EngineSessionSequencer.h"
#include "runtime/ProjectSession.h"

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

    const bool wasPlaying = engine->isSequencerTransportPlaying();
    const auto tick = engine->getSequencerPlayheadTick();
    if (! engine->loadSequencerStateJson(stateAtStart))
        return;

    engine->seekSequencerTransportToTick(tick);
    if (wasPlaying)
        engine->playSequencerTransportFromTick(tick);

    runtime::EngineSessionSequencer sequencer(*engine);
    session->markSequencerStateDirty(sequencer, false);
}

} // namespace nolk::desktop
