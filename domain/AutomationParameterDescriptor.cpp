/*
 * Checks a descriptor's texts and range; without the finite tests, infinite limits around a finite
 * default would pass the ordering comparisons.
 */
#include "domain/AutomationParameterDescriptor.h"

#include <cmath>

namespace nolk::domain
{

bool AutomationParameterDescriptor::isValid() const noexcept
{
    return ! parameterId.empty() && ! displayName.empty()
        && std::isfinite(minimumValue) && std::isfinite(maximumValue) && std::isfinite(defaultValue)
        && minimumValue <= maximumValue && minimumValue <= defaultValue && defaultValue <= maximumValue;
}

} // namespace nolk::domain
