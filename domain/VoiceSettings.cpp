/*
 * Checks the voice count and the choke group, whose absence is valid; the two modes are not
 * checked.
 */
#include "domain/VoiceSettings.h"

namespace nolk::domain
{

bool VoiceSettings::isValid() const noexcept
{
    const bool voicesInRange = maxVoices >= 1 && maxVoices <= 64;
    const bool chokeGroupInRange = ! chokeGroup.has_value() || (*chokeGroup >= 1 && *chokeGroup <= 16);
    return voicesInRange && chokeGroupInRange;
}

} // namespace nolk::domain
