#pragma once

#include <cstdint>

namespace nolk::domain
{

// Format facts of a stored sample file. `lengthInSamples` is the length in frames that the
// chop cue functions take.
struct AudioSampleMetadata
{
    double sampleRate { 0.0 };
    std::int32_t numChannels { 0 };
    std::int64_t lengthInSamples { 0 };
    double durationSeconds { 0.0 };

    bool operator==(const AudioSampleMetadata&) const = default;
};

} // namespace nolk::domain
