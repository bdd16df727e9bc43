// A menu as the X server shows it: photographed from the private display and
// clicked with real pointer events.
#include "tests/support/InProcessGuiTest.h"
#include "tests/support/XDisplayInspection.h"
#include "ui/menu/DropdownMenuOverlay.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace
{
using Box = juce::Rectangle<int>;

// Antialiased outline pixels may round a step either way.
::testing::AssertionResult isColour(juce::Colour pixel, juce::uint32 expected)
{
    // Only red, green and blue are compared, each within one step; alpha is left out.
    const juce::Colour want(expected);
    if (std::abs(pixel.getRed() - want.getRed()) <= 1 && std::abs(pixel.getGreen() - want.getGreen()) <= 1
        && std::abs(pixel.getBlue() - want.getBlue()) <= 1)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << pixel.toDisplayString(false) << " is not " << want.toDisplayString(false);
}

class DropdownMenuScreenTest : public nolk::test::InProcessGuiTest
{
protected:
    // The overlay and the anchor are members of the fixture, not owned by the window, so they are
    // taken out of it before it is destroyed.
    void TearDown() override
    {
        // The menu closes first, while the window, the anchor and the overlay are all still there.
        overlay.closeMenu();
        // The pointer is null when a test ends before it has made its window.
        if (window != nullptr)
            window->removeAllChildren();
        window.reset();
    }

    // The theme stands before the overlay, which is constructed with it and so is also destroyed
    // before it.
    nolk::ui::ThemeSettings theme;
    nolk::ui::DropdownMenuOverlay overlay { theme };
    juce::TextButton anchor { "ANCHOR" };
    std::unique_ptr<nolk::test::TestWindow> window;
};

TEST_F(DropdownMenuScreenTest, RowsInsideTheOutlineAndATickedBarThenARealClick)
{
    // The window does not start at the screen's origin, so screen and window coordinates differ by
    // 100 each way and a mix-up shows.
    const Box windowBounds(100, 100, 600, 400);
    window = std::make_unique<nolk::test::TestWindow>(windowBounds);
    // A grey unlike the panel's 10161A, so the wait for the panel's colour cannot be met by the
    // bare window.
    window->background = juce::Colour(0xFF505050);
    window->addAndMakeVisible(anchor);
    anchor.setBounds(420, 40, 100, 30);
    window->addChildComponent(overlay);
    overlay.setBounds(window->getLocalBounds());

    std::vector<nolk::ui::DropdownMenuItem> items(3);
    const char* captions[] = { "NEW PATTERN", "DUPLICATE", "CLEAR" };
    for (int i = 0; i < 3; ++i)
    {
        // Ids count from 1, so the third row reports 3.
        items[static_cast<size_t>(i)].id = i + 1;
        items[static_cast<size_t>(i)].text = captions[i];
    }
    items[1].ticked = true;
    std::vector<int> selected;
    overlay.showMenu(anchor, items, [&](int id) { selected.push_back(id); });
    auto* panel = overlay.activeMenuComponent();
    ASSERT_NE(panel, nullptr);
    const auto panelOnScreen = panel->getScreenBounds();
    // The panel ends at the anchor's right edge (420 + 100 = 520) and starts 6 below its bottom
    // (40 + 30 + 6 = 76). Its height is three rows of 40 and 4 at each end: 128.
    ASSERT_EQ(panelOnScreen, Box(100 + 520 - 150, 100 + 76, 150, 128));

    nolk::test::XConnection x(displayName());
    ASSERT_TRUE(x);
    juce::Image shot;
    // Takes screen coordinates and reads the latest shot, which is captured by reference.
    const auto at = [&](int px, int py) { return shot.getPixelAt(px - windowBounds.getX(), py - windowBounds.getY()); };
    // The window paints after it maps: look until the panel shows.
    ASSERT_TRUE(pumpUntil([&] {
        shot = x.captureScreen(windowBounds);
        return shot.isValid() && at(panelOnScreen.getX() + 8, panelOnScreen.getY() + 10).getARGB() == 0xFF10161Au;
    }));
    nolk::test::saveTestArtifact(shot, "dropdown-menu.png");

    const int left = panelOnScreen.getX();
    const int top = panelOnScreen.getY();
    // getRight() and getBottom() lie one past the panel, so the last pixels are one less.
    const int right = panelOnScreen.getRight() - 1;
    const int bottom = panelOnScreen.getBottom() - 1;
    for (const int rowIndex : { 0, 2 })
    {
        // Row 2 gives 4 + 80 + 20 = 104 below the top, the middle of the third row.
        const int rowMiddle = top + 4 + 40 * rowIndex + 20;
        SCOPED_TRACE(rowIndex);
        EXPECT_TRUE(isColour(at(left, rowMiddle), 0xFF324047u)) << "left outline";
        EXPECT_TRUE(isColour(at(right, rowMiddle), 0xFF324047u)) << "right outline";
        for (const int px : { left + 1, left + 4, left + 10, right - 4 })
            EXPECT_EQ(at(px, rowMiddle).getARGB(), 0xFF10161Au) << "row background at " << px - left;
    }
    EXPECT_TRUE(isColour(at(left + 75, top), 0xFF324047u)) << "top outline";
    EXPECT_TRUE(isColour(at(left + 75, bottom), 0xFF324047u)) << "bottom outline";

    // The ticked row: a 3-pixel accent bar at the row's left edge.
    const int tickedMiddle = top + 4 + 40 + 20;
    for (int px = left + 4; px < left + 7; ++px)
        EXPECT_EQ(at(px, tickedMiddle).getARGB(), 0xFF22D3C5u) << px - left;
    // The first pixel after the bar has neither the accent nor the plain background.
    EXPECT_NE(at(left + 7, tickedMiddle).getARGB(), 0xFF22D3C5u);
    EXPECT_NE(at(left + 7, tickedMiddle).getARGB(), 0xFF10161Au) << "tinted towards the accent";

    // A real click on the third row chooses it and closes the menu.
    const auto target = panelOnScreen.getPosition() + juce::Point<int>(40, 4 + 80 + 20);
    ASSERT_TRUE(screenInput().click(target));
    // The click comes back through the X server as an event, so messages must be pumped until the
    // callback has run.
    ASSERT_TRUE(pumpUntil([&] { return !selected.empty(); }));
    EXPECT_EQ(selected, std::vector<int>({ 3 }));
    EXPECT_FALSE(overlay.isMenuOpen());
}

} // namespace
