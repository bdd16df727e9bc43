// The two project cards of the main window: the unsaved-changes question and the name prompt,
// their geometry, keys, hand-over and theme.
#include "desktop/settings/DesktopProjectDecisionOverlay.h"
#include "desktop/settings/DesktopProjectNameOverlay.h"
#include "tests/support/InProcessGuiTest.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace
{
using nolk::desktop::DesktopProjectDecisionOverlay;
using nolk::desktop::DesktopProjectNameOverlay;
using R = juce::Rectangle<int>;

// Each test builds its overlay as a local over these two members, so the overlay is destroyed
// before the theme it was constructed with and the window it was added to. Tests that need a
// laid-out card size the overlay to the 800 x 600 window or set explicit bounds.
class ProjectOverlayTest : public nolk::test::InProcessGuiTest
{
protected:
    nolk::ui::ThemeSettings theme;
    nolk::test::TestWindow window { { 0, 0, 800, 600 } };
};

// In the wide parent the three buttons are 132 wide with gaps of 12: 190 + 132 + 12 = 334 and 334
// + 132 + 12 = 478. The row ends at 610, so it is centred on x = 400.
TEST_F(ProjectOverlayTest, DecisionButtonsFollowTheCardInWideAndNarrowParents)
{
    DesktopProjectDecisionOverlay overlay(theme);
    window.addChildComponent(overlay);
    overlay.setBounds(0, 0, 800, 600);
    overlay.open("New project?", "The current project has unsaved changes.", "DISCARD", "SAVE & NEW", {}, {});
    EXPECT_EQ(overlay.cancelButton.getBounds(), R(190, 346, 132, 40));
    EXPECT_EQ(overlay.discardButton.getBounds(), R(334, 346, 132, 40));
    EXPECT_EQ(overlay.saveButton.getBounds(), R(478, 346, 132, 40));
    EXPECT_EQ(overlay.saveButton.getButtonText(), "SAVE & NEW");

    // Resizing an overlay that is already open must lay the card out again; in 300 pixels the
    // buttons shrink from 132 to 61.
    overlay.setBounds(0, 0, 300, 600);
    EXPECT_EQ(overlay.cancelButton.getWidth(), 61);
    EXPECT_EQ(overlay.saveButton.getWidth(), 61);
}

// The first save callback calls open() on the same overlay while it is still running. The overlay
// therefore has to hide and drop its callbacks before it invokes one; clearing them afterwards
// would wipe out the question just opened.
TEST_F(ProjectOverlayTest, ACallbackThatReopensTheDecisionFindsItClearedAndStaysArmed)
{
    DesktopProjectDecisionOverlay overlay(theme);
    window.addChildComponent(overlay);
    overlay.setBounds(window.getLocalBounds());
    int secondSaves = 0;
    bool sawHiddenAndCleared = false;
    overlay.open("Load project?", "The current project has unsaved changes.", "DISCARD", "SAVE & LOAD", {}, [&] {
        sawHiddenAndCleared = !overlay.isVisible() && !overlay.isArmed();
        overlay.open("Leave Nolk Studio?", "again", "LEAVE WITHOUT SAVING", "SAVE AND LEAVE", {}, [&] { ++secondSaves; });
    });
    overlay.saveButton.triggerClick();
    // triggerClick() only posts the click, so nothing has happened until the messages are pumped.
    nolk::test::InProcessGuiTest::pumpPendingMessages();
    EXPECT_TRUE(sawHiddenAndCleared);
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_TRUE(overlay.isArmed()) << "the new callbacks survive the old one's return";
    EXPECT_EQ(overlay.heading(), "Leave Nolk Studio?");
    overlay.chooseSave();
    EXPECT_EQ(secondSaves, 1);
}

// Both callbacks raise the same counter, so a final 0 proves that neither ran, whether through
// Escape or through the two direct calls on the disarmed overlay.
TEST_F(ProjectOverlayTest, EscapeOnTheDecisionNeitherDiscardsNorSaves)
{
    DesktopProjectDecisionOverlay overlay(theme);
    window.addChildComponent(overlay);
    overlay.setBounds(window.getLocalBounds());
    int calls = 0;
    overlay.open("New project?", "m", "DISCARD", "SAVE & NEW", [&] { ++calls; }, [&] { ++calls; });
    EXPECT_FALSE(overlay.keyPressed(juce::KeyPress('a'))) << "other keys reach the parent";
    EXPECT_TRUE(overlay.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_FALSE(overlay.isArmed());
    overlay.chooseDiscard();
    overlay.chooseSave();
    EXPECT_EQ(calls, 0);
}

// In the first case the outer spaces go, ':' and '/' each become '-', and the inner space stays.
// In the second the entry gives way to the default name passed to open().
TEST_F(ProjectOverlayTest, NameEntriesBecomeCleanPackageNames)
{
    DesktopProjectNameOverlay overlay(theme);
    window.addChildComponent(overlay);
    overlay.setBounds(window.getLocalBounds());
    const struct
    {
        const char* typed;
        bool withReturn;
        const char* accepted;
    } cases[] = {
        { "  my:song/ take ", true, "my-song- take" },
        { "***", false, "NEW PROJECT" },
    };
    for (const auto& c : cases)
    {
        std::vector<juce::String> accepted;
        overlay.open("Save Project", "Save", "NEW PROJECT", [&](juce::String name) { accepted.push_back(name); });
        overlay.nameEditor.setText(c.typed);
        if (c.withReturn)
            overlay.nameEditor.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        else
            overlay.saveButton.triggerClick();
        nolk::test::InProcessGuiTest::pumpPendingMessages();
        // Comparing the whole vector also catches a callback that fires twice.
        EXPECT_EQ(accepted, std::vector<juce::String> { c.accepted }) << c.typed;
        EXPECT_FALSE(overlay.isVisible());
    }
}

// The third argument of open() is also the text the field starts with. Once Escape has disarmed
// the overlay, a late accept() must find no callback to run.
TEST_F(ProjectOverlayTest, EscapeInTheNameFieldCallsNothing)
{
    DesktopProjectNameOverlay overlay(theme);
    window.addChildComponent(overlay);
    overlay.setBounds(window.getLocalBounds());
    int accepted = 0;
    overlay.open("Save Project As", "Save", "Song", [&](juce::String) { ++accepted; });
    EXPECT_EQ(overlay.nameEditor.getText(), "Song");
    overlay.nameEditor.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    nolk::test::InProcessGuiTest::pumpPendingMessages();
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_FALSE(overlay.isArmed());
    overlay.accept();
    EXPECT_EQ(accepted, 0);
}

// No message is pumped between setColour() and the checks, so the overlay has to react to the
// theme synchronously. The accent colour drives two editor colours: the focused outline at full
// strength and the highlight at 35 % alpha.
TEST_F(ProjectOverlayTest, AThemeChangeRecoloursTheNameFieldAtOnce)
{
    using Role = nolk::ui::ThemeColourRole;
    DesktopProjectNameOverlay overlay(theme);
    EXPECT_EQ(overlay.nameEditor.findColour(juce::TextEditor::backgroundColourId),
              theme.colour(Role::inactiveControlBackground));
    const auto red = juce::Colour(0xFFAA1122u);
    const auto blue = juce::Colour(0xFF1122AAu);
    theme.setColour(Role::inactiveControlBackground, red);
    theme.setColour(Role::accent, blue);
    EXPECT_EQ(overlay.nameEditor.findColour(juce::TextEditor::backgroundColourId), red);
    EXPECT_EQ(overlay.nameEditor.findColour(juce::TextEditor::focusedOutlineColourId), blue);
    EXPECT_EQ(overlay.nameEditor.findColour(juce::TextEditor::highlightColourId), blue.withAlpha(0.35f));
}

} // namespace
