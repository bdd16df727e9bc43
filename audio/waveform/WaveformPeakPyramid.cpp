/*
 * Merges a peak list pairwise into ever coarser levels and picks the level that suits a zoom, so
 * that a distant view need not walk the base peaks.
 */
#include "audio/waveform/WaveformPeakPyramid.h"

#include <algorithm>
#include <utility>

namespace nolk::audio
{

std::vector<std::vector<WaveformPeak>> WaveformPeakPyramid::build(std::vector<WaveformPeak> basePeaks)
{
    std::vector<std::vector<WaveformPeak>> levels;
    if (basePeaks.empty())
        return levels;

    levels.push_back(std::move(basePeaks));
    while (levels.back().size() >= 2)
    {
        // Five base peaks give levels of 5, 3, 2 and 1. This reference must not be used after the
        // push_back below, which may move the stored lists.
        const auto& below = levels.back();
        std::vector<WaveformPeak> above;
        above.reserve((below.size() + 1) / 2);
        for (std::size_t i = 0; i + 1 < below.size(); i += 2)
            above.push_back({ std::min(below[i].min, below[i + 1].min), std::max(below[i].max, below[i + 1].max) });
        if (below.size() % 2 != 0)
            above.push_back(below.back());
        levels.push_back(std::move(above));
    }
    return levels;
}

std::size_t WaveformPeakPyramid::levelForSamplesPerPixel(const std::vector<WaveformPeakList>& levels,
                                                         std::int64_t sourceLengthSamples, double samplesPerPixel)
{
    if (levels.empty() || samplesPerPixel <= 0.0 || sourceLengthSamples <= 0)
        return 0;

    std::size_t level = 0;
    while (level + 1 < levels.size())
    {
        // With 48000 samples and levels of 1000, 500 and 250 peaks, a peak spans 48, 96 and 192
        // samples; 100 samples per pixel passes 96, stops at 192 and gives level 1.
        const auto& next = levels[level + 1];
        if (next == nullptr || next->empty()
            || samplesPerPixel < static_cast<double>(sourceLengthSamples) / static_cast<double>(next->size()))
            break;
        ++level;
    }
    return level;
}

} // namespace nolk::audio
