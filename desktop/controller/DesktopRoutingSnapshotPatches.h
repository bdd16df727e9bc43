#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <set>

namespace nolk::audio
{
struct MixerRoutingSnapshot;
}

namespace nolk::desktop
{

// The track of a live bounce: its pad is muted in the mix while the new track monitors the
// instrument's audio return, soloed among the audio tracks.
struct LiveBounceRouting
{
    int globalPadIndex { -1 };
    int audioInputFirstChannel { 0 };
    std::uint64_t newTrackId { 0 };
};

// Armed timeline tracks monitor their device input: among the first 64 track routes, an armed
// track whose source names device inputs takes that channel, one channel for "device-mono:"
// and two for "device:", with monitoring on. Other sources leave the route as built.
void applyTimelineAudioTrackInputMonitoringToSnapshot(
    audio::MixerRoutingSnapshot& snapshot, const std::set<std::uint64_t>& armedTrackIds,
    const std::function<juce::String(std::uint64_t trackId)>& audioTrackInputSourceId);

void applyLiveBounceToSnapshot(audio::MixerRoutingSnapshot& snapshot, const LiveBounceRouting& bounce);

} // namespace nolk::desktop
