#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>

namespace nolk::audio
{

// What a pad resample produced: a temporary stereo 32-bit float WAV that the caller now owns,
// or a full-sentence message saying why there is none.
struct PadResampleRenderResult
{
    bool ok { false };
    juce::File file; // empty on failure
    double sampleRate { 0.0 };
    std::int16_t numChannels { 0 };
    std::int64_t lengthInSamples { 0 };
    double durationSeconds { 0.0 };
    std::string message; // empty on success
};

} // namespace nolk::audio
