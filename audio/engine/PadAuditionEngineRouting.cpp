// The mixer routing as the facade publishes and takes it (MixerRoutingHandover), with the
// insert stage's part in each publication.

#include "audio/engine/PadAuditionEngine.h"

namespace nolk::audio
{

void PadAuditionEngine::publishMixerRoutingSnapshot(const MixerRoutingSnapshot& snapshot, bool prepareExternalPlugins)
{
    mixerRouting.publish(snapshot, [&](int slot, PublishedMixerRouting& published) {
        // Hosted plug-in inserts and instrument-track plug-ins are prepared here, on the calling
        // thread, before the audio thread can see them; this slot's bank also rebuilds its
        // latency map. Then the delay lines and processors the audio side may lack go along.
        mixerInserts.prepareSlotBank(slot, mixerRouting.latest(), mixerInsertFormat(), prepareExternalPlugins);
        mixerInserts.deliver(published, mixerRouting.takenPublication());
    });
}

int PadAuditionEngine::chooseWritableMixerRoutingSnapshot() const noexcept
{
    return mixerRouting.chooseWritableSlot();
}

bool PadAuditionEngine::mixerRoutingSnapshotNeedsAudioInput(const MixerRoutingSnapshot& routing) noexcept
{
    return MixerRoutingHandover::needsAudioInput(routing);
}

const MixerRoutingSnapshot* PadAuditionEngine::takeMixerRoutingForAudio() noexcept
{
    const auto* routing = mixerRouting.take([this](PublishedMixerRouting& published) {
        if (mixerInserts.adopt(published, mixerInsertFormat()))
            requestRenderAheadFlush();
    });
    mixerInserts.beginBlock(routing != nullptr);
    return routing;
}

void PadAuditionEngine::releaseMixerRoutingForAudio() noexcept
{
    mixerInserts.endBlock();
    mixerRouting.release();
}

bool PadAuditionEngine::mixerRoutingHasActiveInsertChain() const noexcept
{
    const auto* current = mixerRouting.current();
    if (current == nullptr)
        return false;
    const auto& routing = *current;
    if (! routing.masterRoute.inserts.isEmpty() || ! routing.sendARoute.inserts.isEmpty()
        || ! routing.sendBRoute.inserts.isEmpty())
        return true;
    for (const auto& group : routing.groupRoutes)
        if (! group.inserts.isEmpty())
            return true;
    for (const auto& pad : routing.padRoutes)
        if (! pad.route.inserts.isEmpty())
            return true;
    const int trackCount = routing.readableAudioTrackRouteCount();
    for (int index = 0; index < trackCount; ++index)
        if (! routing.audioTrackRoutes[static_cast<std::size_t>(index)].route.inserts.isEmpty())
            return true;
    return false;
}

} // namespace nolk::audio
