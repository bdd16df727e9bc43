// The strips a moving playhead dirties, and how many repaints they cost.
#include "ui/drawing/PlayheadDirtyRegions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
using Box = juce::Rectangle<int>;
using nolk::ui::playheadDirtyRegions;

// Checks the areas to repaint when a playhead line goes from an old position to a new one. Each
// position gives its own strip, as high as the bounds and cut to them, and an absent or unusable
// position gives an empty one. The second test compares the strips of a resting and a moving line.
TEST(PlayheadDirtyRegionsTest, StripsFollowTheRoundedLineWithinTheBounds)
{
    const Box bounds(0, 0, 500, 80);
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    // 100.4 rounds to 100; taking off half of width 4 and padding 5 starts the strip at 93, and 4
    // + 2 * 5 makes it 14 wide. Near an edge the line is held inside first: 499.6 becomes 499, the
    // strip starts at 492, and the cut at 500 leaves 8.
    const struct
    {
        const char* name;
        std::optional<double> x;
        int lineWidth, padding;
        Box strip;
    } cases[] = {
        { "width 4, padding 5", 100.4, 4, 5, { 93, 0, 14, 80 } },
        { "the overlay's width 2, padding 5", 100.4, 2, 5, { 94, 0, 12, 80 } },
        { "absent", std::nullopt, 4, 5, {} },
        { "not a number", nan, 4, 5, {} },
        { "far left", -10.0, 4, 5, {} },
        { "just left of the bounds", -3.0, 4, 5, { 0, 0, 7, 80 } },
        { "clamped at the right edge", 499.6, 4, 5, { 492, 0, 8, 80 } },
        { "far right", 505.0, 4, 5, {} },
        { "a line of at least one pixel", 50.0, 0, 0, { 50, 0, 1, 80 } },
        { "negative padding counts as none", 50.0, 2, -3, { 49, 0, 2, 80 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto strips = playheadDirtyRegions(c.x, c.x, bounds, c.lineWidth, c.padding);
        EXPECT_EQ(strips.oldStrip, c.strip);
        EXPECT_EQ(strips.newStrip, c.strip);
    }
    EXPECT_TRUE(playheadDirtyRegions(10.0, 10.0, {}, 2, 5).newStrip.isEmpty()) << "empty bounds";
}

TEST(PlayheadDirtyRegionsTest, AnUnchangedLineRepaintsOnceAndAMovedOneTwice)
{
    // Identical strips are repainted once; a moved line dirties two separate strips.
    const Box bounds(0, 0, 600, 220);
    const auto same = playheadDirtyRegions(100.4, 100.4, bounds, 2, 5);
    EXPECT_EQ(same.oldStrip, same.newStrip);
    const auto moved = playheadDirtyRegions(100.0, 140.0, bounds, 2, 5);
    EXPECT_EQ(moved.oldStrip, Box(94, 0, 12, 220));
    EXPECT_EQ(moved.newStrip, Box(134, 0, 12, 220));
    // The strips span 94 to 106 and 134 to 146, so they do not overlap and their areas can simply
    // be added.
    EXPECT_EQ(moved.oldStrip.getWidth() * moved.oldStrip.getHeight()
                  + moved.newStrip.getWidth() * moved.newStrip.getHeight(),
              2 * 12 * 220)
        << "pixels repainted per playhead frame";
}

} // namespace
