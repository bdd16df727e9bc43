#pragma once

// Measures a sine in recorded samples: where it begins, its level and its frequency.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace nolk::test
{

// The first sample whose magnitude exceeds the threshold, or -1.
inline std::int64_t firstSampleAbove(const float* samples, std::int64_t count, float threshold)
{
    for (std::int64_t index = 0; index < count; ++index)
        if (std::abs(samples[index]) > threshold)
            return index;
    return -1;
}

inline double rootMeanSquare(const float* samples, std::int64_t count)
{
    if (count <= 0)
        return 0.0;
    double sum = 0.0;
    for (std::int64_t index = 0; index < count; ++index)
        sum += static_cast<double>(samples[index]) * samples[index];
    return std::sqrt(sum / static_cast<double>(count));
}

// A glitch on a loaded machine (a late write of the player, a block of silence) moves a few
// windows or cycles only, so the measures below take the median.
inline double medianOf(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
    std::nth_element(values.begin(), middle, values.end());
    return *middle;
}

// The median root mean square of consecutive windows of this many samples.
inline double medianWindowRms(const float* samples, std::int64_t count, std::int64_t window)
{
    std::vector<double> levels;
    for (std::int64_t start = 0; start + window <= count; start += window)
        levels.push_back(rootMeanSquare(samples + start, window));
    return medianOf(std::move(levels));
}

// The frequency of a sine from the median distance between its rising zero crossings, each
// placed between two samples by linear interpolation; 0 with fewer than two crossings.
inline double sineFrequency(const float* samples, std::int64_t count, double sampleRate)
{
    std::vector<double> periods;
    double previous = -1.0;
    for (std::int64_t index = 1; index < count; ++index)
    {
        const float before = samples[index - 1];
        const float after = samples[index];
        if (before < 0.0f && after >= 0.0f)
        {
            const double at = static_cast<double>(index - 1) + before / static_cast<double>(before - after);
            if (previous >= 0.0)
                periods.push_back(at - previous);
            previous = at;
        }
    }
    const double period = medianOf(std::move(periods));
    return period > 0.0 ? sampleRate / period : 0.0;
}

// The peak level of a sine of this root mean square, in decibels of full scale.
inline double sinePeakDecibels(double rms)
{
    return 20.0 * std::log10(rms * std::sqrt(2.0));
}

} // namespace nolk::test
