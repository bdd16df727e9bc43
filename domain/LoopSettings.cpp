/*
 * Checks the order of the loop points: start 0.2, end 0.8 and release 0.9 pass, but release 0.7
 * fails.
 */
#include "domain/LoopSettings.h"

namespace nolk::domain
{

bool LoopSettings::isValid() const noexcept
{
    return loopStartNormalized >= 0.0 && loopStartNormalized < loopEndNormalized && loopEndNormalized <= 1.0
        && crossfadeSeconds >= 0.0
        && loopReleaseNormalized >= loopEndNormalized && loopReleaseNormalized <= 1.0;
}

} // namespace nolk::domain
