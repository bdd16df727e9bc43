#pragma once

#include "domain/SampleRegion.h"

#include <juce_core/juce_core.h>

#include <cstdint>

namespace nolk::audio
{

enum class ZeroCrossingResolutionStatus : std::int32_t
{
    resolved = 0,
    missingAsset = 1,
    invalidAudioAsset = 2,
    invalidRegion = 3
};

// The log word of a status: "resolved", "missing-asset", "invalid-audio-asset",
// "invalid-region", or "unknown" for any other value.
juce::String statusName(ZeroCrossingResolutionStatus status);

// A snapped region. Any status but resolved comes with region 0..1 and every other field
// zero or false.
struct ZeroCrossingResolution
{
    ZeroCrossingResolutionStatus status { ZeroCrossingResolutionStatus::resolved };
    domain::SampleRegion region;
    std::int64_t requestedStartSample { 0 }; // after rounding and the minimum-length rule
    std::int64_t requestedEndSample { 0 };
    std::int64_t resolvedStartSample { 0 };
    std::int64_t resolvedEndSample { 0 };
    std::int64_t lengthInSamples { 0 };
    double sampleRate { 0.0 };
    std::int32_t numChannels { 0 };
    bool snappedStart { false }; // the end moved by more than 1e-7 of the sample
    bool snappedEnd { false };
    bool fadeStart { false };    // the end lies on an audible frame that is no zero crossing
    bool fadeEnd { false };
};

} // namespace nolk::audio
