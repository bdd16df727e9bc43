#pragma once

#include "audio/engine/MixerPadRoute.h"

#include <array>

namespace nolk::audio
{

// The mixer as the audio thread sees it: a plain value of fixed size, copied whole into a
// pre-allocated slot and read without locks. So far it holds the pad routes, which decide
// where voices render; the group, track, send and master strips join it with the mixer.
// The default snapshot routes every pad to group 0 at unity gain.
struct MixerRoutingSnapshot
{
    static constexpr int padRouteCount = 128;

    std::array<MixerPadRoute, padRouteCount> padRoutes {};
};

} // namespace nolk::audio
