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
    deliverMixerRoutingResources(published);
    mixerRoutingSnapshots.publishSlot(slot);
}

// Publishing thread, into a slot the audio thread does not hold: the delay lines and insert
// processors the routing needs and the audio side may lack. Whatever the slot's previous
// publication left there (skipped, refused or given back) is freed first.
void PadAuditionEngine::deliverMixerRoutingResources(PublishedMixerRouting& published)
{
    const auto taken = takenMixerRouting.load(std::memory_order_acquire);
    mixerDelayCompensation.deliver(published.delayLines, MixerDelayCompensation::linesNeeded(published.routing),
                                   published.publication, taken);
    audioInsertBank->deliverProcessors(published.insertProcessors,
                                       MixerInsertProcessorBank::processorsNeeded(published.routing),
                                       published.publication, taken);
}

// Audio thread, once per publication: takes in what the publication brought and leaves in its
// slot what the routing no longer needs.
void PadAuditionEngine::adoptMixerRoutingResources(PublishedMixerRouting& published) noexcept
{
    mixerDelayCompensation.adopt(published.delayLines);
    audioInsertBank->adoptProcessors(published.insertProcessors);
}

// While no block renders, after the lines or the audio bank's processors were made anew (which
// voids what the slots carry): frees what every slot carries or was given back.
void PadAuditionEngine::emptyDelayLineDeliveries() noexcept
{
    for (int slot = 0; slot < MixerRoutingHandover::slotCount; ++slot)
        MixerDelayCompensation::Lines::empty(mixerRoutingSnapshots.slot(slot).delayLines);
}

void PadAuditionEngine::emptyInsertProcessorDeliveries() noexcept
{
    for (int slot = 0; slot < MixerRoutingHandover::slotCount; ++slot)
        MixerInsertProcessorBank::Processors::empty(mixerRoutingSnapshots.slot(slot).insertProcessors);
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
    PublishedMixerRouting* published = mixerRoutingAccess->writable();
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
        adoptMixerRoutingResources(*published);
        bringAudioInsertBankToRouting(published->routing);
        appliedMixerRouting = published->publication;
        takenMixerRouting.store(appliedMixerRouting, std::memory_order_release);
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
