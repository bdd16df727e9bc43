// The real application on a private 1920 x 1080 display, its window set to the smallest size it
// allows (900 x 600), to 1150 x 700 and to the whole screen: at each size the bottom bar's
// controls, as the window lays them out, have room and cover nothing of each other; every page
// button takes its click and lights, and STOP shows lit in its own cell. The screenshots show
// the pad editor's steppers with their values.
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/desktop/ScreenshotColourProbes.h"

#include "desktop/controller/DesktopBottomBarLayout.h"
#include "desktop/shell/DesktopTransportFooter.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using namespace nolk::test;
using Box = juce::Rectangle<int>;

constexpr juce::uint32 litUnderline = 0xFF22D3C5u;

int litPixels(const juce::Image& shot, Box area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += shot.getPixelAt(x, y).getARGB() == litUnderline ? 1 : 0;
    return count;
}

class WindowSizesEndToEndTest : public ::testing::TestWithParam<juce::Rectangle<int>>
{
};

TEST_P(WindowSizesEndToEndTest, EveryBottomBarControlHasItsOwnPlaceAndEveryPageButtonTakesItsClick)
{
    const auto size = GetParam();
    ApplicationUnderTest app({ "1920x1080x24" });
    ASSERT_EQ(app.problem(), "");
    ASSERT_TRUE(app.start()) << "the main window or its header never showed";
    ASSERT_TRUE(app.resizeWindow(size.getWidth(), size.getHeight())) << "the window did not take the size";
    const auto content = app.content();
    const auto tag = juce::String(size.getWidth()) + "x" + juce::String(size.getHeight());

    // The controls as the window lays them out, in window coordinates.
    const auto metrics = nolk::ui::calculateDesktopWorkspaceLayoutMetrics(content.withZeroOrigin(), 0.5f, false);
    const auto bar = nolk::desktop::calculateDesktopBottomBarLayout(metrics);
    const auto offset = content.getPosition();
    const auto barOrigin = bar.modeBar.getPosition() + offset;
    std::vector<std::pair<juce::String, Box>> controls;
    for (std::size_t index = 0; index < bar.utilityButtons.size(); ++index)
        controls.emplace_back("utility " + juce::String(static_cast<int>(index)), bar.utilityButtons[index] + barOrigin);
    for (std::size_t index = 0; index < bar.pageButtons.size(); ++index)
        controls.emplace_back("page " + juce::String(static_cast<int>(index)), bar.pageButtons[index] + barOrigin);
    const auto footer = bar.transportFooter + offset;
    const auto cells = nolk::desktop::DesktopTransportFooter::cellBounds(footer.getWidth(), footer.getHeight());
    for (std::size_t index = 0; index < cells.size(); ++index)
        controls.emplace_back("transport " + juce::String(static_cast<int>(index)), cells[index] + footer.getPosition());
    controls.emplace_back("toggle", bar.workspaceToggle + barOrigin);
    for (std::size_t a = 0; a < controls.size(); ++a)
    {
        EXPECT_GE(controls[a].second.getWidth(), 34) << tag << " " << controls[a].first;
        EXPECT_TRUE((bar.modeBar + offset).contains(controls[a].second)) << tag << " " << controls[a].first;
        for (std::size_t b = a + 1; b < controls.size(); ++b)
            EXPECT_FALSE(controls[a].second.intersects(controls[b].second))
                << tag << ": " << controls[a].first << " covers " << controls[b].first;
    }

    // The window takes its new size before the application has laid itself out and painted at it:
    // on a loaded machine the first shots at the new size still show the old layout, cut off.
    const auto stop = cells[0] + footer.getPosition();
    EXPECT_TRUE(waitUntil([&] { return litPixels(app.capture(), stop.withTop(stop.getBottom() - 4)) > 10; }, 20s))
        << tag << ": STOP is not lit in its cell";
    app.screenshot("window-" + tag + ".png");

    // Each page button, clicked, lights; the one before goes out.
    for (std::size_t index = 0; index < bar.pageButtons.size(); ++index)
    {
        const auto button = bar.pageButtons[index] + barOrigin;
        ASSERT_TRUE(app.clickUntil(button.getCentre(), [&] { return litPixels(app.capture(), button) > 10; }))
            << tag << ": page button " << index << " did not take its click";
        if (index > 0)
        {
            EXPECT_EQ(litPixels(app.capture(), bar.pageButtons[index - 1] + barOrigin), 0) << tag << " " << index;
        }
    }
    const auto padsButton = bar.pageButtons[0] + barOrigin;
    ASSERT_TRUE(app.clickUntil(padsButton.getCentre(), [&] { return litPixels(app.capture(), padsButton) > 10; }));
    saveTestArtifact(app.settledCapture(), "window-" + tag + "-pads.png");
}

INSTANTIATE_TEST_SUITE_P(Sizes, WindowSizesEndToEndTest,
                         ::testing::Values(juce::Rectangle<int>(900, 600), juce::Rectangle<int>(1150, 700),
                                           juce::Rectangle<int>(1920, 1080)),
                         [](const auto& info) {
                             return std::to_string(info.param.getWidth()) + "x" + std::to_string(info.param.getHeight());
                         });

} // namespace
