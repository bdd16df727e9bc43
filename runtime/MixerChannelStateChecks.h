#pragma once

#include "domain/MixerChannelState.h"

#include <cmath>

namespace nolk::runtime
{

// Whether every level and pan of the state is a number the engine can use as it is.
inline bool isFiniteMixerChannelState(const domain::MixerChannelState& state)
{
    return std::isfinite(state.levelDecibels) && std::isfinite(state.pan) && std::isfinite(state.sendALevel)
        && std::isfinite(state.sendBLevel);
}

} // namespace nolk::runtime
