/*
 * Both overloads hand a loader to one template, which notes the transport's state, loads, puts the
 * transport back and then marks the session's sequencer state dirty.
 */
#include "runtime/SequencerStateRestore.h"

#include "audio/engine/PadAuditionEngine.h"
#include "runtime/ProjectSession.h"

namespace nolk::runtime
{

namespace
{
template <typename Load>
bool restoreKeepingTransport(ProjectSession& session, audio::PadAuditionEngine& engine,
                             SessionSequencerEngine& sequencer, Load&& load)
{
    // Both values must be read before the load, which replaces the state they describe.
    const bool wasPlaying = engine.isSequencerTransportPlaying();
    const auto tick = engine.getSequencerPlayheadTick();
    // A refused load leaves here, before any seek, restart or dirty mark.
    if (! load())
        return false;
    // The seek is unconditional, so a stopped playhead returns to its place too.
    engine.seekSequencerTransportToTick(tick);
    if (wasPlaying)
        engine.playSequencerTransportFromTick(tick);
    session.markSequencerStateDirty(sequencer, ProjectSession::withoutPatternResync);
    return true;
}
} // namespace

bool restoreSequencerStateKeepingTransport(ProjectSession& session, audio::PadAuditionEngine& engine,
                                           SessionSequencerEngine& sequencer, const std::string& json)
{
    return restoreKeepingTransport(session, engine, sequencer, [&] { return engine.loadSequencerStateJson(json); });
}

void restoreSequencerStateKeepingTransport(ProjectSession& session, audio::PadAuditionEngine& engine,
                                           SessionSequencerEngine& sequencer, const audio::SequencerStateValue& value)
{
    // This loader reports success every time, so the result is dropped.
    restoreKeepingTransport(session, engine, sequencer, [&] {
        engine.loadSequencerStateValue(value);
        return true;
    });
}

} // namespace nolk::runtime
