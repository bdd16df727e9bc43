/*
 * Adjusts an already built routing snapshot in place, for input monitoring on armed tracks and for
 * a live bounce. Both functions look only at the readable track routes and find theirs by track
 * id. A rebuilt snapshot starts without these changes, so they have to be applied again after each
 * build.
 */
#include "desktop/controller/DesktopRoutingSnapshotPatches.h"

#include "audio/engine/MixerRoutingSnapshot.h"
#include "audio/engine/RecordingInputSource.h"
#include "sequencer/realtime/PadAddress.h"

namespace nolk::desktop
{

void applyTimelineAudioTrackInputMonitoringToSnapshot(
    audio::MixerRoutingSnapshot& snapshot, const std::set<std::uint64_t>& armedTrackIds,
    const std::function<juce::String(std::uint64_t trackId)>& audioTrackInputSourceId)
{
    if (armedTrackIds.empty() || !audioTrackInputSourceId)
        return;
    const int count = snapshot.readableAudioTrackRouteCount();
    for (int index = 0; index < count; ++index)
    {
        auto& route = snapshot.audioTrackRoutes[static_cast<std::size_t>(index)];
        // Id 0 never matches, even if the armed set contains it.
        if (route.trackId == 0 || armedTrackIds.count(route.trackId) == 0)
            continue;
        const auto source = audioTrackInputSourceId(route.trackId);
        const int channel = audio::deviceRecordingInputSourceChannel(source);
        // An id that names no device channel gives a negative number, which must not reach the
        // route.
        if (channel < 0)
            continue;
        route.inputChannel = channel;
        route.inputChannelCount = audio::isDeviceMonoRecordingSource(source) ? 1 : 2;
        route.inputMonitoring = true;
    }
}

void applyLiveBounceToSnapshot(audio::MixerRoutingSnapshot& snapshot, const LiveBounceRouting& bounce)
{
    // The check guards the array index: a bounce without a valid pad mutes nothing.
    if (sequencer::isValidGlobalPadIndex(bounce.globalPadIndex))
        snapshot.padRoutes[static_cast<std::size_t>(bounce.globalPadIndex)].route.muted = true;
    const int count = snapshot.readableAudioTrackRouteCount();
    for (int index = 0; index < count; ++index)
    {
        auto& route = snapshot.audioTrackRoutes[static_cast<std::size_t>(index)];
        if (bounce.newTrackId == 0 || route.trackId != bounce.newTrackId)
            continue;
        route.inputChannel = bounce.audioInputFirstChannel;
        route.inputMonitoring = true;
        route.route.soloed = true;
        // Set together with the route's own solo, so the snapshot-wide flag agrees with its
        // routes.
        snapshot.anyAudioTrackSoloed = true;
        break;
    }
}

} // namespace nolk::desktop
