// The strips a moving playhead repaints: rounded and clamped into the bounds, padded, and an
// unchanged position repainted once.
#include "ui/drawing/PlayheadDirtyRegions.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace nolk::test
{
namespace
{
using juce::Rectangle;

TEST(PlayheadStripRepaintTest, StripsByTheTable)
{
    const Rectangle<int> bounds { 0, 0, 500, 80 };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        std::optional<double> x;
        int width, padding;
        Rectangle<int> strip;
    };
    const Case cases[] {
        { 100.4, 4, 5, { 93, 0, 14, 80 } },
        { -10.0, 4, 5, {} },
        { -3.0, 4, 5, { 0, 0, 7, 80 } },    // within a line width of the left edge: clamped in
        { 499.6, 4, 5, { 492, 0, 8, 80 } }, // clamped at the right edge
        { 505.0, 4, 5, {} },
        { std::nullopt, 4, 5, {} },
        { nan, 4, 5, {} },
        { 50.0, 0, -3, { 50, 0, 1, 80 } }, // at least 1 wide, no negative padding
        { 50.0, 1, 5, { 45, 0, 11, 80 } },
    };
    for (const auto& c : cases)
    {
        const auto strips = ui::playheadDirtyRegions(c.x, c.x, bounds, c.width, c.padding);
        EXPECT_EQ(strips.oldStrip, c.strip) << (c.x ? *c.x : -1.0);
        EXPECT_EQ(strips.newStrip, c.strip) << (c.x ? *c.x : -1.0);
    }
    EXPECT_TRUE(ui::playheadDirtyRegions(100.0, 100.0, { 0, 0, 0, 80 }, 4, 5).oldStrip.isEmpty());
}

// Records the areas its component asks to repaint.
class RepaintRecorder final : public juce::CachedComponentImage
{
public:
    explicit RepaintRecorder(std::vector<Rectangle<int>>& areasToFill) : areas(areasToFill) {}
    void paint(juce::Graphics&) override {}
    bool invalidateAll() override { return true; }
    bool invalidate(const Rectangle<int>& area) override
    {
        areas.push_back(area);
        return true;
    }
    void releaseResources() override {}

private:
    std::vector<Rectangle<int>>& areas;
};

TEST(PlayheadStripRepaintTest, RepaintsOnceForAnUnchangedPositionAndTwiceForAMove)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::Component component;
    component.setBounds(0, 0, 500, 80);
    component.setVisible(true);
    std::vector<Rectangle<int>> areas;
    component.setCachedComponentImage(new RepaintRecorder(areas));

    ui::repaintPlayheadDirtyRegions(component, 100.4, 100.4, 4, 5);
    EXPECT_EQ(areas, (std::vector<Rectangle<int>> { { 93, 0, 14, 80 } }));

    areas.clear();
    ui::repaintPlayheadDirtyRegions(component, 100.0, 300.0, 1, 5);
    EXPECT_EQ(areas, (std::vector<Rectangle<int>> { { 95, 0, 11, 80 }, { 295, 0, 11, 80 } }));

    areas.clear();
    ui::repaintPlayheadDirtyRegions(component, std::nullopt, -50.0, 4, 5);
    EXPECT_TRUE(areas.empty());
}

} // namespace
} // namespace nolk::test
