#pragma once

#include "audio/effects/kvist/KvistDsp.h"

#include <algorithm>
#include <cmath>

namespace nolk::audio::kvist
{

// The static curve of the compressor and limiter: the gain a sample's magnitude asks for.
// Above the threshold it is makeup x (magnitude / threshold)^(1 / ratio - 1), taken in base-2
// logarithms, with levels below -96 dB taken as -96 dB; below -100 dB of gain it is silence, as
// the decibel form has it.
struct DynamicsCurve
{
    float threshold, thresholdLog2, slope, makeup;
    float silenceLog2 { -96.0f * dsp::log2GainPerDecibel };
    float quietestLog2 { -100.0f * dsp::log2GainPerDecibel };

    float targetOf(float sample) const noexcept
    {
        const float magnitude = std::fabs(sample);
        if (! (magnitude > threshold))
            return makeup;
        const float levelLog2 = std::max(dsp::fastLog2(magnitude), silenceLog2);
        const float gainLog2 = (levelLog2 - thresholdLog2) * slope;
        return gainLog2 <= quietestLog2 ? 0.0f : dsp::fastExp2(gainLog2) * makeup;
    }

    // targetOf for count samples. The targets do not depend on one another, so they are
    // worked out eight (where the processor offers it) or four at a time, with the same operations.
    void targetsOf(const float* samples, float* targets, int count) const noexcept;
    // The same at most four at a time, as on processors without eight-wide vectors.
    void targetsOfFourWide(const float* samples, float* targets, int count) const noexcept;
};

} // namespace nolk::audio::kvist
