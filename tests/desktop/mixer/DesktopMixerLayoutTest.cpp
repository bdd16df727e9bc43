// The MIXER page's geometry: the output section's width, where the strips sit and when the
// scroll bar takes room, and the three output strips inside their section.
#include "desktop/mixer/DesktopMixerLayout.h"

#include <gtest/gtest.h>

#include <array>

namespace
{
namespace layout = nolk::desktop::mixerlayout;
using Box = juce::Rectangle<int>;

TEST(DesktopMixerLayoutTest, OutputWidthByInnerWidth)
{
    const struct
    {
        int inner;
        int output;
    } cases[] = { { 871, 218 }, { 872, 218 }, { 1000, 250 }, { 1400, 296 }, { 150, 150 }, { 218, 218 }, { 0, 0 } };
    for (const auto& c : cases)
        EXPECT_EQ(layout::outputWidth(c.inner), c.output) << c.inner;
}

TEST(DesktopMixerLayoutTest, StripRowTakesRoomForTheScrollBarOnlyWhenTheStripsDoNotFit)
{
    // An inner area of 700 x 300: the page adds the 6 px margin on every side.
    const Box page(0, 0, 712, 312);
    const struct
    {
        int strips;
        bool scrollBar;
        int height;
    } cases[] = { { 0, false, 300 }, { 5, false, 300 }, { 6, true, 290 } };
    for (const auto& c : cases)
    {
        const auto row = layout::stripRow(page, c.strips);
        EXPECT_EQ(row.outputWidth, 218) << c.strips;
        EXPECT_EQ(row.room, 474) << c.strips;
        EXPECT_EQ(row.needsScrollBar, c.scrollBar) << c.strips;
        EXPECT_EQ(row.stripHeight, c.height) << c.strips;
        EXPECT_EQ(row.outputBounds, Box(6 + 700 - 218, 6, 218, 300)) << c.strips;
        EXPECT_EQ(row.viewportBounds, Box(6, 6, 700, 300)) << c.strips;
    }
    // The content reaches 12 px past the output section's left edge at the far right.
    EXPECT_EQ(layout::stripRow(page, 6).contentWidth, 6 * 88 + 218 + 12);
    EXPECT_EQ(layout::stripRow(page, 2).contentWidth, 700);
}

TEST(DesktopMixerLayoutTest, APageWithoutInnerAreaLaysOutNothing)
{
    for (const auto& page : { Box(0, 0, 12, 300), Box(0, 0, 300, 12), Box(0, 0, 5, 5) })
    {
        const auto row = layout::stripRow(page, 4);
        EXPECT_TRUE(row.viewportBounds.isEmpty()) << page.toString();
        EXPECT_TRUE(row.outputBounds.isEmpty()) << page.toString();
        EXPECT_EQ(row.contentWidth, 0) << page.toString();
        EXPECT_EQ(row.stripHeight, 0) << page.toString();
    }
}

TEST(DesktopMixerLayoutTest, OutputStripsInsideTheirSection)
{
    const struct
    {
        Box section;
        std::array<Box, 3> strips;
    } cases[] = {
        { { 0, 0, 322, 400 }, { Box(11, 9, 100, 382), Box(111, 9, 100, 382), Box(211, 9, 100, 382) } },
        { { 0, 0, 150, 400 }, { Box(10, 9, 54, 382), Box(64, 9, 54, 382), Box(118, 9, 22, 382) } },
        { { 0, 0, 218, 300 }, { Box(10, 9, 66, 282), Box(76, 9, 66, 282), Box(142, 9, 66, 282) } },
        { { 0, 0, 20, 400 }, {} },
        { { 0, 0, 322, 18 }, {} },
    };
    for (const auto& c : cases)
    {
        const auto strips = layout::outputStripBounds(c.section);
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(strips[i], c.strips[i]) << c.section.toString() << " strip " << i;
    }
}

} // namespace
