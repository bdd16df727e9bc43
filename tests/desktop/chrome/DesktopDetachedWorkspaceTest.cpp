// The detached workspace window: its layout, the splitter gesture, what its page footer
// reports, where it opens and how its close reaches the owner (and not an owner that is gone).
#include "desktop/controller/DesktopWorkspaceWindowState.h"
#include "desktop/shell/DesktopDetachedWorkspaceComponent.h"
#include "desktop/shell/DesktopDetachedWorkspaceLayout.h"
#include "desktop/shell/DesktopDetachedWorkspaceWindow.h"
#include "domain/ProjectModel.h"
#include "tests/support/InProcessGuiTest.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
using namespace nolk::desktop;
using Box = juce::Rectangle<int>;

TEST(DesktopDetachedWorkspaceLayoutTest, HeaderFooterAndPanesShareTheHeight)
{
    const struct
    {
        int height;
        float ratio;
        int header, top, splitterY, bottomHeight;
    } cases[] = {
        // 884 between the bars, 876 for the panes, none below 220.
        { 1000, 0.5f, 58, 438, 496, 438 },
        { 1000, 0.25f, 58, 220, 278, 656 },
        { 1000, 0.75f, 58, 656, 714, 220 },
        { 1000, std::numeric_limits<float>::quiet_NaN(), 58, 438, 496, 438 },
        { 600, 0.5f, 48, 243, 291, 243 },
        { 700, 0.5f, 50, 292, 342, 292 },
        { 40, 0.5f, 40, 0, 40, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.height << " high, ratio " << c.ratio);
        const auto layout = calculateDetachedWorkspaceLayout({ 0, 0, 1000, c.height }, c.ratio);
        EXPECT_EQ(layout.header, Box(0, 0, 1000, c.header));
        EXPECT_EQ(layout.topPane, Box(0, c.header, 1000, c.top));
        EXPECT_EQ(layout.splitter.getY(), c.splitterY);
        EXPECT_EQ(layout.bottomPane.getHeight(), c.bottomHeight);
        EXPECT_EQ(layout.footer.getBottom(), c.height);
    }
    const auto layout = calculateDetachedWorkspaceLayout({ 0, 0, 1000, 1000 }, 0.5f);
    EXPECT_EQ(layout.availablePaneHeight, 876);
    EXPECT_EQ(layout.minimumPaneHeight, 220);
    EXPECT_EQ(layout.footer, Box(0, 942, 1000, 58));
    EXPECT_EQ(layout.splitter.getHeight(), 8);
    // 30 % of the width, held to 360..520, in the middle of the footer.
    EXPECT_EQ(layout.transport, Box(320, 942, 360, 58));
    EXPECT_EQ(calculateDetachedWorkspaceLayout({ 0, 0, 2000, 1000 }, 0.5f).transport, Box(740, 942, 520, 58));
}

TEST(DesktopDetachedWorkspaceLayoutTest, SplitFromTheDraggedSplitterAndWhereTheWindowOpens)
{
    // 1000 high: the top pane's height over the 876 the panes share; the layout's inverse.
    const struct
    {
        int splitterTop, height;
        float ratio;
    } cases[] = { { 496, 1000, 0.5f }, { 278, 1000, 220.0f / 876.0f }, { 714, 1000, 656.0f / 876.0f }, { 10, 1000, 0.25f },
                  { 2000, 1000, 0.75f }, { 596, 1000, 538.0f / 876.0f }, { 40, 40, 0.25f } };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(detachedSplitRatioForSplitterTop(c.splitterTop, c.height), c.ratio) << c.splitterTop;
    for (const float ratio : { 0.25f, 0.4f, 0.5f, 0.61f, 0.75f })
    {
        const auto layout = calculateDetachedWorkspaceLayout({ 0, 0, 1000, 1000 }, ratio);
        EXPECT_EQ(calculateDetachedWorkspaceLayout({ 0, 0, 1000, 1000 },
                                                   detachedSplitRatioForSplitterTop(layout.splitter.getY(), 1000))
                      .splitter.getY(),
                  layout.splitter.getY())
            << "a splitter put back where it was keeps its place at " << ratio;
    }

    EXPECT_EQ(defaultDetachedWorkspaceWindowBounds(Box(0, 25, 1440, 875)), Box(80, 83, 1280, 760));
    EXPECT_EQ(defaultDetachedWorkspaceWindowBounds(std::nullopt), Box(80, 80, 1280, 760));
}

class DesktopDetachedWorkspaceTest : public nolk::test::InProcessGuiTest
{
protected:
    std::unique_ptr<DesktopDetachedWorkspaceComponent> makeContent()
    {
        return std::make_unique<DesktopDetachedWorkspaceComponent>(
            theme, session, [this](DesktopWorkspacePane pane, Page page) { pageChoices.emplace_back(pane, page); },
            [this](float before, float after) { splits.emplace_back(before, after); });
    }

    nolk::ui::ThemeSettings theme;
    nolk::runtime::ProjectSession session { nolk::domain::createDefaultDesktopProject() };
    std::vector<std::pair<DesktopWorkspacePane, Page>> pageChoices;
    std::vector<std::pair<float, float>> splits;
};

TEST_F(DesktopDetachedWorkspaceTest, StateShowsThePagesAndTheSplit)
{
    auto content = makeContent();
    content->setSize(1000, 1000);
    DesktopWorkspaceWindowState state;
    state.leftPage = Page::LIVE;
    state.rightPage = Page::PIANO;
    state.splitRatio = 0.9f;
    content->setState(state);
    EXPECT_EQ(content->topHost().getCurrentPage(), Page::LIVE);
    EXPECT_EQ(content->bottomHost().getCurrentPage(), Page::PIANO);
    EXPECT_EQ(content->workspaceFooter().selectedTopPage(), 6);
    EXPECT_EQ(content->workspaceFooter().selectedBottomPage(), 2);
    EXPECT_FLOAT_EQ(content->splitRatio(), 0.75f);
    EXPECT_EQ(content->topHost().getBounds(), Box(0, 58, 1000, 656));
    EXPECT_EQ(content->transportFooter().getBounds(), Box(320, 942, 360, 58));
    // The page buttons go around the transport.
    EXPECT_EQ(content->workspaceFooter().topButtons().back()->getRight(), 310);
    EXPECT_EQ(content->workspaceFooter().bottomButtons().front()->getX(), 690);
    EXPECT_FALSE(content->menuOverlay().isVisible());
    EXPECT_TRUE(pageChoices.empty() && splits.empty()) << "the owner's state reports nothing back";
}

// The panes close an open menu on the window's overlay while they go, so the overlay must still
// be there: the menu's dismiss runs once, and nothing reads a deleted overlay.
TEST_F(DesktopDetachedWorkspaceTest, AMenuOpenWhenTheWindowGoesIsDismissedOnItsOverlay)
{
    nolk::test::TestWindow window({ 0, 0, 1000, 1000 });
    auto content = makeContent();
    window.addAndMakeVisible(*content);
    content->setBounds(0, 0, 1000, 1000);
    int dismissed = 0;
    nolk::ui::DropdownMenuItem item;
    item.id = 1;
    item.text = "ONE";
    content->menuOverlay().showMenu(content->header(), { item }, [](int) {}, {}, [&] { ++dismissed; });
    ASSERT_TRUE(content->menuOverlay().isMenuOpen());
    content.reset();
    EXPECT_EQ(dismissed, 1);
}

TEST_F(DesktopDetachedWorkspaceTest, ASplitterGestureReportsOnceAtMouseUpAndOnlyWhenItMoved)
{
    nolk::test::TestWindow window({ 0, 0, 1000, 1000 });
    auto content = makeContent();
    window.addAndMakeVisible(*content);
    content->setBounds(0, 0, 1000, 1000);
    nolk::test::PeerInput input(window);
    const auto splitterCentre = [&] { return content->splitter().getBounds().getCentre().toFloat(); };

    auto grip = splitterCentre();
    input.press(grip);
    input.release(grip);
    EXPECT_TRUE(splits.empty()) << "a press without a drag";

    input.press(grip);
    input.dragTo(grip.translated(0, 40));
    input.dragTo(grip);
    input.release(grip);
    EXPECT_TRUE(splits.empty()) << "released where it started";

    input.press(grip);
    input.dragTo(grip.translated(0, 50));
    input.dragTo(grip.translated(0, 100));
    EXPECT_TRUE(splits.empty()) << "nothing before mouse-up";
    EXPECT_EQ(content->splitter().getY(), 596) << "the panes follow the drag";
    input.release(grip.translated(0, 100));
    ASSERT_EQ(splits.size(), 1u);
    EXPECT_FLOAT_EQ(splits[0].first, 0.5f);
    EXPECT_FLOAT_EQ(splits[0].second, 538.0f / 876.0f);

    // The footer: a top click shows the page on top and reports pane 0.
    input.click(content->workspaceFooter().topButtons()[5]->getScreenBounds().getCentre().toFloat()
                - window.getScreenPosition().toFloat());
    ASSERT_EQ(pageChoices.size(), 1u);
    EXPECT_EQ(pageChoices[0], std::make_pair(DesktopWorkspacePane::top, Page::MIXER));
    EXPECT_EQ(content->topHost().getCurrentPage(), Page::MIXER);
    input.click(content->workspaceFooter().bottomButtons()[0]->getScreenBounds().getCentre().toFloat()
                - window.getScreenPosition().toFloat());
    EXPECT_EQ(pageChoices.back(), std::make_pair(DesktopWorkspacePane::bottom, Page::PADS));
    EXPECT_EQ(content->bottomHost().getCurrentPage(), Page::PADS);
}

TEST_F(DesktopDetachedWorkspaceTest, TheWindowOpensCentredAndItsCloseIsPosted)
{
    int closes = 0;
    std::vector<Box> reported;
    auto window = std::make_unique<DesktopDetachedWorkspaceWindow>(
        makeContent(), Box(), [&] { ++closes; }, [&](Box bounds) { reported.push_back(bounds); },
        Box(0, 25, 1440, 875));
    EXPECT_EQ(window->getBounds(), Box(80, 83, 1280, 760));
    EXPECT_EQ(window->getName(), "Nolk Studio Workspace");
    EXPECT_TRUE(window->isOnDesktop());
    EXPECT_TRUE(window->isOpaque());
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), Box(80, 83, 1280, 760));
    EXPECT_EQ(window->getContentComponent(), &window->content());

    window->content().header().closeButton().triggerClick();
    ASSERT_TRUE(pumpUntil([&] { return closes == 1; }));
    EXPECT_TRUE(window->isVisible()) << "the owner decides; the window stays until then";

    reported.clear();
    window.reset();
    EXPECT_EQ(reported, std::vector<Box> { Box(80, 83, 1280, 760) }) << "the bounds once more as it goes";
}

TEST_F(DesktopDetachedWorkspaceTest, AClosePostedBeforeTheWindowAndItsOwnerWentReachesNobody)
{
    struct Owner
    {
        int closes = 0;
    };
    auto owner = std::make_unique<Owner>();
    auto calls = std::make_shared<int>(0);
    auto window = std::make_unique<DesktopDetachedWorkspaceWindow>(
        makeContent(), Box(100, 100, 1000, 700),
        [calls, raw = owner.get()] {
            ++*calls;
            ++raw->closes; // a freed owner here would be a use after free
        },
        [](Box) {});
    window->closeButtonPressed();
    window.reset();
    owner.reset();
    pumpPendingMessages();
    EXPECT_EQ(*calls, 0);
}

} // namespace
