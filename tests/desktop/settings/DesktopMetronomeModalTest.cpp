// The METRONOME panel: its layout at the default and a tiny size, the knob drags, resets and
// grid clicks with the undo steps they hand over, and the TYPE / COUNT IN menus.
#include "desktop/settings/DesktopMetronomeModal.h"
#include "tests/support/InProcessGuiTest.h"
#include "ui/menu/DropdownMenuOverlay.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace
{
using nolk::desktop::DesktopMetronomeModal;
using nolk::desktop::DesktopMetronomeSettings;
using Box = juce::Rectangle<int>;

// Plays mouse and key input into a metronome panel in a 1280 by 720 window and watches what it
// hands to its callbacks. SetUp collects applied values in one list and finished edits, with the
// settings before and after and a name, in another, so a test can tell a live change from an undo
// step. The menu overlay sits in the window from the start, but the panel has no link to it until
// a test sets menuOverlay. Between separate mouse actions on the controls the tests advance the
// input's clock, so that two clicks do not merge into a double click. The last test uses a bare
// panel without a window.
struct Step
{
    DesktopMetronomeSettings before, after;
    juce::String name;
};

class DesktopMetronomePanelTest : public nolk::test::InProcessGuiTest
{
protected:
    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        window.addAndMakeVisible(modal);
        // Added after the panel, so it lies in front and an open menu covers the controls beneath
        // it.
        window.addChildComponent(overlay);
        overlay.setBounds(window.getLocalBounds());
        modal.onSettingsChanged = [this](const DesktopMetronomeSettings& s) { changes.push_back(s); };
        modal.onSettingsCommitted = [this](const DesktopMetronomeSettings& before,
                                           const DesktopMetronomeSettings& after,
                                           const juce::String& name) { steps.push_back({ before, after, name }); };
        modal.open(window.getLocalBounds());
        // Clicks need a panel that is on screen; if this fails, the test body is skipped.
        ASSERT_TRUE(pumpUntil([&] { return modal.isShowing(); }));
    }

    // A point of the panel in the window's coordinates.
    juce::Point<float> at(juce::Point<int> local) const { return (local + modal.getPosition()).toFloat(); }

    // Titles in child order, the same order chooseMenuRow counts in. Without an open menu the list
    // is empty, so a comparison fails with readable output. The cast is needed because this method
    // is const and the overlay's accessor is not.
    std::vector<juce::String> menuRows() const
    {
        std::vector<juce::String> rows;
        if (auto* menu = const_cast<nolk::ui::DropdownMenuOverlay&>(overlay).activeMenuComponent())
            for (int i = 0; i < menu->getNumChildComponents(); ++i)
                rows.push_back(menu->getChildComponent(i)->getTitle());
        return rows;
    }

    // Needs an open menu. triggerClick delivers the click later through the message loop, so the
    // helper pumps until the menu has closed and the caller can check the result at once.
    void chooseMenuRow(int index)
    {
        auto* row = dynamic_cast<juce::Button*>(overlay.activeMenuComponent()->getChildComponent(index));
        ASSERT_NE(row, nullptr);
        row->triggerClick();
        ASSERT_TRUE(pumpUntil([&] { return !overlay.isMenuOpen(); }));
    }

    nolk::ui::ThemeSettings theme;
    nolk::test::TestWindow window { { 0, 0, 1280, 720 } };
    DesktopMetronomeModal modal { theme };
    nolk::ui::DropdownMenuOverlay overlay { theme };
    std::vector<DesktopMetronomeSettings> changes;
    std::vector<Step> steps;
};

TEST_F(DesktopMetronomePanelTest, FirstOpenCentresTheDefaultPanelWithItsControls)
{
    // Centred: (1280 - 498) / 2 = 391 and (720 - 356) / 2 = 182.
    EXPECT_EQ(modal.getBounds(), Box(391, 182, 498, 356));
    const auto parts = modal.layout();
    EXPECT_EQ(parts.type, Box(12, 54, 225, 60));
    // Ends at 255 + 231 = 486, the same right edge as the grid below it (12 + 474).
    EXPECT_EQ(parts.countIn, Box(12 + 243, 54, 231, 60));
    EXPECT_EQ(parts.grid, Box(12, 54 + 72, 474, 60));
    // A step of 118 with a width of 108 leaves ten pixels between knobs; the last one spans 371 to
    // 479.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(parts.knobs[static_cast<std::size_t>(i)], Box(17 + 118 * i, 54 + 140, 108, 152)) << i;
    EXPECT_EQ(modal.closeButton().getBounds(), Box(10, 6, 28, 32));

    // A panel that was dragged keeps its place on the next open.
    modal.setTopLeftPosition(20, 30);
    modal.dropDragAndHide();
    modal.open(window.getLocalBounds());
    EXPECT_EQ(modal.getPosition(), juce::Point<int>(20, 30));
}

TEST_F(DesktopMetronomePanelTest, AKnobDragIsOneStepNamedWithItsFinalPercentage)
{
    auto start = modal.shownSettings();
    // Starting from zero leaves the whole range for the upward drag.
    start.barAccent = 0.0f;
    modal.setShownSettings(start);
    nolk::test::PeerInput input(window);
    const auto knob = modal.layout().knobs[0].getCentre();

    // A press and release without movement records nothing.
    input.click(at(knob));
    EXPECT_TRUE(steps.empty());

    // Without the pause this press could count as the second half of a double click, which resets
    // the knob.
    input.advanceTime(1000);
    input.press(at(knob));
    // 70 pixels up give 0.5, so the full range takes 140 pixels.
    input.dragTo(at(knob.translated(0, -70)));
    EXPECT_NEAR(modal.shownSettings().barAccent, 0.5f, 1.0e-4f);
    input.dragTo(at(knob.translated(0, -140)));
    // 200 / 140 would be 1.43; the value stops at 1.0.
    input.dragTo(at(knob.translated(0, -200)));
    EXPECT_FLOAT_EQ(modal.shownSettings().barAccent, 1.0f);
    EXPECT_TRUE(steps.empty()) << "no step during the drag";
    EXPECT_GE(changes.size(), 3u) << "every move is applied at once";
    input.release(at(knob.translated(0, -200)));
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].name, "Change 1 BAR ACCENT to 100% for METRONOME");
    // The step starts from the value at the press, not from the last move, so one undo takes back
    // the whole drag.
    EXPECT_FLOAT_EQ(steps[0].before.barAccent, 0.0f);
    EXPECT_FLOAT_EQ(steps[0].after.barAccent, 1.0f);
    EXPECT_EQ(modal.draggedKnob(), -1);
}

TEST_F(DesktopMetronomePanelTest, ADoubleClickResetsAKnobAndTheCurrentGridCellRecordsNothing)
{
    auto start = modal.shownSettings();
    // Moved away from the reset value of 0.64, so that the reset is a real change and gets
    // recorded.
    start.eighthAccent = 0.2f;
    modal.setShownSettings(start);
    nolk::test::PeerInput input(window);
    input.doubleClick(at(modal.layout().knobs[2].getCentre()));
    EXPECT_FLOAT_EQ(modal.shownSettings().eighthAccent, 0.64f);
    // One step for the whole double click: its first click adds none.
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].name, "Reset 1/8 ACCENT for METRONOME");

    // The current cell (1/4): applied, no step. 1/16: one step.
    input.advanceTime(1000);
    changes.clear();
    input.click(at(modal.layout().gridCells[0].getCentre()));
    EXPECT_EQ(changes.size(), 1u);
    EXPECT_EQ(steps.size(), 1u);
    input.advanceTime(1000);
    input.click(at(modal.layout().gridCells[2].getCentre()));
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[1].name, "Change METRONOME GRID to 1/16");
    // The division is stored as the note's denominator.
    EXPECT_EQ(modal.shownSettings().division, 16);
}

TEST_F(DesktopMetronomePanelTest, TypeAndCountInMenusChangeTheSettingsOnlyWithAnOverlay)
{
    nolk::test::PeerInput input(window);
    const auto type = modal.layout().type.getCentre();
    input.click(at(type));
    EXPECT_FALSE(overlay.isMenuOpen()) << "no overlay, no menu";

    modal.menuOverlay = &overlay;
    input.advanceTime(1000);
    input.click(at(type));
    ASSERT_TRUE(overlay.isMenuOpen());
    EXPECT_EQ(menuRows(), (std::vector<juce::String> { "REC", "PLAY", "PLAY + REC", "NO METRONOME" }));
    chooseMenuRow(1);
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_EQ(steps[0].name, "Change METRONOME TYPE to PLAY");
    EXPECT_EQ(modal.shownSettings().type, 1);

    modal.showCountInMenu();
    ASSERT_TRUE(overlay.isMenuOpen());
    EXPECT_EQ(menuRows(), (std::vector<juce::String> { "4 BEATS", "8 BEATS", "NO COUNT IN" }));
    chooseMenuRow(0); // the current value: applied, nothing recorded
    EXPECT_EQ(steps.size(), 1u);
    modal.showCountInMenu();
    // The row index is not the stored value here: NO COUNT IN is row 2 but is stored as 0.
    chooseMenuRow(2);
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[1].name, "Change METRONOME COUNT IN to NO COUNT IN");
    EXPECT_EQ(modal.shownSettings().countIn, 0);
}

TEST_F(DesktopMetronomePanelTest, TheCloseButtonAndEscapeHideAndReportButTheControllersHideDoesNot)
{
    int closed = 0;
    modal.onClose = [&] { ++closed; };
    // Hiding the panel from code leaves onClose uncalled, so whoever hides it this way gets no
    // report back.
    modal.dropDragAndHide();
    EXPECT_FALSE(modal.isVisible());
    EXPECT_EQ(closed, 0);
    modal.open(window.getLocalBounds());
    nolk::test::PeerInput input(window);
    input.click(at(modal.closeButton().getBounds().getCentre()));
    EXPECT_FALSE(modal.isVisible());
    EXPECT_EQ(closed, 1);

    // Escape closes it as the button does; other keys go on to the window.
    modal.open(window.getLocalBounds());
    EXPECT_FALSE(modal.keyPressed(juce::KeyPress('a')));
    EXPECT_TRUE(modal.isVisible());
    EXPECT_TRUE(modal.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(modal.isVisible());
    EXPECT_EQ(closed, 2);
}

TEST_F(DesktopMetronomePanelTest, TheHeaderDragsThePanel)
{
    nolk::test::PeerInput input(window);
    const auto start = modal.getPosition();
    // A spot in the header: above the controls, which start at y 54, and right of the close
    // button, which ends at x 38.
    input.press(at({ 250, 20 }));
    input.dragTo(at({ 250, 20 }) + juce::Point<float>(-100.0f, 50.0f));
    input.release(at({ 250, 20 }) + juce::Point<float>(-100.0f, 50.0f));
    EXPECT_EQ(modal.getPosition(), start + juce::Point<int>(-100, 50));
    EXPECT_TRUE(steps.empty());
}

TEST(DesktopMetronomeModalLayoutTest, ATinyPanelStillPaintsAndItsEmptyControlsTakeNoHits)
{
    // There is no fixture here, so the test starts JUCE itself, ahead of the objects that depend
    // on it.
    juce::ScopedJuceInitialiser_GUI gui;
    nolk::ui::ThemeSettings theme;
    DesktopMetronomeModal modal(theme);
    modal.setSize(200, 100);
    const auto parts = modal.layout();
    EXPECT_EQ(parts.knobs[0].getHeight(), 0);
    // The point is the knob's own corner. An empty rectangle contains no point, so even this one
    // finds no knob.
    EXPECT_EQ(modal.knobIndexAt(parts.knobs[0].getPosition()), -1);
    // Cleared to transparent, so any alpha found below was painted by the panel.
    juce::Image image(juce::Image::ARGB, 200, 100, true);
    juce::Graphics g(image);
    modal.paintEntireComponent(g, false);
    EXPECT_NE(image.getPixelAt(100, 20).getAlpha(), 0);

    // An index past the four knobs gets a plain name.
    EXPECT_EQ(DesktopMetronomeModal::knobName(7), "ACCENT");
}

} // namespace
