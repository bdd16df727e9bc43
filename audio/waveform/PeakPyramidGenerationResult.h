#pragma once

#include "audio/waveform/WaveformPeak.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace nolk::audio
{

// The outcome of computing a file's peaks: the pyramid, or why there is none.
struct PeakPyramidGenerationResult
{
    std::vector<std::vector<WaveformPeak>> levels; // level 0 first; empty on failure
    juce::String errorReason;
    std::int64_t sourceLengthSamples { 0 };
    double sampleRate { 0.0 };
    std::int32_t numChannels { 0 };
    bool cancelled { false };
};

} // namespace nolk::audio
