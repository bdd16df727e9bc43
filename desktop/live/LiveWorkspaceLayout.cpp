/*
 * Computes the page's rectangles from its size, and a pad's parts from the pad's size. The mix
 * column comes off the inner width first, and five equal pads share the rest. Widths and heights
 * are held at zero or above, so a tiny page gives small or overlapping parts but no negative
 * sizes.
 */
#include "desktop/live/LiveWorkspaceLayout.h"

#include <algorithm>

namespace nolk::desktop
{

LiveWorkspaceLayout liveWorkspaceLayoutFor(juce::Rectangle<int> page)
{
    const int x = page.getX();
    const int y = page.getY();
    const int W = page.getWidth();
    const int H = page.getHeight();
    const int innerWidth = std::max(W - 44, 0);
    const int innerHeight = std::max(H - 32, 0);
    // From a page width of 818 the column takes a ninth of the inner width, up to 112. The switch
    // is seamless, since 774 / 9 is 86, the fixed width used below that.
    const int mix = std::min(innerWidth, W - 44 >= 774 ? std::min(innerWidth / 9, 112) : 86);

    const int band = innerWidth - mix;
    const int bandGap = std::min(band, 16);
    const int padBand = band - bandGap;
    int side = padBand >= 384 ? std::min(padBand / 32, 28) : 12;
    side = std::min({ side, padBand / 6, padBand });
    const int usable = padBand - side;

    // The 48 is the four 12 px gaps between five pads: 900 usable pixels give (900 - 48) / 5 = 170
    // each. Raising usable to 49 keeps a pad at least 1 px wide.
    const int padWidth = std::max((std::max(usable, 49) - 48) / 5, 1);
    // Pads fill the height when it exceeds their width; on a lower page they shrink to squares of
    // the inner height.
    const bool tall = H - 32 > padWidth;
    const int width = tall ? padWidth : std::max(std::min(innerHeight, padWidth), 1);
    const int height = tall ? innerHeight : width;
    const int left = x + 22 + usable / 2 - (5 * width + 48) / 2;
    const int top = std::min(y + 16 + innerHeight / 2 - height / 2, y + 16 + innerHeight);

    LiveWorkspaceLayout layout;
    for (int i = 0; i < 5; ++i)
        layout.pads[static_cast<std::size_t>(i)] = { left + i * (width + 12), top, width, height };
    layout.mixColumnWidth = mix;

    const int mixLeft = x + 22 + (innerWidth - mix) + 4;
    const int mixWidth = std::max(mix, 8) - 8;
    const int free = std::max(H - 44, 0);
    const int caption = std::min(free, 18);
    layout.mixCaption = { mixLeft, y + 22, mixWidth, caption };
    const int rest = free - caption;

    int knob = H - 32 >= 186 ? std::min(free / 3, 76) : 58;
    knob = std::min(knob, mixWidth);
    const int rowTop = y + 22 + caption;
    const int rowHeight = std::min(knob + 6, rest);
    layout.knob = { mixLeft + (mixWidth - knob) / 2, rowTop + (rowHeight - knob) / 2, knob, knob };

    const int below = rest - rowHeight;
    const int buttonRow = std::min(below, 34);
    // The buttons stay 34 px high even when less is left, so they are centred on the shortened row
    // and overhang it.
    const int buttonTop = rowTop + rowHeight + below - buttonRow - (34 - buttonRow) / 2;
    const int latchWidth = std::max((std::max(mix, 8) - 14) / 2, 1);
    const int latchShown = std::min(mixWidth, latchWidth);
    layout.latchButton = { mixLeft + (latchShown - latchWidth) / 2, buttonTop, latchWidth, 34 };
    const int resetLeft = latchShown + std::min(mixWidth - latchShown, 6);
    layout.resetButton = { mixLeft + resetLeft, buttonTop, mixWidth - resetLeft, 34 };
    return layout;
}

juce::Rectangle<int> livePadXyArea(int width, int height)
{
    const int inner = std::max(height - 16, 0);
    const int header = std::min(inner, 24);
    const int labels = std::min(inner - header, 20);
    return { 10, 8 + header + 2, std::max(width - 20, 0), std::max(inner - header - labels - 4, 0) };
}

// Shares its right edge with livePadGearArea but is up to 2 px wider, so a press just left of the
// drawn gear counts too.
juce::Rectangle<int> livePadEffectButtonZone(int width, int height)
{
    const int w = std::max(width - 20, 0);
    const int right = 10 + w;
    const int zone = std::min(w, 22);
    return { right - zone, 8, zone, std::min(std::max(height - 16, 0), 22) };
}

juce::Rectangle<int> livePadGearArea(int width, int height)
{
    const int w = std::max(width - 20, 0);
    return { 10 + w - std::min(w, 20), 8, std::min(w, 20), std::min(std::max(height - 16, 0), 22) };
}

} // namespace nolk::desktop
