#include "ui/pads/GroupTabPainting.h"

#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdlib>
#include <utility>

namespace
{

// The first and last columns that hold ink of the label (pixels far from the tab's fill, above
// its underline), or (-1, -1).
std::pair<int, int> groupTabInkColumns(const juce::Image& image)
{
    const auto fill = image.getPixelAt(0, 1);
    const auto far = [&fill](juce::Colour pixel) {
        return std::abs(pixel.getRed() - fill.getRed()) + std::abs(pixel.getGreen() - fill.getGreen())
                   + std::abs(pixel.getBlue() - fill.getBlue())
               > 90;
    };
    int first = -1, last = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight() - 3; ++y)
            if (far(image.getPixelAt(x, y)))
            {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
    return { first, last };
}

// A tab narrower than its label draws the whole label smaller rather than cutting its ends off.
TEST(GroupTabPaintingTest, ALabelWiderThanItsTabIsDrawnWholeInside)
{
    juce::ScopedJuceInitialiser_GUI gui;
    nolk::ui::ThemeSettings theme;
    for (const int width : { 120, 52, 44, 36 })
    {
        SCOPED_TRACE(width);
        juce::Image image(juce::Image::RGB, width, 24, true);
        {
            juce::Graphics g(image);
            nolk::ui::paintGroupTab(g, theme, image.getBounds(), "SLICES", {}, 12.0f);
        }
        const auto [first, last] = groupTabInkColumns(image);
        ASSERT_GE(first, 0) << "no label drawn";
        // The text area keeps 2 px on each side; ink that reaches its edge was cut there.
        EXPECT_GT(first, 2);
        EXPECT_LT(last, width - 3);
    }
}

} // namespace
