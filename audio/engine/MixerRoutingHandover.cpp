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
        const auto& track = routing.audioTrackRoutes[static_cast<std::size_t>(index)];
        if (! track.isEmpty() && track.inputMonitoring && track.inputChannel >= 0)
            return true;
    }
    return false;
}

} // namespace nolk::audio
