#pragma once

#include <algorithm>
#include <cmath>

namespace nolk::desktop::effects::detail
{

// A knob's value on its 0..1 travel; a value that is not a number shows as the bottom.
inline float clampedUnit(float v) noexcept
{
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

} // namespace nolk::desktop::effects::detail
