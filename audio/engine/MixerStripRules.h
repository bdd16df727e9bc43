#pragma once

#include "audio/engine/MixerChannelRoute.h"
#include "audio/engine/MixerRoutingSnapshot.h"

namespace nolk::audio
{

// Gain a strip aims at this block: g when audible, else 0, spread over the two sides by the
// pan law (left and right equal g for a strip mixed mono).
struct MixerStripTargets
{
    float gain { 0.0f };
    float left { 0.0f };
    float right { 0.0f };
};

// The linear balance pan law: with p the pan clamped to -1..1, the side away from the pan
// is scaled by 1 - |p| and the other passes at full gain.
float mixerPanLeftFactor(float pan) noexcept;
float mixerPanRightFactor(float pan) noexcept;

// A send level clamped to 0..1; NaN gives 0.
float clampedMixerSendLevel(float level) noexcept;

// Who is heard under mute and solo. A pad is silenced by another pad's solo; a group by a
// group's or a track's solo; a track by any solo; send returns and master only by mute.
bool isPadRouteAudible(const MixerRoutingSnapshot& routing, const MixerChannelRoute& route) noexcept;
bool isGroupRouteAudible(const MixerRoutingSnapshot& routing, const MixerChannelRoute& route) noexcept;
bool isAudioTrackRouteAudible(const MixerRoutingSnapshot& routing, const MixerChannelRoute& route) noexcept;

// The targets of a strip whose audibility is known.
MixerStripTargets mixerStripTargets(const MixerChannelRoute& route, bool audible, bool mono) noexcept;

} // namespace nolk::audio
