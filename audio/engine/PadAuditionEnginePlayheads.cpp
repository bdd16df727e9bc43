// Per-pad playheads: published by the rendering thread after every block and trigger, read by
// the user interface without locks.

#include "audio/engine/PadAuditionEngine.h"

#include <cmath>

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

    // Each pad shows its most recently triggered voice.
    playheadScratch.fill(PadPlayheadSnapshot {});
    voicePool.forEachListedVoice([&](const PadAuditionVoice& voice) {
        if (! voice.isActive())
            return;
        const int padIndex = globalPadIndexFromPadTrackId(voice.padTrackId());
        if (padIndex < 0)
            return;
        auto& entry = playheadScratch[static_cast<std::size_t>(padIndex)];
        const auto snapshot = voice.playheadSnapshot(now, horizon);
        if (! entry.active || snapshot.triggerSerial >= entry.triggerSerial)
            entry = snapshot;
    });
    addInstrumentPlayheads(now, horizon);

    padPlayheads.publish(playheadScratch);
}

void PadAuditionEngine::resetPlayheadSnapshots()
{
    PadPlayheadSnapshot inactive;
    inactive.time = transportTiming.playheadReferenceTime();
    inactive.horizon = transportTiming.playheadHorizon();
    playheadScratch.fill(inactive);
    padPlayheads.publish(playheadScratch);
}

std::optional<PadPlayheadSnapshot> PadAuditionEngine::currentPlayhead(const domain::PadTrackId& padTrackId) const
{
    const int padIndex = globalPadIndexFromPadTrackId(padTrackId);
    if (padIndex < 0)
        return PadPlayheadSnapshot {};
    return padPlayheads.read(padIndex);
}

} // namespace nolk::audio
