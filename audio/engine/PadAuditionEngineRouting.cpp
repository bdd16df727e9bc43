// The mixer routing's way from its publisher to the audio thread, what the audio thread does
// when it takes a new one, and the questions the rest of the engine asks of it.

#include "audio/engine/PadAuditionEngine.h"

namespace nolk::audio
{

void PadAuditionEngine::publishMixerRoutingSnapshot(const MixerRoutingSnapshot& snapshot, bool prepareExternalPlugins)
{
    const int slot = chooseWritableMixerRoutingSnapshot();
    if (&snapshot != &latestMixerRouting)
        latestMixerRouting = snapshot;
    auto& published = mixerRoutingSnapshots.slot(slot);
    published.routing = latestMixerRouting;
    published.publication = ++mixerRoutingPublications;
    routingNeedsAudioInput.store(mixerRoutingSnapshotNeedsAudioInput(latestMixerRouting), std::memory_order_relaxed);
    // Hosted plug-in inserts and instrument-track plug-ins are prepared here, on the calling
    // thread, before the audio thread can see them; this slot's bank also rebuilds its latency map.
    prepareMixerInsertProcessorBank(*mixerInsertBanks[static_cast<std::size_t>(slot)], slot, latestMixerRouting, false,
                                    prepareExternalPlugins);
    growMixerPdcDelayLinesForRouting(latestMixerRouting);
    mixerRoutingSnapshots.publishSlot(slot);
}

int PadAuditionEngine::chooseWritableMixerRoutingSnapshot() const noexcept
{
    return mixerRoutingSnapshots.chooseWritableSlot();
}

bool PadAuditionEngine::mixerRoutingSnapshotNeedsAudioInput(const MixerRoutingSnapshot& routing) noexcept
{
    for (const auto& pad : routing.padRoutes)
        if (pad.isRouted() && pad.audioInputChannel >= 0)
            return true;

    const int trackCount = routing.readableAudioTrackRouteCount();
    for (int index = 0; index < trackCount; ++index)
    {
        const auto& track = routing.audioTrackRoutes[static_cast<std::size_t>(index)];
        if (! track.isEmpty() && track.inputMonitoring && track.inputChannel >= 0)
            return true;
    }
    return false;
}

const MixerRoutingSnapshot* PadAuditionEngine::currentMixerRoutingSnapshotForAudio() noexcept
{
    mixerRoutingAccess.reset();
    mixerRoutingAccess.emplace(mixerRoutingSnapshots.read()); // holds the slot until released
    const PublishedMixerRouting* published = mixerRoutingAccess->get();
    if (published == nullptr)
    {
        mixerRoutingAccess.reset();
        currentInsertBank = nullptr;
        appliedMixerRouting = 0;
        pluginDelayCompensationTotal.store(0, std::memory_order_relaxed);
        return nullptr;
    }

    currentInsertBank = audioInsertBank.get();
    // Publication numbers, not slot indices: a slot may hold a newer routing by now.
    if (published->publication != appliedMixerRouting)
    {
        bringAudioInsertBankToRouting(published->routing);
        appliedMixerRouting = published->publication;
    }
    return &published->routing;
}

void PadAuditionEngine::releaseMixerRoutingForAudio() noexcept
{
    currentMixerRouting = nullptr;
    currentInsertBank = nullptr;
    mixerRoutingAccess.reset(); // the publisher may write the slot again
}

int PadAuditionEngine::audioTrackRouteIndexForId(std::uint64_t trackId) const noexcept
{
    return currentMixerRouting != nullptr ? currentMixerRouting->audioTrackRouteIndex(trackId) : -1;
}

bool PadAuditionEngine::mixerRoutingHasActiveInsertChain() const noexcept
{
    if (currentMixerRouting == nullptr)
        return false;
    const auto& routing = *currentMixerRouting;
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
