#pragma once

#include "audio/engine/MixerChannelRoute.h"

#include <cstdint>

namespace nolk::audio
{

// A pad's strip and where it goes.
struct MixerPadRoute
{
    MixerChannelRoute route;
    std::int32_t groupIndex { 0 };          // the group bus 0..7 it feeds; anything else: not routed
    std::int32_t audioInputChannel { -1 };  // first device input of a MIDI instrument's audio return, -1 none

    bool isRouted() const noexcept { return groupIndex >= 0 && groupIndex < 8; }
};

} // namespace nolk::audio
