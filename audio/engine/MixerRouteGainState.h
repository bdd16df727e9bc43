#pragma once

namespace nolk::audio
{

// Where a strip's smoothed gain stands on each side. An unprimed state takes its targets at
// once the first time the strip is heard, so a new strip never fades in.
struct MixerRouteGainState
{
    float left { 0.0f };
    float right { 0.0f };
    bool primed { false };
};

} // namespace nolk::audio
