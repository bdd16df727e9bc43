// The SONG page's toolbar strip: the zoom label, the layout of its tools and controls, the grid
// steppers with and without the controller's functions, and tool clicks.
#include "tests/desktop/timeline/TimelineMouse.h"

#include "desktop/timeline/TimelineToolbarStrip.h"
#include "tests/support/InProcessGuiTest.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace
{
using namespace nolk;
using desktop::TimelineEditTool;
using desktop::TimelineToolbarStrip;
using Box = juce::Rectangle<int>;

// Keeps one strip per test at a fixed size of 1000 x 42, which the expected pixel positions rely
// on. The theme and the view are declared before the strip, so they are destroyed after it.
class TimelineToolbarStripTest : public test::InProcessGuiTest
{
protected:
    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        strip = std::make_unique<TimelineToolbarStrip>(theme, view);
        strip->setSize(1000, 42);
    }

    // Hands press and release straight to the strip's own handlers at one point, so it reaches the
    // areas the strip hit-tests itself. The tool buttons are exercised through their onClick
    // instead.
    void clickAt(juce::Point<int> point)
    {
        strip->mouseDown(test::timelineMouseEvent(*strip, point, point));
        strip->mouseUp(test::timelineMouseEvent(*strip, point, point));
    }

    // The brightest channel value drawn inside the area.
    int brightestIn(Box area)
    {
        const auto image = strip->createComponentSnapshot(strip->getLocalBounds(), true, 1.0f);
        int brightest = 0;
        // The loop stops one row above the area's bottom edge, so that last row does not count
        // towards the result.
        for (int y = area.getY(); y < area.getBottom() - 1; ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                brightest = std::max(brightest, static_cast<int>(image.getPixelAt(x, y).getBrightness() * 255.0f));
        return brightest;
    }

    ui::ThemeSettings theme;
    desktop::TimelineViewState view;
    std::unique_ptr<TimelineToolbarStrip> strip;
};

TEST_F(TimelineToolbarStripTest, TheZoomLabelRunsFromHalfToTwentyTimes)
{
    // The label is not the plain ratio to 88 pixels per bar: 100 / 88 is about 1.14, yet it reads
    // 1.4x. Values of 24 and below, zero and negative ones included, stay at 0.5x, and 32768 and
    // above stay at 20x.
    const std::pair<int, const char*> cases[] = { { 88, "1x" },     { 24, "0.5x" },   { 10, "0.5x" }, { 56, "0.8x" },
                                                  { 100, "1.4x" },  { 116, "1.9x" },  { 32768, "20x" },
                                                  { 90000, "20x" }, { 0, "0.5x" },    { -5, "0.5x" } };
    for (const auto& [pixelsPerBar, text] : cases)
        EXPECT_EQ(TimelineToolbarStrip::zoomDisplayText(pixelsPerBar), text) << pixelsPerBar;
}

TEST_F(TimelineToolbarStripTest, ToolsSitFromTheLeftAndTheGridAndZoomFromTheRight)
{
    // With a 12 px margin and 6 px gaps the tools start at 12, 88, 142, 212, 288 and 352, and the
    // last one ends at 410.
    const int widths[] = { 70, 48, 64, 70, 58, 58 };
    int x = 12;
    for (int tool = 0; tool < 6; ++tool)
    {
        EXPECT_EQ(strip->toolButton(static_cast<TimelineEditTool>(tool)).getBounds(), Box(x, 6, widths[tool], 30))
            << tool;
        x += widths[tool] + 6;
    }
    // Laid out backwards from 1000 - 12 = 988. The zoom group touches edge to edge from 860 to
    // 988, then a 12 px gap separates it from the grid group, which ends at 848.
    EXPECT_EQ(strip->zoomInBounds(), Box(950, 6, 38, 30));
    EXPECT_EQ(strip->zoomOutBounds(), Box(912, 6, 38, 30));
    EXPECT_EQ(strip->zoomLabelBounds(), Box(860, 6, 52, 30));
    EXPECT_EQ(strip->gridUpBounds(), Box(810, 6, 38, 30));
    EXPECT_EQ(strip->gridDownBounds(), Box(772, 6, 38, 30));
    EXPECT_EQ(strip->gridLabelBounds(), Box(708, 6, 64, 30));

    // Too narrow: the later items shrink to nothing instead of overlapping.
    strip->setSize(200, 42);
    const auto& draw = strip->toolButton(TimelineEditTool::DRAW);
    EXPECT_EQ(draw.getWidth(), 0);
    // 188 is the 200 px width less the right margin of 12.
    EXPECT_LE(strip->toolButton(TimelineEditTool::CUT).getRight(), 188);
    EXPECT_EQ(strip->zoomInBounds().getWidth(), 0);
    EXPECT_EQ(strip->gridLabelBounds().getWidth(), 0);
}

TEST_F(TimelineToolbarStripTest, WithoutGridFunctionsTheStepperIsEnabledAndDoesNothing)
{
    EXPECT_EQ(strip->gridLabelText(), "1/16");
    EXPECT_TRUE(strip->gridStepEnabled(-1));
    EXPECT_TRUE(strip->gridStepEnabled(+1));
    // Both clicks run while no grid function is set, so the strip has to check for a missing
    // function before it calls it.
    clickAt(strip->gridUpBounds().getCentre());
    clickAt(strip->gridDownBounds().getCentre());
    // Both drawn alike: enabled.
    EXPECT_NEAR(brightestIn(strip->gridUpBounds()), brightestIn(strip->gridDownBounds()), 12);
}

TEST_F(TimelineToolbarStripTest, AGridStepThatIsNotPossibleIsDimmedAndOnlyRepaints)
{
    std::vector<int> steps;
    strip->gridText = [] { return juce::String("1/32"); };
    strip->stepGrid = [&](int delta) { steps.push_back(delta); };
    // Permits steps down and refuses steps up, so one strip shows both states side by side.
    strip->canStepGrid = [](int delta) { return delta < 0; };
    EXPECT_EQ(strip->gridLabelText(), "1/32");
    EXPECT_FALSE(strip->gridStepEnabled(+1));
    // The refused click must stop at canStepGrid: the recorded list stays empty until the
    // permitted step delivers its -1.
    clickAt(strip->gridUpBounds().getCentre());
    EXPECT_TRUE(steps.empty());
    clickAt(strip->gridDownBounds().getCentre());
    EXPECT_EQ(steps, std::vector<int> { -1 });

    // The "+" caption at alpha 0.34 over the button: far darker than the enabled "-".
    const int dimmed = brightestIn(strip->gridUpBounds());
    const int enabled = brightestIn(strip->gridDownBounds());
    EXPECT_LT(dimmed, enabled - 50) << dimmed << " vs " << enabled;
}

TEST_F(TimelineToolbarStripTest, ZoomClicksAndToolClicks)
{
    int zoomIns = 0, zoomOuts = 0;
    std::vector<TimelineEditTool> changes;
    strip->onZoomIn = [&] { ++zoomIns; };
    strip->onZoomOut = [&] { ++zoomOuts; };
    strip->onToolChanged = [&](TimelineEditTool tool) { changes.push_back(tool); };
    clickAt(strip->zoomInBounds().getCentre());
    clickAt(strip->zoomOutBounds().getCentre());
    // The label lies between no handlers of its own: a click on it must leave both counters at
    // one.
    clickAt(strip->zoomLabelBounds().getCentre());
    EXPECT_EQ(zoomIns, 1);
    EXPECT_EQ(zoomOuts, 1);

    EXPECT_TRUE(strip->toolButton(TimelineEditTool::SELECT).isLit());
    // SELECT is already the view's tool, so its click must not be reported as a change.
    strip->toolButton(TimelineEditTool::SELECT).onClick();
    EXPECT_TRUE(changes.empty()) << "the current tool raises nothing";
    strip->toolButton(TimelineEditTool::CUT).onClick();
    // A tool click writes the shared view state as well as calling onToolChanged, and moves the
    // light from the old button to the new one.
    EXPECT_EQ(view.tool, TimelineEditTool::CUT);
    EXPECT_EQ(changes, std::vector<TimelineEditTool> { TimelineEditTool::CUT });
    EXPECT_TRUE(strip->toolButton(TimelineEditTool::CUT).isLit());
    EXPECT_FALSE(strip->toolButton(TimelineEditTool::SELECT).isLit());

    // A tool set elsewhere lights its button on the next sync.
    view.tool = TimelineEditTool::DRAW;
    // Writing view.tool directly does not notify the strip, so the lights have to be brought up to
    // date by this call. DRAW is the tool with index 5.
    strip->syncToolButtons();
    for (int tool = 0; tool < 6; ++tool)
        EXPECT_EQ(strip->toolButton(static_cast<TimelineEditTool>(tool)).isLit(), tool == 5) << tool;
}

} // namespace
