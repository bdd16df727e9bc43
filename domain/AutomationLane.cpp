/*
 * Validates breakpoints and lanes; a lane without points passes if it has a parameter id.
 */
#include "domain/AutomationLane.h"

#include <cmath>

namespace nolk::domain
{

bool AutomationPoint::isValid() const noexcept
{
    return std::isfinite(beat) && std::isfinite(value) && beat >= 0.0;
}

bool AutomationLane::isValid() const noexcept
{
    if (parameterId.empty())
        return false;

    for (std::size_t index = 0; index < points.size(); ++index)
    {
        if (! points[index].isValid())
            return false;

        // Both beats are known to be finite by now. Two points at beat 4.0 fail, as does 4.0
        // followed by 3.0.
        if (index > 0 && ! (points[index].beat > points[index - 1].beat + minimumBeatSpacing))
            return false;
    }

    return true;
}

} // namespace nolk::domain
