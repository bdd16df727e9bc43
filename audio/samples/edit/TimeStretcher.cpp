/*
 * Derives block and interval lengths from a sample rate.
 */
#include "audio/samples/edit/TimeStretcher.h"

namespace nolk::audio
{

TimeStretchBlockSizes TimeStretcher::blockSizesForSampleRate(double sampleRate) noexcept
{
    const auto rate = static_cast<double>(static_cast<float>(sampleRate));
    // Written as a negation so NaN gives zero sizes too.
    if (! (rate > 0.0) || rate > 1.0e7)
        return {};

    return { static_cast<int>(0.12 * rate), static_cast<int>(0.03 * rate) };
}

} // namespace nolk::audio
