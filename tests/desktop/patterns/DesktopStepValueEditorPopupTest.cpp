/*
 * Checks a small value editor that floats beside a cell: where its panel lands, what its stepper
 * shows, which press closes it and how arrow clicks are grouped into gestures. The fixture gives
 * the popup a clock moved by hand and writes its step, begin and end callbacks into one log. A
 * test can so read the order of the calls as a list of strings, and time passes for the popup when
 * the test advances the clock.
 */
#include "desktop/patterns/DesktopStepValueEditorPopup.h"

#include "tests/support/ManualUiClock.h"
#include "tests/ui/sequencer/PianoRollTestSupport.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nolk::test
{
namespace
{

class DesktopStepValueEditorPopupTest : public ::testing::Test
{
protected:
    DesktopStepValueEditorPopupTest()
    {
        popup.setBounds(0, 0, 1000, 330);
        popup.onStep = [this](int delta) { log.push_back("step " + std::to_string(delta)); };
        popup.onGestureBegin = [this] { log.push_back("begin"); };
        popup.onGestureEnd = [this] { log.push_back("end"); };
    }

    // The order counts: JUCE must run before the popup exists, and the theme and the clock are
    // passed to the popup's constructor.
    juce::ScopedJuceInitialiser_GUI juce;
    ui::ThemeSettings theme;
    ManualUiClock clock;
    desktop::DesktopStepValueEditorPopup popup { theme, clock.timers() };
    std::vector<std::string> log;
};

TEST_F(DesktopStepValueEditorPopupTest, ThePanelSitsNextToTheCellInsideThePage)
{
    using Popup = desktop::DesktopStepValueEditorPopup;
    const juce::Rectangle<int> page { 0, 0, 1000, 330 };
    struct Case
    {
        const char* what;
        juce::Rectangle<int> cell;
        juce::Rectangle<int> panel;
    };
    // The x is the cell's centre less half the panel: 420 - 86 = 334. Under the cell the panel
    // needs 6 + 58 = 64 px. A cell ending at 266 leaves just that in 330; one ending at 267 sends
    // the panel above, to 237 - 6 - 58 = 173.
    const Case cases[] = {
        { "centred 6 px under the cell", { 400, 100, 40, 30 }, { 334, 136, 172, 58 } },
        { "64 px left below: still under", { 400, 236, 40, 30 }, { 334, 272, 172, 58 } },
        { "63 px left below: above", { 400, 237, 40, 30 }, { 334, 173, 172, 58 } },
        { "clamped at the left edge", { 0, 100, 40, 30 }, { 0, 136, 172, 58 } },
        { "clamped at the right edge", { 960, 100, 40, 30 }, { 828, 136, 172, 58 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(Popup::panelBoundsFor(page, c.cell), c.panel) << c.what;
    EXPECT_EQ(Popup::panelBoundsFor({ 0, 0, 1000, 100 }, { 400, 20, 40, 30 }), juce::Rectangle<int>(334, 0, 172, 58))
        << "above the cell, clamped at the top";
    EXPECT_EQ(Popup::panelBoundsFor({ 0, 0, 100, 40 }, { 10, 10, 20, 20 }), juce::Rectangle<int>(0, 0, 172, 58))
        << "a page smaller than the panel keeps it at its origin";
}

TEST_F(DesktopStepValueEditorPopupTest, ShowingSetsTheStepperAndAPressOutsideHides)
{
    popup.showFor({ 400, 100, 40, 30 }, "VEL", "100", false, true);
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.getPanelBounds(), juce::Rectangle<int>(334, 136, 172, 58));
    auto& stepper = popup.valueStepper();
    // Inset in the panel by 8 px at the sides and 7 px above and below.
    EXPECT_EQ(stepper.getBounds(), juce::Rectangle<int>(342, 143, 156, 44));
    EXPECT_EQ(stepper.getLabel(), "VEL");
    EXPECT_EQ(stepper.getValueText(), "100");
    EXPECT_FALSE(stepper.canStep(-1));
    EXPECT_TRUE(stepper.canStep(1));

    const juce::Point<int> inside { 340, 140 };
    popup.mouseDown(mouseEventOn(popup, inside, inside));
    EXPECT_TRUE(popup.isVisible()) << "a press on the panel stays with it";
    const juce::Point<int> outside { 330, 140 };
    popup.mouseDown(mouseEventOn(popup, outside, outside));
    EXPECT_FALSE(popup.isVisible());
}

TEST_F(DesktopStepValueEditorPopupTest, ArrowClicksCloseTogetherAreOneGesture)
{
    popup.showFor({ 400, 100, 40, 30 }, "VEL", "100", true, true);
    auto& stepper = popup.valueStepper();
    juce::Button* up = nullptr;
    for (auto* child : stepper.getChildren())
        if (auto* button = dynamic_cast<ui::ValueStepperComponent::ArrowButton*>(child); button != nullptr)
            up = button; // the second arrow is "Next"
    ASSERT_NE(up, nullptr);
    // The pauses of 300 ms are too short to end the gesture, which closes 350 ms after the last
    // click. Since 900 ms pass without an "end", each click must restart the wait.
    for (int click = 0; click < 3; ++click)
    {
        up->onClick();
        clock.advance(300);
    }
    EXPECT_EQ(log, (std::vector<std::string> { "begin", "step 1", "step 1", "step 1" }));
    clock.advance(50);
    EXPECT_EQ(log.back(), "end");
    up->onClick();
    clock.advance(400);
    EXPECT_EQ(log, (std::vector<std::string> { "begin", "step 1", "step 1", "step 1", "end", "begin", "step 1", "end" }));
}

} // namespace
} // namespace nolk::test
