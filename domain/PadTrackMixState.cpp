/*
 * Judges a pad's mix by the mixer channel's rules.
 */
#include "domain/PadTrackMixState.h"

#include "domain/MixerChannelState.h"

namespace nolk::domain
{

bool PadTrackMixState::isValid() const noexcept
{
    // Filled by position: keep this order, as swapped doubles would still compile.
    const MixerChannelState channel { levelDecibels, pan, sendALevel, sendBLevel, muted, soloed };
    return channel.isValid() && outputRoute == PadTrackOutputRoute::parentGroup;
}

} // namespace nolk::domain
