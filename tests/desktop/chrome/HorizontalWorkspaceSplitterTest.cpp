// The workspace splitter: hover colours and the proposed top it reports while dragged.
#include "desktop/shell/HorizontalWorkspaceSplitter.h"
#include "tests/support/InProcessGuiTest.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace
{
using nolk::desktop::HorizontalWorkspaceSplitter;
using Role = nolk::ui::ThemeColourRole;

class HorizontalWorkspaceSplitterTest : public nolk::test::InProcessGuiTest
{
protected:
    void SetUp() override
    {
        // The base class sets up first. The wait follows because a window may appear some time
        // after it is created, and input sent earlier could miss the splitter.
        InProcessGuiTest::SetUp();
        window.addAndMakeVisible(splitter);
        splitter.setBounds(0, 300, 800, 8);
        ASSERT_TRUE(pumpUntil([&] { return splitter.isShowing(); }));
    }

    // Returns the fill colour from the top row, clear of the line drawn in row 4 of 8, and checks
    // that line's colour on each call.
    juce::Colour fillAtEdge()
    {
        juce::Image image(juce::Image::ARGB, 800, 8, true);
        juce::Graphics g(image);
        splitter.paintEntireComponent(g, false);
        EXPECT_EQ(image.getPixelAt(10, 4), theme.colour(Role::timelineBorder)) << "the middle line";
        return image.getPixelAt(10, 0);
    }

    nolk::ui::ThemeSettings theme;
    nolk::test::TestWindow window { { 0, 0, 800, 600 } };
    std::vector<int> reported;
    // Declared last, so it is destroyed while its parent window, the theme and the vector still
    // exist.
    HorizontalWorkspaceSplitter splitter { theme, [this](int top) { reported.push_back(top); } };
};

TEST_F(HorizontalWorkspaceSplitterTest, HoverSwitchesTheColourAndADragReportsTheProposedTop)
{
    EXPECT_EQ(splitter.getMouseCursor(), juce::MouseCursor(juce::MouseCursor::UpDownResizeCursor));
    EXPECT_EQ(fillAtEdge(), theme.colour(Role::workspaceSplitter));
    nolk::test::PeerInput input(window);
    // Starts outside the splitter, so that the next move, to y = 304, enters it.
    input.move({ 400.0f, 100.0f });
    input.move({ 400.0f, 304.0f });
    EXPECT_TRUE(splitter.isHovered());
    EXPECT_EQ(fillAtEdge(), theme.colour(Role::workspaceSplitterHover));

    input.press({ 400.0f, 304.0f });
    input.dragTo({ 400.0f, 250.0f });
    input.dragTo({ 400.0f, 100.0f });
    input.release({ 400.0f, 100.0f });
    // The press was 4 pixels below the splitter's top at 300, and that distance is kept: 250 - 4 =
    // 246 and 100 - 4 = 96. Press and release add no report.
    EXPECT_EQ(reported, (std::vector<int> { 246, 96 }));

    input.move({ 400.0f, 500.0f });
    EXPECT_FALSE(splitter.isHovered());
    EXPECT_EQ(fillAtEdge(), theme.colour(Role::workspaceSplitter));

    // No callback: a drag does nothing.
    splitter.onDrag = nullptr;
    input.press({ 400.0f, 304.0f });
    input.dragTo({ 400.0f, 200.0f });
    input.release({ 400.0f, 200.0f });
    EXPECT_EQ(reported.size(), 2u);
}

} // namespace
