#pragma once

#include "audio/waveform/WaveformPeak.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace nolk::audio
{

// Coarser peak lists over a base list, so that a zoomed-out view draws few peaks.
class WaveformPeakPyramid
{
public:
    // Level 0 is the given list; each next level merges neighbours pairwise (an odd last
    // peak is copied) until a level of one peak. An empty list gives no levels.
    static std::vector<std::vector<WaveformPeak>> build(std::vector<WaveformPeak> basePeaks);

    // The index of the coarsest level that still has at least one peak per pixel: moves up
    // while the next level is non-empty and samplesPerPixel >= length / its peak count.
    // 0 when there are no levels, or samplesPerPixel or the length is not positive.
    static std::size_t levelForSamplesPerPixel(const std::vector<WaveformPeakList>& levels,
                                               std::int64_t sourceLengthSamples, double samplesPerPixel);
};

} // namespace nolk::audio
