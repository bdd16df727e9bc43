/*
 * Checks a region's bounds; the strict comparison of start and end refuses empty regions.
 */
#include "domain/SampleRegion.h"

namespace nolk::domain
{

bool SampleRegion::isValid() const noexcept
{
    return startNormalized >= 0.0 && startNormalized < endNormalized && endNormalized <= 1.0;
}

} // namespace nolk::domain
