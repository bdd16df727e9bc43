/*
 * Checks the numeric ranges, bounds included: a level of 12 passes and 12.1 fails. Mute and solo
 * play no part.
 */
#include "domain/MixerChannelState.h"

#include <cmath>

namespace nolk::domain
{

bool MixerChannelState::isValid() const noexcept
{
    return levelDecibels >= -96.0 && levelDecibels <= 12.0
        && std::abs(pan) <= 1.0
        && sendALevel >= 0.0 && sendALevel <= 1.0
        && sendBLevel >= 0.0 && sendBLevel <= 1.0;
}

} // namespace nolk::domain
