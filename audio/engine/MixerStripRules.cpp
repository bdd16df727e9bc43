/*
 * Turns a strip's route settings into the gains the mix aims for. The audibility rules combine the
 * strip's own mute and solo with the routing's solo summaries, and their result goes into the
 * targets, where gain and pan are applied.
 */
#include "audio/engine/MixerStripRules.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio
{

namespace
{
float clampedPan(float pan) noexcept
{
    // NaN needs its own test because clamp would let it through; it counts as centre.
    return std::isnan(pan) ? 0.0f : std::clamp(pan, -1.0f, 1.0f);
}
} // namespace

float mixerPanLeftFactor(float pan) noexcept
{
    const float p = clampedPan(pan);
    // Pan 0.25 gives left 0.75 and right 1; pan -0.25 gives the reverse.
    return p > 0.0f ? 1.0f - p : 1.0f;
}

float mixerPanRightFactor(float pan) noexcept
{
    const float p = clampedPan(pan);
    return p < 0.0f ? 1.0f + p : 1.0f;
}

float clampedMixerSendLevel(float level) noexcept
{
    return std::isnan(level) ? 0.0f : std::clamp(level, 0.0f, 1.0f);
}

bool isPadRouteAudible(const MixerRoutingSnapshot& routing, const MixerChannelRoute& route) noexcept
{
    // Mute wins over solo: a strip with both set stays silent.
    return ! route.muted && (! routing.anyPadSoloed || route.soloed);
}

bool isGroupRouteAudible(const MixerRoutingSnapshot& routing, const MixerChannelRoute& route) noexcept
{
    // A pad's solo is left out here, so it does not silence any group.
    return ! route.muted && (! (routing.anyGroupSoloed || routing.anyAudioTrackSoloed) || route.soloed);
}

bool isAudioTrackRouteAudible(const MixerRoutingSnapshot& routing, const MixerChannelRoute& route) noexcept
{
    const bool anySolo = routing.anyPadSoloed || routing.anyGroupSoloed || routing.anyAudioTrackSoloed;
    return ! route.muted && (! anySolo || route.soloed);
}

MixerStripTargets mixerStripTargets(const MixerChannelRoute& route, bool audible, bool mono) noexcept
{
    MixerStripTargets targets;
    // A non-finite gain would stay in the strip's smoothing state for good.
    targets.gain = audible && std::isfinite(route.gain) ? route.gain : 0.0f;
    targets.left = mono ? targets.gain : targets.gain * mixerPanLeftFactor(route.pan);
    targets.right = mono ? targets.gain : targets.gain * mixerPanRightFactor(route.pan);
    return targets;
}

} // namespace nolk::audio
