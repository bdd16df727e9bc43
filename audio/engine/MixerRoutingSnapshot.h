#pragma once

#include "audio/engine/MixerAudioTrackRoute.h"
#include "audio/engine/MixerChannelRoute.h"
#include "audio/engine/MixerPadRoute.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace nolk::audio
{

// The whole mixer as the audio thread sees it: every pad, group, audio-track, send-return and
// master strip with its insert chain. A value without pointers between its parts, copied whole
// into a pre-allocated slot off the audio thread and read there without locks.
//
// Only strips with inserts hold room for them (see MixerInsertSlots), so a routing takes tens of
// kilobytes plus some twelve per strip with inserts: hold it on the heap.
//
// What every builder keeps: chains hold only valid, non-bypassed inserts in chain order; each
// insert's processorIndex is unique across the snapshot and at most 32 inserts are active in
// total; the solo summaries say whether any pad, group or track is soloed.
//
// The default snapshot has every strip at unity gain, centred, without sends, mute, solo or
// inserts; every pad feeds group 0 and no track route is used.
struct MixerRoutingSnapshot
{
    static constexpr int padRouteCount = 128;
    static constexpr int groupRouteCount = 8;
    static constexpr int audioTrackRouteCapacity = 64;

    std::array<MixerPadRoute, padRouteCount> padRoutes {};        // by global pad index
    std::array<MixerChannelRoute, groupRouteCount> groupRoutes {}; // by group index
    std::array<MixerAudioTrackRoute, audioTrackRouteCapacity> audioTrackRoutes {}; // in track order
    MixerChannelRoute sendARoute;
    MixerChannelRoute sendBRoute;
    MixerChannelRoute masterRoute;
    std::int32_t audioTrackRouteCount { 0 };
    bool anyPadSoloed { false };
    bool anyGroupSoloed { false };
    bool anyAudioTrackSoloed { false };

    // How many track routes the mix reads, whatever the count claims.
    int readableAudioTrackRouteCount() const noexcept
    {
        return std::clamp(audioTrackRouteCount, 0, audioTrackRouteCapacity);
    }

    // The index of the first readable route of a track, or -1 (always for track id 0).
    int audioTrackRouteIndex(std::uint64_t trackId) const noexcept
    {
        if (trackId == 0)
            return -1;
        const int count = readableAudioTrackRouteCount();
        for (int index = 0; index < count; ++index)
            if (audioTrackRoutes[static_cast<std::size_t>(index)].trackId == trackId)
                return index;
        return -1;
    }
};

// Every insert chain of a routing, in the order inserts are prepared: send A, send B,
// master, groups, pads, then the readable audio tracks.
template <typename Visitor>
void forEachInsertChain(const MixerRoutingSnapshot& routing, Visitor&& visit)
{
    visit(routing.sendARoute.inserts);
    visit(routing.sendBRoute.inserts);
    visit(routing.masterRoute.inserts);
    for (const auto& group : routing.groupRoutes)
        visit(group.inserts);
    for (const auto& pad : routing.padRoutes)
        visit(pad.route.inserts);
    const int trackCount = routing.readableAudioTrackRouteCount();
    for (int track = 0; track < trackCount; ++track)
        visit(routing.audioTrackRoutes[static_cast<std::size_t>(track)].route.inserts);
}

} // namespace nolk::audio
