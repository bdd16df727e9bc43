/*
 * Works out the sample rate and bit depth to write from options that may be unset or out of range.
 */
#include "audio/samples/AudioAssetImportOptions.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio
{

namespace
{
constexpr double lowestTargetSampleRate = 8000.0;
constexpr double highestTargetSampleRate = 192000.0;
constexpr double fallbackSampleRate = 44100.0;
} // namespace

double AudioAssetImportOptions::targetSampleRateFor(double sourceSampleRate) const noexcept
{
    // Finite values above 0 are clamped, so 4000 gives 8000; NaN and infinity fall through to the
    // source's rate.
    if (std::isfinite(sampleRate) && sampleRate > 0.0)
        return std::clamp(sampleRate, lowestTargetSampleRate, highestTargetSampleRate);

    return sourceSampleRate > 0.0 ? sourceSampleRate : fallbackSampleRate;
}

int AudioAssetImportOptions::writtenBitsPerSample() const noexcept
{
    switch (bitDepth)
    {
        case integer16: return 16;
        case float32: return 32;
        default: return 24;
    }
}

} // namespace nolk::audio
