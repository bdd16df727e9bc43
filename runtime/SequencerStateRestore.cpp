#include "runtime/SequencerStateRestore.h"

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/ProjectSession.h"

namespace nolk::runtime
{

bool restoreSequencerStateKeepingTransport(ProjectSession& session, audio::PadAuditionEngine& engine,
                                           SessionSequencerEngine& sequencer, const std::string& json)
{
    const bool wasPlaying = engine.isSequencerTransportPlaying();
    const auto tick = engine.getSequencerPlayheadTick();
    if (!engine.loadSequencerStateJson(json))
        return false;
    engine.seekSequencerTransportToTick(tick);
    if (wasPlaying)
        engine.playSequencerTransportFromTick(tick);
    session.markSequencerStateDirty(sequencer, ProjectSession::withoutPatternResync);
    return true;
}

} // namespace nolk::runtime
