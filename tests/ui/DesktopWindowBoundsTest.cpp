// Window rectangles as settings text, whether they are on a display, and where
// a window opens.
#include "ui/window/DesktopWindowBounds.h"

#include <gtest/gtest.h>

namespace
{
using juce::Rectangle;
using nolk::ui::chooseDesktopWindowBounds;
using nolk::ui::desktopWindowBoundsAreVisible;
using nolk::ui::parseDesktopWindowBounds;
using nolk::ui::serialiseDesktopWindowBounds;

// The smallest size accepted is 240 x 160, and one less on either side is refused. Signs, leading
// zeros and blanks around a number are fine, but a blank between sign and digits is not. Numbers
// must fit a 32-bit int: both extremes pass, and one step beyond either gives no bounds instead of
// a wrapped value.
TEST(DesktopWindowBoundsTest, ParsesFourWholeNumbersOfAtLeastTheMinimumSize)
{
    const struct
    {
        const char* text;
        std::optional<Rectangle<int>> expected;
    } cases[] = {
        { "10,20,240,160", Rectangle<int>(10, 20, 240, 160) },
        { " -5 , +7 ,800,600", Rectangle<int>(-5, 7, 800, 600) },
        { "-2147483648,2147483647,800,600", Rectangle<int>(-2147483648, 2147483647, 800, 600) },
        { "0007,08,0800,0600", Rectangle<int>(7, 8, 800, 600) },
        { "10,20,239,160", std::nullopt },
        { "10,20,240,159", std::nullopt },
        { "10,20,800", std::nullopt },
        { "10,20,800,600,", std::nullopt },
        { "10,20,800,600,5", std::nullopt },
        { "10,,800,600", std::nullopt },
        { "10,20,8e2,600", std::nullopt },
        { "10,20,800.0,600", std::nullopt },
        { "10,20,+,600", std::nullopt },
        { "10,20,--800,600", std::nullopt },
        { "10,20,- 800,600", std::nullopt },
        { "", std::nullopt },
        { "2147483648,0,800,600", std::nullopt },
        { "-2147483649,0,800,600", std::nullopt },
        { "0,0,99999999999999999999999,600", std::nullopt },
    };
    for (const auto& c : cases)
    {
        // Names the failing row, as all of them share one expectation.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseDesktopWindowBounds(c.text), c.expected);
    }
}

TEST(DesktopWindowBoundsTest, TextReadsBackToTheSameBounds)
{
    EXPECT_EQ(serialiseDesktopWindowBounds({ 80, 80, 1280, 720 }), "80,80,1280,720");
    // The last rectangle would end at 2147483000 + 800, beyond the int range. It still reads back
    // because the text holds x, y, width and height, never the right edge.
    for (const auto bounds : { Rectangle<int>(-1920, -5, 1000, 700), Rectangle<int>(0, 0, 240, 160),
                               Rectangle<int>(2147483000, 0, 800, 600) })
        EXPECT_EQ(parseDesktopWindowBounds(serialiseDesktopWindowBounds(bounds)), bounds);
}

// A window spanning two displays is refused even if they cover it together, and so is one below
// the minimum size.
TEST(DesktopWindowBoundsTest, VisibleOnlyWhollyInsideOneDisplay)
{
    // The first display covers y 25 to 900 and the second x 1440 to 3360. A full-size window moved
    // down to y 26 therefore ends at 901, one pixel too far.
    const std::vector<Rectangle<int>> displays { { 0, 25, 1440, 875 }, { 1440, 0, 1920, 1080 } };
    const struct
    {
        const char* name;
        Rectangle<int> bounds;
        bool visible;
    } cases[] = {
        { "inside the first", { 100, 100, 1000, 700 }, true },
        { "exactly the first", { 0, 25, 1440, 875 }, true },
        { "inside the second", { 1500, 10, 800, 600 }, true },
        { "across both", { 1000, 100, 1000, 700 }, false },
        { "above the first's top", { 100, 20, 1000, 700 }, false },
        { "one pixel past the bottom", { 0, 26, 1440, 875 }, false },
        { "too small though inside", { 100, 100, 239, 400 }, false },
        { "near the end of the number range", { 2147483000, 0, 800, 600 }, false },
        { "wider than the number range", { 1440, 0, 2147483647, 600 }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(desktopWindowBoundsAreVisible(c.bounds, displays), c.visible);
    }
    EXPECT_FALSE(desktopWindowBoundsAreVisible({ 100, 100, 1000, 700 }, {}));

    // A display at the very end of the number range does not wrap either.
    const std::vector<Rectangle<int>> farDisplay { { 2147483000, 0, 647, 1000 } };
    // This display ends exactly at 2147483647, while the window would end 153 pixels later. A
    // right edge computed in int would wrap to a negative number and seem to lie inside.
    EXPECT_FALSE(desktopWindowBoundsAreVisible({ 2147483000, 0, 800, 600 }, farDisplay));
}

// Stored bounds are used unchanged or not at all; they are never moved or shrunk to fit. The
// fallback is the whole rectangle of the first display.
TEST(DesktopWindowBoundsTest, ChoosesStoredBoundsOnlyWhenVisible)
{
    const std::vector<Rectangle<int>> displays { { 0, 25, 1440, 875 }, { 1440, 0, 1920, 1080 } };
    EXPECT_EQ(chooseDesktopWindowBounds(Rectangle<int>(1500, 10, 800, 600), displays),
              Rectangle<int>(1500, 10, 800, 600));
    // x 4000 lies beyond the second display's right edge at 3360.
    EXPECT_EQ(chooseDesktopWindowBounds(Rectangle<int>(4000, 10, 800, 600), displays), displays.front());
    EXPECT_EQ(chooseDesktopWindowBounds(std::nullopt, displays), displays.front());
    EXPECT_EQ(chooseDesktopWindowBounds(std::nullopt, {}), Rectangle<int>(80, 80, 1280, 720));
    // Without displays nothing counts as visible, so even good stored bounds give way to the fixed
    // default.
    EXPECT_EQ(chooseDesktopWindowBounds(Rectangle<int>(100, 100, 1000, 700), {}), Rectangle<int>(80, 80, 1280, 720));
}

} // namespace
