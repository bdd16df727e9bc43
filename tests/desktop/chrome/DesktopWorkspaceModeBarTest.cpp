// The mode bar, the MIDI footer monitor, the metronome dialog's opening and the bottom bar's
// layout: what the buttons report, where they go with and without the owner's rectangles,
// and the lower-workspace toggle's menu.
#include "desktop/controller/DesktopBottomBarLayout.h"
#include "desktop/controller/DesktopMidiFooterMonitor.h"
#include "desktop/settings/DesktopMetronomeModal.h"
#include "desktop/shell/DesktopWorkspaceModeBar.h"

#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolk::desktop
{
namespace
{

using Box = juce::Rectangle<int>;
using Icon = DesktopWorkspaceModeBar::FooterUtilityIcon;

// The callbacks all append to one log, so a test that compares it checks the order of the reports
// and that nothing extra was reported, not just that a callback ran.
class DesktopWorkspaceModeBarTest : public ::testing::Test
{
protected:
    // Lists the bounds in the fixed order keyboard, metronome, history, midi, which the expected
    // vectors below rely on.
    std::vector<Box> utilityBounds()
    {
        std::vector<Box> boxes;
        for (const auto icon : { Icon::keyboard, Icon::metronome, Icon::history, Icon::midi })
            boxes.push_back(bar.utilityButton(icon).getBounds());
        return boxes;
    }

    juce::ScopedJuceInitialiser_GUI juce;
    ui::ThemeSettings theme;
    // Must be declared before the bar, whose constructor already reports a page and so writes to
    // this log.
    std::vector<std::string> calls;
    // The callbacks are told apart by position alone. The keyboard, metronome and midi ones share
    // a signature, as do toggle and history, so swapping two of them would still compile; the
    // distinct texts reveal it.
    DesktopWorkspaceModeBar bar {
        theme,
        [this](Page page) { calls.push_back(std::string("page ") + pages[static_cast<std::size_t>(page)].title); },
        [this] { calls.push_back("toggle"); },
        [this](bool on) { calls.push_back(on ? "keyboard on" : "keyboard off"); },
        [this](bool on) { calls.push_back(on ? "metronome on" : "metronome off"); },
        [this] { calls.push_back("history"); },
        [this](bool on) { calls.push_back(on ? "midi on" : "midi off"); },
    };
};

TEST_F(DesktopWorkspaceModeBarTest, ConstructionReportsPadsOnce)
{
    EXPECT_EQ(calls, std::vector<std::string> { "page PADS" });
    EXPECT_EQ(bar.selectedPage(), Page::PADS);
    EXPECT_TRUE(bar.pageButton(Page::PADS).isSelected());
    EXPECT_FALSE(bar.pageButton(Page::STEPS).isSelected());
}

TEST_F(DesktopWorkspaceModeBarTest, ClicksReportAndOwnerWritesDoNot)
{
    // Drops the report made during construction, leaving the clicks alone in the log.
    calls.clear();
    // Calling onClick directly runs the bar's own handler without a window or mouse input.
    bar.pageButton(Page::STEPS).onClick();
    bar.utilityButton(Icon::keyboard).onClick();
    // The second click flips the state back, so the reported value is the new state and not a
    // constant. History carries no state: it reports without a flag and stays inactive.
    bar.utilityButton(Icon::keyboard).onClick();
    bar.utilityButton(Icon::metronome).onClick();
    bar.utilityButton(Icon::history).onClick();
    bar.utilityButton(Icon::midi).onClick();
    bar.lowerWorkspaceToggle().onClick();
    EXPECT_EQ(calls, (std::vector<std::string> { "page STEPS", "keyboard on", "keyboard off", "metronome on", "history",
                                                 "midi on", "toggle" }));
    EXPECT_TRUE(bar.pageButton(Page::STEPS).isSelected());
    EXPECT_FALSE(bar.pageButton(Page::PADS).isSelected());
    EXPECT_TRUE(bar.utilityButton(Icon::metronome).isActive());
    EXPECT_FALSE(bar.utilityButton(Icon::history).isActive());

    calls.clear();
    // Writes from the owner change what the buttons show but are not reported back, unlike the
    // clicks above.
    bar.setSelectedPage(Page::MIXER);
    bar.setMetronomeState(false);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(bar.pageButton(Page::MIXER).isSelected());
    EXPECT_FALSE(bar.utilityButton(Icon::metronome).isActive());
}

TEST_F(DesktopWorkspaceModeBarTest, ItsOwnRuleAt1224Pixels)
{
    // The size change makes JUCE call resized(), which is enough to place the buttons here.
    bar.setSize(1224, 58);
    // Four buttons of 100 with 4 between them start at 12, 116, 220 and 324; the last one ends at
    // 424, where the page buttons begin without a gap.
    EXPECT_EQ(utilityBounds(), (std::vector<Box> { { 12, 6, 100, 46 }, { 116, 6, 100, 46 }, { 220, 6, 100, 46 },
                                                   { 324, 6, 100, 46 } }));
    for (std::size_t i = 0; i < pages.size(); ++i)
        EXPECT_EQ(bar.pageButton(pages[i].page).getBounds(), Box(424 + 93 * static_cast<int>(i), 6, 93, 46)) << i;
    // Eight pages of 93 end at 424 + 744 = 1168, 9 pixels before the toggle. Its 34 pixels are
    // centred in the height: (58 - 34) / 2 = 12.
    EXPECT_EQ(bar.lowerWorkspaceToggle().getBounds(), Box(1177, 12, 34, 34));
}

TEST_F(DesktopWorkspaceModeBarTest, OwnerRectanglesOnlyWhenAllEightPagesHaveOne)
{
    bar.setSize(1224, 58);
    // The reference for the refused rectangles below.
    const auto ownRule = utilityBounds();
    std::array<Box, 8> pageRects;
    for (std::size_t i = 0; i < pageRects.size(); ++i)
        pageRects[i] = { 700 + 50 * static_cast<int>(i), 0, 50, 58 };
    const std::array<Box, 4> utilityRects { Box(10, 0, 40, 58), Box(50, 0, 40, 58), Box(90, 0, 40, 58),
                                            Box(130, 0, 40, 58) };
    const Box toggleRect(1180, 12, 34, 34);

    auto broken = pageRects;
    // The position is the right one, 700 + 5 * 50, but the width is 0, so this page counts as
    // having no rectangle. One such page makes the bar refuse the whole set, including the valid
    // utility rectangles.
    broken[5] = { 950, 0, 0, 58 };
    bar.setLayoutRectangles(broken, utilityRects, toggleRect);
    // The bar's size has not changed, so no resize will place the buttons; the layout is asked for
    // explicitly.
    bar.layoutButtons();
    EXPECT_EQ(utilityBounds(), ownRule);

    bar.setLayoutRectangles(pageRects, utilityRects, toggleRect);
    bar.layoutButtons();
    EXPECT_EQ(utilityBounds(), std::vector<Box>(utilityRects.begin(), utilityRects.end()));
    EXPECT_EQ(bar.pageButton(Page::BROWSER).getBounds(), pageRects[7]);
    EXPECT_EQ(bar.lowerWorkspaceToggle().getBounds(), toggleRect);
}

TEST_F(DesktopWorkspaceModeBarTest, HidingThePageButtonsMovesNothingElse)
{
    bar.setSize(1224, 58);
    // Taken while the pages are still visible, to show that the others do not move into the freed
    // space.
    const auto utilities = utilityBounds();
    const auto toggle = bar.lowerWorkspaceToggle().getBounds();
    bar.setPageButtonsVisible(false);
    bar.layoutButtons();
    EXPECT_EQ(utilityBounds(), utilities);
    EXPECT_EQ(bar.lowerWorkspaceToggle().getBounds(), toggle);
    EXPECT_FALSE(bar.pageButton(Page::PADS).isVisible());
    // Hidden page buttons also lose their bounds, so no old rectangle is left behind in the
    // layout.
    EXPECT_TRUE(bar.pageButton(Page::PADS).getBounds().isEmpty());
}

TEST_F(DesktopWorkspaceModeBarTest, TheToggleMenuOffersDetachOrAttachAndFallsBackWithoutAnOverlay)
{
    calls.clear();
    bar.showToggleContextMenu();
    EXPECT_EQ(calls, std::vector<std::string> { "toggle" }) << "no overlay: a plain toggle";

    // Fetches the items anew on each call, so the second row can follow the detached flag.
    auto texts = [this] {
        std::vector<std::string> rows;
        for (const auto& item : bar.toggleMenuItems())
            rows.push_back(std::to_string(item.id) + " " + item.text.toStdString());
        return rows;
    };
    EXPECT_EQ(texts(), (std::vector<std::string> { "1 TOGGLE", "2 DETACH" }));
    bar.setWorkspaceDetached(true);
    EXPECT_EQ(texts(), (std::vector<std::string> { "1 TOGGLE", "2 ATTACH" }));

    calls.clear();
    // Id 2 means attach or detach according to the flag at the moment of choosing. The bar is
    // still detached here, so this asks for the unset attach callback and must do nothing.
    bar.selectToggleMenuItem(2); // attach is not set: nothing
    bar.onAttach = [this] { calls.push_back("attach"); };
    bar.onDetach = [this] { calls.push_back("detach"); };
    bar.selectToggleMenuItem(2);
    bar.setWorkspaceDetached(false);
    bar.selectToggleMenuItem(2);
    // Without onToggleFromMenu the choice falls back to the toggle callback given at construction;
    // once it is set, it is called instead of that one.
    bar.selectToggleMenuItem(1);
    bar.onToggleFromMenu = [this] { calls.push_back("toggle from menu"); };
    bar.selectToggleMenuItem(1);
    // An id that the menu does not offer is ignored, so six choices leave four entries.
    bar.selectToggleMenuItem(3);
    EXPECT_EQ(calls, (std::vector<std::string> { "attach", "detach", "toggle", "toggle from menu" }));
}

TEST_F(DesktopWorkspaceModeBarTest, TheToggleTooltipFollowsTheHiddenFlag)
{
    auto& toggle = bar.lowerWorkspaceToggle();
    // The tooltip names what a click would do, so it says "Hide" while the workspace is shown. The
    // button's text stays the same in both states.
    EXPECT_EQ(toggle.getTooltip(), "Hide lower workspace");
    bar.setLowerWorkspaceHidden(true);
    EXPECT_EQ(toggle.getTooltip(), "Show lower workspace");
    EXPECT_EQ(toggle.getButtonText(), "Lower Workspace");
}

// Paints into a transparent image and stops at the first pixel that is not fully transparent. The
// sizes are raised to at least 1 because JUCE has no valid image without an area. The component is
// painted whether or not it is visible, so a result of false comes from its own painting.
bool paintsAnything(juce::Component& component)
{
    juce::Image image(juce::Image::ARGB, std::max(1, component.getWidth()), std::max(1, component.getHeight()), true);
    juce::Graphics g(image);
    component.paintEntireComponent(g, true);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() != 0)
                return true;
    return false;
}

TEST(DesktopMidiFooterMonitorTest, DrawsOnlyWhenShownAndLargeEnough)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ui::ThemeSettings theme;
    DesktopMidiFooterMonitor monitor(theme);
    monitor.setMidiText("NOTE ON C3 | 90 30 7F");
    monitor.setSize(200, 51);
    EXPECT_FALSE(paintsAnything(monitor)) << "hidden";
    monitor.setShown(true);
    EXPECT_TRUE(paintsAnything(monitor));

    const struct
    {
        // Each limit is tried on both sides while the other dimension is large enough: height 29
        // against 30, and width 71 against 72.
        int width, height;
        bool draws;
    } sizes[] = { { 200, 29, false }, { 200, 30, true }, { 71, 51, false }, { 72, 51, true } };
    for (const auto& size : sizes)
    {
        monitor.setSize(size.width, size.height);
        EXPECT_EQ(monitor.drawsText(), size.draws) << size.width << "x" << size.height;
    }
    // Both flags start as true, so the false expected below has to come from the monitor. The call
    // needs the second flag, but it is not checked.
    bool clicks = true;
    bool childClicks = true;
    monitor.getInterceptsMouseClicks(clicks, childClicks);
    EXPECT_FALSE(clicks);
}

TEST(DesktopMetronomeModalTest, OpensCentredCopiesTheSettingsAndStaysInsideASmallHost)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ui::ThemeSettings theme;
    DesktopMetronomeModal modal(theme);
    DesktopMetronomeSettings stored;
    stored.countIn = 8;
    // Has to be set before open(), which fetches the settings to show through it.
    modal.currentSettings = [&] { return stored; };

    modal.open({ 0, 0, 1280, 720 });
    // Centred in the host: (1280 - 498) / 2 = 391 and (720 - 356) / 2 = 182.
    EXPECT_EQ(modal.getBounds(), Box(391, 182, 498, 356));
    EXPECT_EQ(modal.shownSettings().countIn, 8);
    EXPECT_TRUE(modal.isVisible());

    modal.dropDragAndHide();
    EXPECT_FALSE(modal.isVisible());
    // This host is smaller than 498 x 356 both ways, so the dialog takes exactly its area,
    // including the offset of 20, 10.
    modal.open({ 20, 10, 400, 300 });
    EXPECT_EQ(modal.getBounds(), Box(20, 10, 400, 300));
    EXPECT_EQ(modal.hostArea(), Box(20, 10, 400, 300));
}

TEST(DesktopBottomBarLayoutTest, UtilityButtonsAndTheMonitorSitLeftOfTheTransport)
{
    // The results use two coordinate systems: the mode bar, the transport footer and the MIDI
    // monitor are in window coordinates, hence y = 669, while the buttons and the toggle are
    // relative to the mode bar, hence y = 0 or 8.
    const auto wide = calculateDesktopBottomBarLayout(
        ui::calculateDesktopWorkspaceLayoutMetrics({ 0, 0, 1280, 720 }, 0.5f, false));
    EXPECT_EQ(wide.modeBar, Box(0, 669, 1280, 51));
    EXPECT_EQ(wide.transportFooter, Box(429, 669, 372, 51));
    EXPECT_EQ(wide.utilityButtons[0], Box(12, 0, 46, 51));
    EXPECT_EQ(wide.utilityButtons[3], Box(150, 0, 46, 51));
    // The four utility buttons end at 150 + 46 = 196. The monitor keeps 10 pixels from them and
    // from the transport at 429, so 429 - 10 - 206 = 213 remain.
    EXPECT_EQ(wide.midiMonitor, Box(206, 669, 213, 51));
    EXPECT_EQ(wide.pageButtons[0], Box(850, 0, 46, 51));
    EXPECT_EQ(wide.workspaceToggle, Box(1230, 8, 34, 34));

    // Narrower than a window may be (900), the four do not fit.
    const auto narrow = calculateDesktopBottomBarLayout(
        ui::calculateDesktopWorkspaceLayoutMetrics({ 0, 0, 700, 720 }, 0.5f, false));
    // Buttons without enough room become empty instead of being squeezed.
    for (const auto& button : narrow.utilityButtons)
        EXPECT_TRUE(button.isEmpty());
    EXPECT_EQ(narrow.midiMonitor.getWidth(), 0);
}

// At every width a window may have, each control of the bar has room and none covers another.
TEST(DesktopBottomBarLayoutTest, NoControlCoversAnotherAtAnyAllowedWidth)
{
    for (int width = 900; width <= 2560; width += 10)
    {
        const auto metrics = ui::calculateDesktopWorkspaceLayoutMetrics({ 0, 0, width, 700 }, 0.5f, false);
        const auto bar = calculateDesktopBottomBarLayout(metrics);
        std::vector<Box> controls;
        // Button rectangles are relative to the bar, so they are moved by its position before
        // being compared with the transport slots, which are already in window coordinates.
        for (const auto& button : bar.utilityButtons)
            controls.push_back(button + bar.modeBar.getPosition());
        for (const auto& button : bar.pageButtons)
            controls.push_back(button + bar.modeBar.getPosition());
        for (const auto& slot : metrics.transportButtons)
            controls.push_back(slot);
        controls.push_back(bar.workspaceToggle + bar.modeBar.getPosition());
        for (std::size_t a = 0; a < controls.size(); ++a)
        {
            // 34 is the toggle's own width, the smallest of the controls in the layout checked
            // above.
            EXPECT_GE(controls[a].getWidth(), 34) << "width " << width << " control " << a;
            EXPECT_TRUE(bar.modeBar.contains(controls[a])) << "width " << width << " control " << a;
            // Starting at a + 1 compares each pair once and no control with itself.
            for (std::size_t b = a + 1; b < controls.size(); ++b)
                EXPECT_FALSE(controls[a].intersects(controls[b])) << "width " << width << ": " << a << " and " << b;
        }
        // The transport's whole rectangle is checked here, not just its button slots, against its
        // nearest neighbour on either side.
        EXPECT_FALSE(bar.transportFooter.intersects(bar.pageButtons.front() + bar.modeBar.getPosition())) << width;
        EXPECT_FALSE(bar.transportFooter.intersects(bar.utilityButtons.back() + bar.modeBar.getPosition())) << width;
    }
}

} // namespace
} // namespace nolk::desktop
