// The meter column and bars of a track list row.
#include "desktop/timeline/TimelineSidebarMeterGeometry.h"

#include <gtest/gtest.h>

namespace
{
using nolk::desktop::timelineMeterBars;
using nolk::desktop::timelineMeterColumn;

// The cases below give every row an 8 px smaller meter down to a floor of 12 px: 20 gives 12, 21
// gives 13, 100 gives 92, and a 12 px row still gets 12.
TEST(TimelineSidebarMeterGeometry, TheColumnSits30PixelsLeftOfTheListEdgeAndFollowsTheRowHeight)
{
    // The 36 px overlay of a 220 px list starts at x 184.
    const auto column = timelineMeterColumn(220, 184, 10, 44);
    // The x is relative to the overlay: 220 - 30 - 184 = 6. The y is the row's 10 plus 4, and 44
    // less 8 gives the height of 36.
    EXPECT_EQ(column, juce::Rectangle<int>(6, 14, 22, 36));
    EXPECT_EQ(column.getX() + 184, 220 - 30);
    struct Case
    {
        int rowHeight;
        int meterHeight;
    };
    for (const auto& c : { Case { 20, 12 }, Case { 21, 13 }, Case { 12, 12 }, Case { 100, 92 } })
        EXPECT_EQ(timelineMeterColumn(220, 184, 0, c.rowHeight).getHeight(), c.meterHeight) << c.rowHeight;
}

TEST(TimelineSidebarMeterGeometry, MonoShowsOneBarOthersTwoSixPixelBarsFourApartAndAQuarterFillsHalf)
{
    const juce::Rectangle<int> meter(0, 0, 22, 48); // inner 16 x 40 at (3, 4)
    const auto stereo = timelineMeterBars(meter, false, 0.25f, 0.0f);
    ASSERT_EQ(stereo.size(), 2u);
    EXPECT_EQ(stereo[0].background, juce::Rectangle<float>(3.0f, 4.0f, 6.0f, 40.0f));
    // The first bar ends at 9, so the second spans 13 to 19 and leaves the same 3 px margin on the
    // right of the 22 px meter.
    EXPECT_EQ(stereo[1].background.getX() - stereo[0].background.getRight(), 4.0f);
    EXPECT_EQ(stereo[1].background.getWidth(), 6.0f);
    EXPECT_FLOAT_EQ(stereo[0].level.getHeight(), 20.0f) << "a quarter fills half";
    EXPECT_FLOAT_EQ(stereo[0].level.getBottom(), 44.0f) << "from the bottom";
    EXPECT_TRUE(stereo[1].level.isEmpty()) << "silence draws no bar";

    const auto mono = timelineMeterBars(meter, true, 0.0f, 1.0f);
    ASSERT_EQ(mono.size(), 1u);
    EXPECT_FLOAT_EQ(mono[0].background.getCentreX(), 11.0f);
    EXPECT_FLOAT_EQ(mono[0].level.getHeight(), 40.0f) << "the louder channel";

    // Half-filling at a quarter rules out a linear scale; a tiny level is raised to one visible
    // pixel, unlike exact silence.
    EXPECT_FLOAT_EQ(timelineMeterBars(meter, false, 0.00001f, 0.0f)[0].level.getHeight(), 1.0f) << "at least 1 px";
    EXPECT_TRUE(timelineMeterBars({ 0, 0, 22, 8 }, false, 1.0f, 1.0f).empty()) << "no inner height";
}

} // namespace
