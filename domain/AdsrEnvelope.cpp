/*
 * Checks an envelope's ranges; the time fractions share one region, so 0.5, 0.3 and 0.3 fail
 * together although each passes alone.
 */
#include "domain/AdsrEnvelope.h"

namespace nolk::domain
{
namespace
{
bool isUnitValue(double value) noexcept
{
    return value >= 0.0 && value <= 1.0;
}
} // namespace

bool AdsrEnvelope::isValid() const noexcept
{
    return isUnitValue(attackFraction) && isUnitValue(attackLevel) && isUnitValue(decayFraction)
        && isUnitValue(sustainLevel) && isUnitValue(releaseFraction)
        && attackFraction + decayFraction + releaseFraction <= 1.0;
}

} // namespace nolk::domain
