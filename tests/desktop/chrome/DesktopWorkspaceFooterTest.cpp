// The detached window's page footer: where its two groups of page buttons go around the
// centre, and which buttons a click or the owner marks.
#include "desktop/shell/DesktopWorkspaceFooter.h"
#include "tests/support/InProcessGuiTest.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace
{
using nolk::desktop::DesktopWorkspaceFooter;
using nolk::desktop::Page;
using Box = juce::Rectangle<int>;

TEST(DesktopWorkspaceFooterLayoutTest, GroupsSitAroundTheCentreGap)
{
    // The groups start and end 12 pixels from the footer's edges and stop 10 short of the gap:
    // with a gap of 320 to 680 the left one runs from 12 to 310 and the right one from 690 to 988.
    // Without a usable centre area the gap is placed around the footer's middle, 360 wide at 1000
    // and 520 wide at 1600.
    const struct
    {
        int width;
        Box centre;
        int gapStart, gapEnd, leftStart, leftEnd, rightStart, rightEnd;
    } cases[] = {
        { 1000, {}, 320, 680, 12, 310, 690, 988 },
        { 1600, {}, 540, 1060, 12, 530, 1070, 1588 },
        // A centre area without height is ignored.
        { 1000, { 400, 0, 300, 0 }, 320, 680, 12, 310, 690, 988 },
        // The window's transport footer: the gap is exactly its place.
        { 1000, { 350, 0, 360, 58 }, 350, 710, 12, 340, 720, 988 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " wide, centre " << c.centre.toString());
        const auto layout = DesktopWorkspaceFooter::layoutFor({ 0, 0, c.width, 58 }, c.centre, 8);
        EXPECT_EQ(layout.gap, juce::Range<int>(c.gapStart, c.gapEnd));
        // These stop the test on a wrong count, because front() and back() on an empty vector are
        // undefined.
        ASSERT_EQ(layout.left.size(), 8u);
        ASSERT_EQ(layout.right.size(), 8u);
        EXPECT_EQ(layout.left.front().getX(), c.leftStart);
        EXPECT_EQ(layout.left.back().getRight(), c.leftEnd);
        EXPECT_EQ(layout.right.front().getX(), c.rightStart);
        EXPECT_EQ(layout.right.back().getRight(), c.rightEnd);
        for (const auto& button : layout.left)
            EXPECT_EQ(button.getY(), 5) << "inset 5 from the top, 48 high";
        EXPECT_EQ(layout.left.front().getHeight(), 48);
    }

    // 298 pixels for 8 buttons: spacing 2, widths 36, 36, 36, 36, 35, 35, 35, 35.
    const auto layout = DesktopWorkspaceFooter::layoutFor({ 0, 0, 1000, 58 }, {}, 8);
    // Seven spaces of 2 leave 298 - 14 = 284 pixels, which is 8 x 35 + 4. The four spare pixels go
    // one each to the first four buttons, so the group ends exactly at 310.
    const int widths[] = { 36, 36, 36, 36, 35, 35, 35, 35 };
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(layout.left[i].getWidth(), widths[i]) << i;
        if (i > 0)
        {
            EXPECT_EQ(layout.left[i].getX() - layout.left[i - 1].getRight(), 2) << i;
        }
    }
    // A group of 420 pixels or more gets 4 between its buttons.
    const auto wide = DesktopWorkspaceFooter::layoutFor({ 0, 0, 2400, 58 }, {}, 8);
    EXPECT_EQ(wide.left[1].getX() - wide.left[0].getRight(), 4);
}

TEST(DesktopWorkspaceFooterLayoutTest, ANarrowFooterShrinksNothingBelowZero)
{
    // A height of 4 is less than the two 5-pixel insets, so the button height would be -6 without
    // a clamp.
    const auto layout = DesktopWorkspaceFooter::layoutFor({ 0, 0, 300, 4 }, {}, 8);
    for (const auto& button : layout.left)
        EXPECT_TRUE(button.getWidth() >= 0 && button.getHeight() == 0) << button.toString();
    for (const auto& button : layout.right)
        EXPECT_GE(button.getWidth(), 0) << button.toString();
}

class DesktopWorkspaceFooterTest : public nolk::test::InProcessGuiTest
{
protected:
    // Returns the page numbers of the marked buttons in button order. Comparing the whole vector
    // catches a second marked button as well as a missing one.
    std::vector<int> markedTop() const
    {
        std::vector<int> marked;
        for (const auto& button : footer.topButtons())
            if (button->isSelectedPage())
                marked.push_back(static_cast<int>(button->page()));
        return marked;
    }

    // The same reading for the bottom group, kept separate so that a click leaking from one group
    // into the other shows up.
    std::vector<int> markedBottom() const
    {
        std::vector<int> marked;
        for (const auto& button : footer.bottomButtons())
            if (button->isSelectedPage())
                marked.push_back(static_cast<int>(button->page()));
        return marked;
    }

    // The footer's callbacks write to the two vectors, so these are declared first: they exist
    // before the footer is built and outlive it.
    nolk::ui::ThemeSettings theme;
    std::vector<Page> topChoices, bottomChoices;
    DesktopWorkspaceFooter footer { theme, [this](Page page) { topChoices.push_back(page); },
                                    [this](Page page) { bottomChoices.push_back(page); } };
};

TEST_F(DesktopWorkspaceFooterTest, AClickSelectsInItsOwnGroupOnly)
{
    EXPECT_TRUE(markedTop().empty()) << "nothing is marked before the first selection";
    EXPECT_TRUE(markedBottom().empty());

    // The clicks below go through a real window, so the footer has to be added to it and given its
    // bounds first.
    nolk::test::TestWindow window({ 0, 0, 1000, 58 });
    window.addAndMakeVisible(footer);
    footer.setBounds(0, 0, 1000, 58);
    // This is the owner's way in. It marks buttons without running the callbacks, so an owner that
    // answers a callback with this call does not set off another one.
    footer.setSelectedPages(Page::MIXER, Page::PADS);
    EXPECT_TRUE(topChoices.empty() && bottomChoices.empty()) << "the owner's choice calls nobody";

    nolk::test::PeerInput input(window);
    // The footer lies at the window's origin, so a button's bounds in the footer serve as window
    // coordinates.
    input.click(footer.topButtons()[1]->getBounds().getCentre().toFloat());
    EXPECT_EQ(topChoices, std::vector<Page> { Page::STEPS });
    EXPECT_TRUE(bottomChoices.empty());
    EXPECT_EQ(markedTop(), std::vector<int> { 1 });
    EXPECT_EQ(markedBottom(), std::vector<int> { 0 }) << "the bottom group keeps its page";

    input.click(footer.bottomButtons()[7]->getBounds().getCentre().toFloat());
    EXPECT_EQ(bottomChoices, std::vector<Page> { Page::BROWSER });
    EXPECT_EQ(markedTop(), std::vector<int> { 1 });
    EXPECT_EQ(markedBottom(), std::vector<int> { 7 });

    // The groups are independent, so both may show the same page at once.
    footer.setSelectedPages(Page::LIVE, Page::LIVE);
    EXPECT_EQ(markedTop(), std::vector<int> { 6 });
    EXPECT_EQ(markedBottom(), std::vector<int> { 6 });
    EXPECT_EQ(footer.topButtons()[3]->getButtonText(), "SEQUENCE");
}

} // namespace
