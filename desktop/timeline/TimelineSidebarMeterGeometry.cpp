/*
 * Computes the meter rectangle of a track row, then the background and lit rectangles inside such
 * a meter; neither step keeps state.
 */
#include "desktop/timeline/TimelineSidebarMeterGeometry.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{

juce::Rectangle<int> timelineMeterColumn(int trackListWidth, int overlayX, int rowTop, int rowHeight)
{
    const int t = std::max(trackListWidth - 16, 0);
    const int m = std::min(t, 22);
    // A 220 px list at overlayX 0 gives t = 204, m = 22 and left = 190. A 30 px list gives t = m =
    // 14 and left = 4, as the column keeps its full width.
    const int left = t - overlayX - m - (22 - m) / 2 + 8;
    // The fixed 12 px can exceed the row: a 10 px row puts the column 1 px above its top.
    const int height = rowHeight <= 20 ? 12 : rowHeight - 8;
    return { left, rowTop + (rowHeight - height) / 2, 22, height };
}

std::vector<TimelineMeterBar> timelineMeterBars(juce::Rectangle<int> meter, bool mono, float left, float right)
{
    const int innerWidth = std::max(0, meter.getWidth() - 6);
    const int innerHeight = std::max(0, meter.getHeight() - 8);
    const juce::Rectangle<int> inner(meter.getX() + 3, meter.getY() + 4, innerWidth, innerHeight);
    std::vector<TimelineMeterBar> bars;
    // Meters up to 8 px high have no room inside the insets and get no bars.
    if (meter.isEmpty() || innerHeight == 0)
        return bars;
    const auto bar = [&](float x, float width, float level) {
        // The square root lifts quiet levels: 0.25 lights half the height, 16 of 32 px.
        const float fraction = std::sqrt(std::clamp(level, 0.0f, 1.0f));
        TimelineMeterBar result;
        result.background = { x, static_cast<float>(inner.getY()), width, static_cast<float>(innerHeight) };
        if (fraction > 0.0f)
        {
            const float height = std::max(static_cast<float>(innerHeight) * fraction, 1.0f);
            result.level = { x, static_cast<float>(inner.getBottom()) - height, width, height };
        }
        bars.push_back(result);
    };
    if (mono)
    {
        const float width = std::max(0.48f * static_cast<float>(innerWidth), 3.0f);
        bar(static_cast<float>(inner.getX()) + (static_cast<float>(innerWidth) - width) / 2.0f, width,
            std::max(left, right));
        return bars;
    }
    // A 22 px meter has 16 px inside, giving two 6 px bars with a 4 px gap.
    const int width = std::max((innerWidth - 4) / 2, 2);
    const int gap = std::max(innerWidth - 2 * width, 2);
    bar(static_cast<float>(inner.getX()), static_cast<float>(width), left);
    bar(static_cast<float>(inner.getX() + width + gap), static_cast<float>(width), right);
    return bars;
}

} // namespace nolk::desktop
