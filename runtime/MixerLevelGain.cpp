/*
 * Converts decibels to linear gain with a hard floor: -20 dB gives 0.1, -96 dB gives exactly 0.
 */
#include "runtime/MixerLevelGain.h"

#include <cmath>

namespace nolk::runtime
{

namespace
{
constexpr float silentAtOrBelowDecibels = -96.0f;
}

float mixerLevelGain(double levelDecibels)
{
    const auto level = static_cast<float>(levelDecibels);
    return level <= silentAtOrBelowDecibels ? 0.0f : std::pow(10.0f, level / 20.0f);
}

} // namespace nolk::runtime
