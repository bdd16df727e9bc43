// The pad context modal: its card's size and place, its texts, and every way it closes.
#include "tests/support/InProcessGuiTest.h"
#include "ui/pads/PadContextModalComponent.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace
{
using namespace nolk;

// Drives the modal inside a real window of 1280 by 720, with keys and clicks sent through that
// window. The fixture keeps the modal hidden until a test opens it and counts the onClose calls.
// The tests follow it from open through each way of closing, and tell the closes that report to
// the owner from the one that does not. Layout and colour are checked apart from that, by bounds
// and by one pixel.
class PadContextModalComponentTest : public test::InProcessGuiTest
{
protected:
    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        window = std::make_unique<test::TestWindow>(juce::Rectangle<int> { 20, 20, 1280, 720 });
        modal = std::make_unique<ui::PadContextModalComponent>(theme);
        modal->setBounds(window->getLocalBounds());
        window->addAndMakeVisible(*modal);
        // Needed because addAndMakeVisible has just shown the modal.
        modal->setVisible(false);
        modal->onClose = [this] { ++closes; };
        input = std::make_unique<test::PeerInput>(*window);
    }

    void TearDown() override
    {
        // Goes from the inside out: the input refers to the window, and the modal is a child of
        // it.
        input.reset();
        modal.reset();
        window.reset();
    }

    ui::ThemeSettings theme;
    std::unique_ptr<test::TestWindow> window;
    std::unique_ptr<ui::PadContextModalComponent> modal;
    std::unique_ptr<test::PeerInput> input;
    int closes = 0;
};

TEST_F(PadContextModalComponentTest, TheCardIsCentredAndShrinksWithItsArea)
{
    EXPECT_FALSE(modal->isVisible()) << "hidden after construction";
    // Centred in 1280 by 720: (1280 - 360) / 2 = 460 and (720 - 300) / 2 = 210.
    EXPECT_EQ(modal->panelBounds(), juce::Rectangle<int>(460, 210, 360, 300));
    modal->setBounds(0, 0, 300, 200);
    // The area is smaller than the full card, so a margin of 14 is kept on each side: 300 - 28 =
    // 272 and 200 - 28 = 172.
    EXPECT_EQ(modal->panelBounds(), juce::Rectangle<int>(14, 14, 272, 172));
    // The content lies 16 inside the card, from 30 with 240 by 140, and the button fills its
    // bottom right corner, at (160, 132).
    EXPECT_EQ(modal->getCloseButton().getBounds(), juce::Rectangle<int>(30 + 240 - 110, 30 + 140 - 38, 110, 38));
    modal->setBounds(window->getLocalBounds());
    EXPECT_EQ(modal->getCloseButton().getBounds(), juce::Rectangle<int>(476 + 328 - 110, 226 + 268 - 38, 110, 38));
}

TEST_F(PadContextModalComponentTest, OpenShowsItsTextsAndEveryUserCloseCallsOnCloseOnce)
{
    modal->open("07", "GROUP A", "LOADED");
    EXPECT_TRUE(modal->isVisible());
    EXPECT_EQ(modal->getPadNumberText(), "07");
    EXPECT_EQ(modal->getGroupText(), "GROUP A");
    EXPECT_EQ(modal->getStateText(), "LOADED");
    // The argument false asks for focus on the button itself, not on a child.
    EXPECT_TRUE(modal->getCloseButton().hasKeyboardFocus(false));

    EXPECT_FALSE(input->key(juce::KeyPress('a'))) << "other keys pass";
    EXPECT_TRUE(modal->isVisible());
    EXPECT_TRUE(input->key(juce::KeyPress(juce::KeyPress::escapeKey))) << "Escape is consumed";
    EXPECT_FALSE(modal->isVisible());
    EXPECT_EQ(closes, 1);

    modal->open("02", "GROUP A", "EMPTY");
    // Only 10 pixels inside the card's corner at (460, 210), so the hit test has to use the card's
    // real edge.
    input->click({ 470.0f, 220.0f });
    EXPECT_TRUE(modal->isVisible()) << "a click in the card does nothing";
    input->click({ 100.0f, 100.0f });
    EXPECT_FALSE(modal->isVisible());
    EXPECT_EQ(closes, 2);

    modal->open("02", "GROUP A", "EMPTY");
    // The modal fills the window from its origin, so the button's bounds serve as window
    // coordinates.
    input->click(modal->getCloseButton().getBounds().getCentre().toFloat());
    EXPECT_FALSE(modal->isVisible());
    EXPECT_EQ(closes, 3);

    modal->open("02", "GROUP A", "EMPTY");
    modal->close();
    EXPECT_FALSE(modal->isVisible());
    EXPECT_EQ(closes, 3) << "close() skips onClose";
    EXPECT_EQ(modal->getStateText(), "EMPTY") << "the texts stay";

    // Calling an empty std::function throws, so requestClose has to look before it calls, and must
    // hide the modal all the same.
    modal->onClose = nullptr;
    modal->open("02", "GROUP A", "EMPTY");
    modal->requestClose();
    EXPECT_FALSE(modal->isVisible());
}

TEST_F(PadContextModalComponentTest, ItPaintsTheCardInTheHeaderBackground)
{
    modal->open("07", "GROUP A", "LOADED");
    const auto image = modal->createComponentSnapshot(modal->getLocalBounds(), true, 1.0f);
    const auto card = theme.colour(ui::ThemeColourRole::headerBackground);
    const auto near = [](juce::Colour a, juce::Colour b) {
        return std::abs(a.getRed() - b.getRed()) + std::abs(a.getGreen() - b.getGreen())
                   + std::abs(a.getBlue() - b.getBlue())
               < 30;
    };
    // The card spans 460 to 820 across and 210 to 510 down, so this point lies 10 pixels in from
    // its left and bottom edges.
    EXPECT_TRUE(near(image.getPixelAt(470, 500), card)) << "inside the card, in no text";
}

} // namespace
