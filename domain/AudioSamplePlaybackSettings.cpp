/*
 * Joins the parts' own checks with the mute group range, stopping at the first failure.
 */
#include "domain/AudioSamplePlaybackSettings.h"

namespace nolk::domain
{

bool AudioSamplePlaybackSettings::isValid() const noexcept
{
    return region.isValid() && adsr.isValid() && loop.isValid() && voice.isValid()
        && muteGroup >= 0 && muteGroup <= 32;
}

} // namespace nolk::domain
