#pragma once

// Finds lines of text in screenshots of the real window: the rows of a menu, the words of
// the menu bar.
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <vector>

namespace nolk::test
{

inline int brightness(juce::Colour colour)
{
    return std::max({ colour.getRed(), colour.getGreen(), colour.getBlue() });
}

// Runs of neighbouring pixel lines (rows when `alongRows`, else columns) in the
// area that hold something clearly brighter than the background: one per line
// of text in a menu, one per word in a menu bar.
struct BrightRun
{
    int first = 0, last = 0, peak = 0;
    int centre() const { return (first + last) / 2; }
};

inline std::vector<BrightRun> brightRuns(const juce::Image& image, juce::Rectangle<int> area, bool alongRows, int minimumLength,
                            int largestGap)
{
    std::vector<int> peaks;
    const int count = alongRows ? area.getHeight() : area.getWidth();
    for (int i = 0; i < count; ++i)
    {
        int peak = 0;
        const int across = alongRows ? area.getWidth() : area.getHeight();
        for (int j = 0; j < across; ++j)
        {
            const auto pixel = alongRows ? image.getPixelAt(area.getX() + j, area.getY() + i)
                                         : image.getPixelAt(area.getX() + i, area.getY() + j);
            peak = std::max(peak, brightness(pixel));
        }
        peaks.push_back(peak);
    }
    const int background = *std::min_element(peaks.begin(), peaks.end());

    std::vector<BrightRun> runs;
    for (int i = 0; i < count; ++i)
    {
        if (peaks[static_cast<size_t>(i)] <= background + 40)
            continue;
        const int position = (alongRows ? area.getY() : area.getX()) + i;
        if (!runs.empty() && position - runs.back().last <= largestGap + 1)
        {
            runs.back().last = position;
            runs.back().peak = std::max(runs.back().peak, peaks[static_cast<size_t>(i)]);
        }
        else
            runs.push_back({ position, position, peaks[static_cast<size_t>(i)] });
    }
    const auto tooShort = [&](const BrightRun& run) { return run.last - run.first + 1 < minimumLength; };
    runs.erase(std::remove_if(runs.begin(), runs.end(), tooShort), runs.end());
    return runs;
}

} // namespace nolk::test
