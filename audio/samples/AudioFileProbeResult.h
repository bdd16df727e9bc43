#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace nolk::audio
{

// What the decoder reports about an audio file.
struct AudioFileProbeResult
{
    double sampleRate { 0.0 };
    std::uint16_t numChannels { 0 };
    std::int64_t lengthInSamples { 0 };
    double durationSeconds { 0.0 }; // lengthInSamples / sampleRate, or 0 without a rate
    juce::String fileExtension;     // lower case, without leading dots; empty without extension
    // A file whose header announces more audio than the file holds (a copy cut short, or a
    // header that lies); lengthInSamples is what it holds.
    bool truncated { false };
};

} // namespace nolk::audio
