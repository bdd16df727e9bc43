// The mixer routing's way from its publisher to the audio thread, what the audio thread does
// when it takes a new one, and the questions the rest of the engine asks of it.

#include "audio/engine/PadAuditionEngine.h"

namespace nolk::audio
{

void PadAuditionEngine::publishMixerRoutingSnapshot(const MixerRoutingSnapshot& snapshot, bool)
{
    const int slot = chooseWritableMixerRoutingSnapshot();
    if (&snapshot != &latestMixerRouting)
        latestMixerRouting = snapshot;
    auto& published = mixerRoutingSnapshots.slot(slot);
    published.routing = latestMixerRouting;
    published.publication = ++mixerRoutingPublications;
    routingNeedsAudioInput.store(mixerRoutingSnapshotNeedsAudioInput(latestMixerRouting), std::memory_order_relaxed);
    // Hosted plug-in inserts and instrument-track plug-ins are prepared here, on the calling
    // thread, once a plug-in host is attached.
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
        return nullptr;
    }

    // A bank that was not prepared for this format is left alone: its inserts pass unprocessed
    // until the processing graph is prepared again, off this thread.
    const bool bankUsable = audioInsertBank != nullptr && audioInsertBank->isPreparedFor(currentInsertBankFormat());
    currentInsertBank = bankUsable ? audioInsertBank.get() : nullptr;
    if (bankUsable && published->publication != appliedMixerRouting)
    {
        // Publication numbers, not slot indices: a slot may hold a newer routing by now.
        audioInsertBank->applyRouting(published->routing);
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

MixerInsertBankFormat PadAuditionEngine::currentInsertBankFormat() const noexcept
{
    return { sampleRate, mixerBuses.blockSize(), mixerBuses.channels() };
}

void PadAuditionEngine::prepareAudioInsertBank()
{
    if (audioInsertBank == nullptr)
        return;
    if (mixerBuses.channels() > 0 && mixerBuses.blockSize() > 0)
        audioInsertBank->prepare(currentInsertBankFormat(), latestMixerRouting);
    else
        audioInsertBank->release();
    appliedMixerRouting = 0; // the next block brings the bank to the routing it takes
}

void PadAuditionEngine::releaseAudioInsertBank()
{
    if (audioInsertBank != nullptr)
        audioInsertBank->release();
    appliedMixerRouting = 0;
    currentInsertBank = nullptr;
}

int PadAuditionEngine::audioTrackRouteIndexForId(std::uint64_t trackId) const noexcept
{
    if (trackId == 0 || currentMixerRouting == nullptr)
        return -1;
    const int count = currentMixerRouting->readableAudioTrackRouteCount();
    for (int index = 0; index < count; ++index)
        if (currentMixerRouting->audioTrackRoutes[static_cast<std::size_t>(index)].trackId == trackId)
            return index;
    return -1;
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
