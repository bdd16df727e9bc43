#pragma once

#include "desktop/mixer/DesktopChannelStripComponent.h"

#include <cmath>

namespace nolk::desktop::detail
{

// Whether a strip value moved far enough to count as a change (repaint, callback).
inline bool differs(float a, float b) noexcept
{
    return std::abs(a - b) > DesktopChannelStripComponent::valueTolerance;
}

} // namespace nolk::desktop::detail
