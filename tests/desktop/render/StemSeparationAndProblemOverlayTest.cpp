// The stem separation card (run, cancel once, finish, close) and the problem card (texts and
// their fall-backs, keys), on a private display with real clicks.
#include "desktop/settings/DesktopAiStemSeparationOverlay.h"
#include "desktop/settings/DesktopExternalPluginProblemOverlay.h"
#include "tests/support/InProcessGuiTest.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace
{
using namespace nolk;
using desktop::DesktopAiStemSeparationOverlay;

// Puts two overlay cards through real clicks, keys and painted pixels in an 800 by 500 window. The
// separation fixture hosts its card in SetUp, hidden until a test calls open(), and counts the
// reported cancels, so a test can follow one run from open() through a click to finish() and
// closing. Progress is judged from a snapshot of the card rather than from a stored number alone.
// The problem card's fixture just builds its overlay: the text test reads strings from it
// unhosted, while the key test adds it to the window itself because it needs real keyboard focus.
class StemSeparationOverlayTest : public test::InProcessGuiTest
{
protected:
    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        // Added without being made visible, so that a card seen on screen was shown by open().
        window.addChildComponent(overlay);
        overlay.setBounds(window.getLocalBounds());
        overlay.onCancel = [this] { ++cancels; };
    }

    void click(juce::Point<int> point) { input.click(point.toFloat()); }
    // The button's centre is converted to window coordinates because the input acts on the window,
    // and it is worked out anew per call, so it follows the current layout.
    juce::Point<int> buttonCentre()
    {
        return window.getLocalPoint(&overlay.cancelButton, overlay.cancelButton.getLocalBounds().getCentre());
    }

    // The bar's colour near its end against the track's.
    bool barFilledAt(float along)
    {
        const auto layout = DesktopAiStemSeparationOverlay::layoutFor(overlay.getLocalBounds());
        const auto image = overlay.createComponentSnapshot(overlay.getLocalBounds());
        // The sampled row lies 14 + 24 + 8 + 42 + 5 = 93 pixels below the card's top. The offsets
        // are written out here and not taken from layoutFor, so moving the bar means changing them
        // too.
        const auto y = layout.card.getY() + 14 + 24 + 8 + 42 + 5;
        // Leaves out one pixel at either end. With an inner width of 228, 0.05 samples 12 pixels
        // in and 0.97 samples 220 pixels in.
        const auto x = layout.innerX + 1 + static_cast<int>(static_cast<float>(layout.innerWidth - 2) * along);
        const auto pixel = image.getPixelAt(x, y);
        const auto fill = theme.colour(ui::ThemeColourRole::groupSelectorSelectedText);
        // The three channel differences are added up: 7 off in all three gives 21 and still counts
        // as filled, 8 off gives 24 and does not.
        return std::abs(pixel.getRed() - fill.getRed()) + std::abs(pixel.getGreen() - fill.getGreen())
                   + std::abs(pixel.getBlue() - fill.getBlue())
               < 24;
    }

    // Declared before the overlay that is built with it, and therefore destroyed after it.
    ui::ThemeSettings theme;
    test::TestWindow window { { 0, 0, 800, 500 } };
    DesktopAiStemSeparationOverlay overlay { theme };
    test::PeerInput input { window };
    int cancels = 0;
};

TEST_F(StemSeparationOverlayTest, ARunIgnoresOutsideClicksAndCancelsOnce)
{
    overlay.open("PAD 01", "Rendering source WAV...");
    EXPECT_EQ(overlay.titleText(), "LALAL.AI PAD 01");
    click({ 10, 10 });
    EXPECT_TRUE(overlay.isVisible()) << "outside clicks wait for the run";

    click(buttonCentre());
    click(buttonCentre());
    EXPECT_EQ(cancels, 1) << "the first click disables the button";
    EXPECT_EQ(overlay.message, "Cancelling LALAL.AI separation...");
    EXPECT_TRUE(overlay.isVisible());

    overlay.finish("Cancelled", true);
    EXPECT_EQ(overlay.cancelButton.getButtonText(), "CLOSE");
    const auto card = DesktopAiStemSeparationOverlay::layoutFor(overlay.getLocalBounds()).card;
    // Five pixels under the card's top edge is well above the button, so the click tests the card
    // and not CLOSE.
    click(card.getCentre().withY(card.getY() + 5));
    EXPECT_TRUE(overlay.isVisible()) << "a click inside the card does nothing";
    click({ 10, 10 });
    EXPECT_FALSE(overlay.isVisible());
    EXPECT_FALSE(overlay.failed);

    overlay.open("", "again");
    EXPECT_EQ(overlay.titleText(), "LALAL.AI STEMS");
    overlay.finish("Done", false);
    click(buttonCentre());
    EXPECT_FALSE(overlay.isVisible()) << "CLOSE hides the card";
    // Still the one cancel from the first run: after finish() the same button closes the card
    // without calling onCancel.
    EXPECT_EQ(cancels, 1);
}

TEST_F(StemSeparationOverlayTest, TheBarShowsTheClampedProgressAndASuccessfulFinishFillsIt)
{
    overlay.open("PAD 01", "Uploading");
    struct Case
    {
        double progress;
        bool filledNearStart, filledNearEnd;
    };
    // Below 0 the bar looks empty and above 1 full; 0.5 reaches past the sample at 5% but not the
    // one at 97%.
    for (const auto& c : std::vector<Case> { { -0.2, false, false }, { 0.5, true, false }, { 1.5, true, true } })
    {
        overlay.progress = c.progress;
        EXPECT_EQ(barFilledAt(0.05f), c.filledNearStart) << c.progress;
        EXPECT_EQ(barFilledAt(0.97f), c.filledNearEnd) << c.progress;
    }
    overlay.open("PAD 01", "Uploading");
    overlay.finish("Done", false);
    // The last value written here was 1.5, so an exact 1.0 has to come from the reopening and the
    // finish.
    EXPECT_EQ(overlay.progress, 1.0);
    EXPECT_TRUE(barFilledAt(0.97f));

    overlay.open("PAD 01", "Uploading");
    overlay.progress = 0.3;
    overlay.finish("Failed", true);
    EXPECT_EQ(overlay.progress, 0.3) << "a failed run keeps where it stopped";
}

TEST_F(StemSeparationOverlayTest, CardAndButtonGeometry)
{
    // 300 less 18 on both sides gives the 264 wide card, and 18 more on both sides gives the inner
    // 228. The height has no such margin: the card takes all 150.
    const auto layout = DesktopAiStemSeparationOverlay::layoutFor({ 0, 0, 300, 150 });
    EXPECT_EQ(layout.card, juce::Rectangle<int>(18, 0, 264, 150));
    EXPECT_EQ(layout.innerWidth, 228);
    EXPECT_EQ(layout.button.getWidth(), 118);
    EXPECT_EQ(layout.button.getHeight(), 34);
    EXPECT_EQ(layout.button.getY() - layout.card.getY(), 102);
    EXPECT_EQ(layout.button.getRight(), layout.innerX + layout.innerWidth);
}

class ProblemOverlayTest : public test::InProcessGuiTest
{
protected:
    ui::ThemeSettings theme;
    test::TestWindow window { { 0, 0, 800, 500 } };
    desktop::DesktopExternalPluginProblemOverlay overlay { theme };
};

TEST_F(ProblemOverlayTest, BlankTextsFallBack)
{
    struct Case
    {
        // Stored as a call because the cases share one overlay, which must be opened right before
        // its texts are read.
        std::function<void()> open;
        const char *kicker, *title, *message;
    };
    // The two forms of open() fall back to different wording, and a blank text is replaced on its
    // own: "Disk full" stays although kicker and title are filled in.
    const std::vector<Case> cases {
        { [this] { overlay.open("NOLK STUDIO", "Render failed", ""); }, "NOLK STUDIO", "Render failed",
          "The operation could not be completed." },
        { [this] { overlay.open("", "", "Disk full"); }, "NOLK STUDIO", "Operation failed", "Disk full" },
        { [this] { overlay.open(juce::String(), juce::String()); }, "EXTERNAL PLUGIN", "Plugin load problem",
          "The plugin could not be loaded." },
        { [this] { overlay.open(juce::String("Plugin failed"), juce::String("Crashed")); }, "EXTERNAL PLUGIN",
          "Plugin failed", "Crashed" },
    };
    for (const auto& c : cases)
    {
        c.open();
        EXPECT_EQ(overlay.shownKicker(), c.kicker);
        EXPECT_EQ(overlay.shownTitle(), c.title);
        EXPECT_EQ(overlay.message, c.message);
    }
}

TEST_F(ProblemOverlayTest, EscapeReturnAndOkCloseIt)
{
    window.addChildComponent(overlay);
    overlay.setBounds(window.getLocalBounds());
    window.setVisible(true);
    ASSERT_TRUE(focusWindow(window));
    test::PeerInput input(window);
    for (const auto key : { juce::KeyPress::escapeKey, juce::KeyPress::returnKey })
    {
        overlay.open("NOLK STUDIO", "Render failed", "Render failed.");
        // Keys go to the focused component, so the press has to wait until the card holds the
        // focus.
        ASSERT_TRUE(pumpUntil([this] { return overlay.hasKeyboardFocus(false); }));
        EXPECT_TRUE(input.key(juce::KeyPress(key)));
        EXPECT_FALSE(overlay.isVisible()) << key;
    }
    overlay.open("NOLK STUDIO", "Render failed", "Render failed.");
    EXPECT_FALSE(overlay.keyPressed(juce::KeyPress('a')));
    EXPECT_EQ(overlay.okButton.getBounds(),
              desktop::DesktopExternalPluginProblemOverlay::okBounds(overlay.getLocalBounds()));
    input.click(overlay.okButton);
    EXPECT_FALSE(overlay.isVisible());
}

} // namespace
