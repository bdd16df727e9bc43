#pragma once

#include "audio/samples/ZeroCrossingResolution.h"
#include "audio/samples/ZeroCrossingResolutionRequest.h"

#include <cstdint>

namespace juce
{
class AudioFormatReader;
}

namespace nolk::audio
{

// One boundary position between frames position - 1 and position, with how loud it is
// there and how good it is (a lower score is better).
struct BoundaryCandidate
{
    std::int64_t position { 0 };
    float amplitude { 0.0f };
    bool crossing { false };
    double score { 0.0 };
};

// The best boundary within 1.5 ms (8..192 frames; 256 when the rate is unknown) of the
// target, kept within lowerBound..upperBound. One frame of distance costs 0.0002 and a zero
// crossing earns 0.003. At most eight channels are read. When no position can be tried, the
// target comes back with the largest amplitude, so callers keep their requested position.
BoundaryCandidate findBoundary(juce::AudioFormatReader& reader, std::int64_t target, std::int64_t lowerBound,
                               std::int64_t upperBound, bool isEnd);

// The half-width of findBoundary's search window for a sample rate.
std::int64_t boundarySearchHalfWidth(double sampleRate) noexcept;

// Moves both ends of a sample region to nearby quiet boundaries, preferably zero crossings,
// so that the region plays without clicks. Reads only a few milliseconds around each end.
// Stateless; runs on any thread.
class SampleRegionZeroCrossingResolver
{
public:
    // An end whose best boundary is louder than this stays where it was asked to be.
    static constexpr double loudestAcceptedAmplitude = 0.025;
    // An end on a frame louder than this that is no zero crossing needs a fade.
    static constexpr double fadeAmplitude = 0.006;

    ZeroCrossingResolution resolve(const ZeroCrossingResolutionRequest& request) const;
};

} // namespace nolk::audio
