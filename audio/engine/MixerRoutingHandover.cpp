/*
 * Looks across a whole routing, or across all handover slots at once, for the publisher's side.
 * The input check feeds the flag that publish stores for other threads, while the slot functions
 * reach into the slots directly and so need rendering to be stopped.
 */
#include "audio/engine/MixerRoutingHandover.h"

namespace nolk::audio
{

bool MixerRoutingHandover::needsAudioInput(const MixerRoutingSnapshot& routing) noexcept
{
    for (const auto& pad : routing.padRoutes)
        if (pad.isRouted() && pad.audioInputChannel >= 0)
            return true;

    const int trackCount = routing.readableAudioTrackRouteCount();
    for (int index = 0; index < trackCount; ++index)
    {
        if (routing.audioTrackRoutes[static_cast<std::size_t>(index)].monitorsInput())
            return true;
    }
    return false;
}

std::array<const MixerRoutingSnapshot*, MixerRoutingHandover::slotCount> MixerRoutingHandover::slotRoutings() noexcept
{
    // These point into the slots themselves, so a later publish changes what they show.
    std::array<const MixerRoutingSnapshot*, slotCount> routings {};
    for (int index = 0; index < slotCount; ++index)
        routings[static_cast<std::size_t>(index)] = &slots.slot(index).routing;
    return routings;
}

void MixerRoutingHandover::emptyDeliveries(Delivery kind) noexcept
{
    for (int index = 0; index < slotCount; ++index)
    {
        auto& published = slots.slot(index);
        // Only the chosen kind is emptied; the slot's routing and its other delivery stay.
        if (kind == Delivery::delayLines)
            MixerDelayCompensation::Lines::empty(published.delayLines);
        else
            MixerInsertProcessorBank::Processors::empty(published.insertProcessors);
    }
}

} // namespace nolk::audio
