#pragma once

#include "audio/effects/live/LiveEffectsSnapshot.h"

#include <gtest/gtest.h>

namespace nolk::audio::live
{

// The rack and the engine clamp controls alike. Both tests set slot 2's values to (1.5, -0.2)
// and give slot 1 the type value 17, which no effect has.
inline void expectOutOfRangeSlotControlsClamped(const LiveEffectsSnapshot& controls)
{
    EXPECT_EQ(controls.slots[2].x, 1.0f);
    EXPECT_EQ(controls.slots[2].y, 0.0f);
    EXPECT_EQ(controls.slots[1].type, LiveEffectType::NoEffect);
}

} // namespace nolk::audio::live
