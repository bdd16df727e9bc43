/*
 * Checks the rename prompt for patterns: its layout arithmetic, the ways it closes, and a callback
 * that opens it again. The tests call the overlay's handlers directly, so results are there on
 * return and no message loop is needed. The outcome is read from `confirmed`, where no value means
 * the callback did not run and an empty string means it ran with an empty name.
 */
#include "desktop/patterns/DesktopPatternRenameOverlay.h"

#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <optional>

namespace nolk::test
{
namespace
{

class DesktopPatternRenameOverlayTest : public ::testing::Test
{
protected:
    DesktopPatternRenameOverlayTest()
    {
        page.setSize(1000, 330);
        // Added without being shown, so that it is open() that makes the overlay visible.
        page.addChildComponent(overlay);
        overlay.setBounds(page.getLocalBounds());
    }

    void openRecording(const juce::String& text)
    {
        // Cleared at each opening, so a name from an earlier confirmation cannot pass for a new
        // one.
        confirmed.reset();
        overlay.open(text, [this](juce::String name) { confirmed = name; });
    }

    juce::ScopedJuceInitialiser_GUI juce;
    ui::ThemeSettings theme;
    juce::Component page;
    desktop::DesktopPatternRenameOverlay overlay { theme };
    std::optional<juce::String> confirmed;
};

TEST_F(DesktopPatternRenameOverlayTest, PanelAndControlsFollowThePageWidth)
{
    using Overlay = desktop::DesktopRenameOverlayBase;
    const auto narrow = Overlay::layoutFor({ 0, 0, 400, 300 });
    // The panel leaves 18 px on either side, 400 - 36 = 364, and is centred vertically at (300 -
    // 206) / 2 = 47.
    EXPECT_EQ(narrow.panel, juce::Rectangle<int>(18, 47, 364, 206));
    EXPECT_EQ(narrow.editor, juce::Rectangle<int>(46, 133, 308, 38));
    EXPECT_EQ(narrow.renameButton, juce::Rectangle<int>(230, 191, 124, 40));
    EXPECT_EQ(narrow.cancelButton, juce::Rectangle<int>(116, 191, 104, 40));
    EXPECT_EQ(narrow.renameButton.getX() - narrow.cancelButton.getRight(), 10);

    const auto wide = Overlay::layoutFor({ 10, 20, 1000, 330 });
    // The width stops at 460 here, and the area's origin counts: 10 + (1000 - 460) / 2 = 280 and
    // 20 + (330 - 206) / 2 = 82.
    EXPECT_EQ(wide.panel, juce::Rectangle<int>(280, 82, 460, 206));
    EXPECT_EQ(wide.title, juce::Rectangle<int>(308, 104, 404, 34)) << "28 px inside the panel";
    EXPECT_EQ(wide.label, juce::Rectangle<int>(308, 148, 404, 20));
    EXPECT_EQ(wide.editor.getRight(), wide.renameButton.getRight());
    EXPECT_EQ(wide.renameButton.getRight(), wide.panel.getRight() - 28);

    EXPECT_EQ(overlay.titleText(), "RENAME PATTERN");
    EXPECT_EQ(overlay.labelText(), "PATTERN NAME");
    EXPECT_EQ(overlay.cancelButton().getButtonText(), "CANCEL");
    EXPECT_EQ(overlay.renameButton().getButtonText(), "RENAME");
}

TEST_F(DesktopPatternRenameOverlayTest, EscapeCancelsAndReturnAcceptsTheTrimmedName)
{
    openRecording("Old");
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_EQ(overlay.nameEditor().getText(), "Old");
    EXPECT_EQ(overlay.nameEditor().getBounds(), desktop::DesktopRenameOverlayBase::layoutFor(page.getLocalBounds()).editor);
    overlay.nameEditor().setText("Changed");
    EXPECT_TRUE(overlay.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_FALSE(confirmed.has_value()) << "the name is kept";
    // Once closed, the overlay leaves an ordinary key unhandled.
    EXPECT_FALSE(overlay.keyPressed(juce::KeyPress('a')));

    openRecording("Old");
    overlay.nameEditor().setText("  Verse  ");
    overlay.nameEditor().onReturnKey();
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_EQ(confirmed, juce::String("Verse"));

    openRecording("Old");
    overlay.nameEditor().setText("   ");
    overlay.renameButton().onClick();
    EXPECT_EQ(confirmed, juce::String()) << "an emptied name is passed on";

    openRecording("Old");
    overlay.nameEditor().onEscapeKey();
    overlay.accept();
    EXPECT_FALSE(confirmed.has_value()) << "a cancelled callback is gone";
}

TEST_F(DesktopPatternRenameOverlayTest, AConfirmThatReopensKeepsTheOverlayOpen)
{
    int calls = 0;
    // The overlay has to hide and let go of its callback before running it. Hiding afterwards
    // would close the second prompt, and clearing afterwards would lose the second callback.
    overlay.open("First", [&](juce::String) {
        ++calls;
        overlay.open("Second", [&](juce::String name) { confirmed = name; });
    });
    overlay.accept();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(overlay.isVisible());
    EXPECT_EQ(overlay.nameEditor().getText(), "Second");
    overlay.accept();
    EXPECT_EQ(confirmed, juce::String("Second"));
    EXPECT_EQ(calls, 1) << "the first callback ran once";
    EXPECT_FALSE(overlay.isVisible());
}

} // namespace
} // namespace nolk::test
