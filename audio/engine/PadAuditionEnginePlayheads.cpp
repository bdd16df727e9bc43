// Per-pad playheads, as the facade publishes and reads them through PadPlayheadBoard.

#include "audio/engine/PadAuditionEngine.h"

namespace nolk::audio
{

namespace
{
constexpr double fallbackPlayheadHorizonSeconds = 0.1;
} // namespace

void PadAuditionEngine::publishPlayheadSnapshots()
{
    const double stamped = transportTiming.playheadReferenceTime();
    const double now = stamped > 0.0 ? stamped : clock->nowSeconds();
    const double stampedHorizon = transportTiming.playheadHorizon();
    const double horizon = stampedHorizon > 0.0 ? stampedHorizon : fallbackPlayheadHorizonSeconds;
    padPlayheads.publish(now, horizon, voicePool,
                         [&](PadPlayheadBoard::Entries& entries) { instruments.addPlayheads(entries, now, horizon); });
}

void PadAuditionEngine::resetPlayheadSnapshots()
{
    padPlayheads.publishInactive(transportTiming.playheadReferenceTime(), transportTiming.playheadHorizon());
}

std::optional<PadPlayheadSnapshot> PadAuditionEngine::currentPlayhead(const domain::PadTrackId& padTrackId) const
{
    const int padIndex = globalPadIndexOf(padTrackId);
    if (padIndex < 0)
        return PadPlayheadSnapshot {};
    return padPlayheads.read(padIndex);
}

} // namespace nolk::audio
