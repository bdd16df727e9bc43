// The pads page: when its highlight timer runs, what it hands its pad editor, and its layouts.
#include "audio/engine/PadAuditionEngine.h"
#include "tests/ui/pads/PadsSessionFixture.h"
#include "ui/menu/DropdownMenuOverlay.h"
#include "ui/pads/PadsWorkspaceComponent.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using namespace nolk;
using Page = ui::PadsWorkspaceComponent;

// Builds a real pads page and checks what its getters report after state changes, mouse input and
// layout. The base fixture opens the session and window, makePage puts a page in that window, and
// a test then drives the page and reads back its grid, editor, buttons or audition requests. Such
// a page is a local of the test, so it dies before the engine, the session and the window. The
// compact layout test builds its own page instead and needs no window.
class PadsWorkspaceComponentTest : public test::PadsSessionFixture
{
protected:
    // The window shows the page without owning it, because addAndMakeVisible takes no ownership;
    // the returned pointer decides its lifetime. The page starts without an engine, so a test that
    // needs one has to set it.
    std::unique_ptr<Page> makePage(Page::LayoutMode mode = Page::LayoutMode::desktop, bool expanded = true)
    {
        auto page = std::make_unique<Page>(theme, *session, mode, expanded);
        page->setBounds(window->getLocalBounds());
        window->addAndMakeVisible(*page);
        return page;
    }

    std::unique_ptr<audio::PadAuditionEngine> engine
        = std::make_unique<audio::PadAuditionEngine>(audio::PadAuditionEngineOptions {});
};

TEST_F(PadsWorkspaceComponentTest, TheHighlightTimerRunsOnlyWhileActiveShowingAndWithAnEngine)
{
    auto page = makePage();
    const auto state = [&] { return std::pair { page->isPlaybackTimerRunning(), page->playbackTimerIntervalMs() }; };
    EXPECT_FALSE(state().first) << "no engine yet";

    page->setAuditionEngine(engine.get());
    EXPECT_EQ(state(), (std::pair { true, 50 }));

    // Each row breaks one of the three conditions and then restores it, so the next row starts
    // with the timer running again and a failure points to one condition alone.
    const struct
    {
        const char* name;
        std::function<void()> stop, restart;
    } conditions[] = {
        { "inactive", [&] { page->setUiActive(false); }, [&] { page->setUiActive(true); } },
        { "hidden", [&] { page->setVisible(false); }, [&] { page->setVisible(true); } },
        { "no engine", [&] { page->setAuditionEngine(nullptr); }, [&] { page->setAuditionEngine(engine.get()); } },
    };
    for (const auto& c : conditions)
    {
        c.stop();
        EXPECT_FALSE(page->isPlaybackTimerRunning()) << c.name;
        c.restart();
        EXPECT_TRUE(page->isPlaybackTimerRunning()) << c.name;
    }

    // Low power slows the timer from 50 to 125 ms, from 20 to 8 ticks a second, without stopping
    // it, and the page passes the flag on to its pad editor.
    page->setLowPowerMode(true);
    EXPECT_EQ(state(), (std::pair { true, 125 }));
    EXPECT_TRUE(page->getPadDetails()->isLowPowerMode());
    page->setLowPowerMode(false);
    EXPECT_EQ(state(), (std::pair { true, 50 }));
    page->setAuditionEngine(nullptr);
}

TEST_F(PadsWorkspaceComponentTest, SettingInvertPadsOrLowPowerToTheCurrentValueChangesNothing)
{
    auto page = makePage();
    std::vector<ui::PadAuditionRequest> auditions;
    page->onPadAuditionRequested = [&](const ui::PadAuditionRequest& r) { auditions.push_back(r); };
    test::PeerInput input(*window);
    auto& grid = page->getPadGrid();
    const auto cell = grid.cell(0).getScreenBounds().getCentre() - window->getScreenPosition();
    input.press(cell.toFloat());
    ASSERT_EQ(auditions.size(), 1u);

    // Both values are already in force. A setter that went through its change regardless could let
    // go of the held pad, which would show up as a second request.
    page->setInvertPads(false);
    page->setLowPowerMode(false);
    EXPECT_EQ(auditions.size(), 1u) << "the held pad stays held";
    EXPECT_FALSE(grid.getInvertPads());
    EXPECT_FALSE(page->getPadDetails()->isLowPowerMode());

    page->setInvertPads(true);
    EXPECT_TRUE(grid.getInvertPads());
    ASSERT_EQ(auditions.size(), 2u) << "a real change releases it";
    EXPECT_EQ(auditions[1].gesture, ui::PadAuditionGesture::release);
    input.release(cell.toFloat());
}

TEST_F(PadsWorkspaceComponentTest, DestroyingThePageClosesTheSharedMenuAndUnsetPredicatesAnswerTheirDefaults)
{
    ui::DropdownMenuOverlay overlay(theme);
    overlay.setBounds(window->getLocalBounds());
    window->addAndMakeVisible(overlay);
    juce::Component anchor;
    anchor.setBounds(10, 10, 40, 20);
    window->addAndMakeVisible(anchor);
    {
        // The page lives in its own block so that it is destroyed while the overlay and the anchor
        // still exist, and the overlay can be asked afterwards.
        auto page = makePage();
        page->setOptionsMenuOverlay(&overlay);
        auto& details = *page->getPadDetails();
        // With no predicate set the page answers no to automation and yes to MIDI mapping. The
        // editor asks again on each call, so predicates set later take effect on an editor that
        // already exists.
        EXPECT_FALSE(details.hasAutomation("PITCH"));
        EXPECT_TRUE(details.canMapMidi("PITCH"));
        page->hasAutomation = [](juce::String) { return true; };
        page->canMapMidi = [](juce::String) { return false; };
        EXPECT_TRUE(details.hasAutomation("PITCH"));
        EXPECT_FALSE(details.canMapMidi("PITCH"));

        // A menu some other component opened.
        nolk::ui::DropdownMenuItem item;
        item.id = 1;
        item.text = "ONE";
        overlay.showMenu(anchor, { item }, [](int) {});
        ASSERT_TRUE(overlay.isMenuOpen());
    }
    EXPECT_FALSE(overlay.isMenuOpen());
}

TEST_F(PadsWorkspaceComponentTest, TheDesktopPageShowsTabsGridAndModeButtonsAndClicksChangeTheMode)
{
    auto page = makePage();
    std::vector<juce::String> labels;
    for (auto* button : page->padModeButtonComponents())
        labels.push_back(button->getButtonText());
    EXPECT_EQ(labels, (std::vector<juce::String> { "PADS", "NOTES", "CHORDS", "LEVELS", "SLICES" }));
    EXPECT_EQ(page->getPadDetails()->isExpanded(), true);
    EXPECT_EQ(page->getPadDetails()->isCompact(), false);
    for (auto* button : page->modeControlButtonComponents())
        EXPECT_FALSE(button->isVisible());

    // The mode row sits under the grid and the tabs above it, in the left column.
    const auto grid = page->getPadGrid().getBounds();
    const auto tabs = page->getGroupSelector().getBounds();
    const auto modes = page->padModeButtonComponents();
    EXPECT_LT(tabs.getBottom(), grid.getY());
    EXPECT_GT(modes.front()->getY(), grid.getBottom());
    EXPECT_EQ(modes.front()->getX(), grid.getX());
    EXPECT_EQ(modes.back()->getRight(), grid.getRight());
    EXPECT_GT(page->getPadDetails()->getX(), grid.getRight());

    test::PeerInput input(*window);
    // The page fills the window from its origin, so a button's bounds in the page serve as window
    // coordinates. Index 3 is LEVELS.
    input.click((modes[3]->getBounds().getCentre()).toFloat());
    EXPECT_EQ(page->getPadMode(), ui::PadMode::levels);
    EXPECT_EQ(page->getPadGrid().getPadMode(), ui::PadMode::levels);
    EXPECT_EQ(modes[3]->getDescription(), "Selected");
    EXPECT_EQ(modes[0]->getDescription(), "");
}

TEST_F(PadsWorkspaceComponentTest, CompactLayoutsStackEditorControlsAndGrid)
{
    // Below the 6 px top margin, the wide case stacks 320 of editor, a 4 px gap, 34 of controls, a
    // 6 px gap and 324 of grid: 688, which leaves 6 px at the bottom of 700.
    const struct
    {
        const char* name;
        int width, height;
        juce::Rectangle<int> details, control, grid;
        bool fills;
    } cases[] = {
        // 340 wide: a 320 px area; cells of (320 - 24) / 4 = 74, a block of 24 + 296 + 40 = 360.
        // The block sits at the bottom of what the editor leaves.
        { "narrow", 340, 700, { 10, 6, 320, 224 }, { 10, 334, 320, 34 }, { 10, 374, 320, 320 }, false },
        // 600 wide: a 572 px area; at least 554 high gives min(688, 684) - 364 = 320.
        { "wide", 600, 700, { 14, 6, 572, 320 }, { 14, 330, 572, 34 }, { 14, 370, 572, 324 }, true },
    };
    for (const auto& c : cases)
    {
        Page page(theme, *session, Page::LayoutMode::touch, false);
        page.setBounds(0, 0, c.width, c.height);
        EXPECT_EQ(page.getPadDetails()->getBounds(), c.details) << c.name;
        EXPECT_EQ(page.getGroupSelector().getBounds(), c.control) << c.name;
        // The hidden selector still gets the bounds of the control row, which is why the SHIFT
        // button's right edge can be checked against the same rectangle.
        EXPECT_FALSE(page.getGroupSelector().isVisible()) << c.name;
        EXPECT_EQ(page.getPadGrid().getBounds(), c.grid) << c.name;
        EXPECT_EQ(page.getPadGrid().getFillsBounds(), c.fills) << c.name;
        EXPECT_TRUE(page.padModeButtonComponents().empty()) << c.name;
        EXPECT_TRUE(page.getPadDetails()->isCompact()) << c.name;
        ASSERT_NE(page.shiftButtonComponent(), nullptr);
        EXPECT_EQ(page.shiftButtonComponent()->getButtonText(), "SHIFT");
        EXPECT_EQ(page.shiftButtonComponent()->getRight(), c.control.getRight()) << c.name;
    }
}

} // namespace
