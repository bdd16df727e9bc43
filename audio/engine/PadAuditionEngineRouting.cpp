// The mixer routing as the facade publishes and takes it (MixerRoutingHandover), with what
// travels with each publication to the audio side.

#include "audio/engine/PadAuditionEngine.h"

namespace nolk::audio
{

void PadAuditionEngine::publishMixerRoutingSnapshot(const MixerRoutingSnapshot& snapshot, bool prepareExternalPlugins)
{
    mixerRouting.publish(snapshot, [&](int slot, PublishedMixerRouting& published) {
        // Hosted plug-in inserts and instrument-track plug-ins are prepared here, on the calling
        // thread, before the audio thread can see them; this slot's bank also rebuilds its
        // latency map.
        prepareMixerInsertProcessorBank(*mixerInsertBanks[static_cast<std::size_t>(slot)], slot, mixerRouting.latest(),
                                        false, prepareExternalPlugins);
        deliverMixerRoutingResources(published);
    });
}

// Publishing thread, into a slot the audio thread does not hold: the delay lines and insert
// processors the routing needs and the audio side may lack. Whatever the slot's previous
// publication left there (skipped, refused or given back) is freed first.
void PadAuditionEngine::deliverMixerRoutingResources(PublishedMixerRouting& published)
{
    const auto taken = mixerRouting.takenPublication();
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
        MixerDelayCompensation::Lines::empty(mixerRouting.slot(slot).delayLines);
}

void PadAuditionEngine::emptyInsertProcessorDeliveries() noexcept
{
    for (int slot = 0; slot < MixerRoutingHandover::slotCount; ++slot)
        MixerInsertProcessorBank::Processors::empty(mixerRouting.slot(slot).insertProcessors);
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
        adoptMixerRoutingResources(published);
        bringAudioInsertBankToRouting(published.routing);
    });
    if (routing == nullptr)
    {
        currentInsertBank = nullptr;
        pluginDelayCompensationTotal.store(0, std::memory_order_relaxed);
        return nullptr;
    }
    currentInsertBank = audioInsertBank.get();
    return routing;
}

void PadAuditionEngine::releaseMixerRoutingForAudio() noexcept
{
    currentInsertBank = nullptr;
    mixerRouting.release();
}

int PadAuditionEngine::audioTrackRouteIndexForId(std::uint64_t trackId) const noexcept
{
    const auto* routing = mixerRouting.current();
    return routing != nullptr ? routing->audioTrackRouteIndex(trackId) : -1;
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
