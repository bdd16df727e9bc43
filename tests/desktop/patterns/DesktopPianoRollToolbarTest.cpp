// The piano-roll toolbar: its buttons by mode, their widths, which one is active, and the MIDI
// clip mode's grid and zoom controls.
#include "desktop/patterns/DesktopPianoRollToolbar.h"

#include "tests/ui/sequencer/PianoRollTestSupport.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace nolk::test
{
namespace
{
using Toolbar = desktop::DesktopPianoRollToolbar;

class DesktopPianoRollToolbarTest : public ::testing::Test
{
protected:
    juce::ScopedJuceInitialiser_GUI juce;
    ui::ThemeSettings theme;
};

TEST_F(DesktopPianoRollToolbarTest, ButtonsShareTheWidthByMode)
{
    struct Case
    {
        Toolbar::Mode mode;
        int width;
        int buttons;
        int buttonWidth;
        const char* firstText;
    };
    // Seven buttons of 94 px and six gaps take 7 * 94 + 6 * 6 = 694 of 700 px. At 2000 px the
    // width stops at 132 instead of filling the bar. In clip mode six buttons take 6 * 42 + 5 * 6
    // = 282 of 600 px, leaving room on the right for the grid and zoom controls.
    const Case cases[] {
        { Toolbar::Mode::Pattern, 700, 7, 94, "DRAW" },
        { Toolbar::Mode::Pattern, 2000, 7, 132, "DRAW" },
        { Toolbar::Mode::MidiClip, 600, 6, 42, "BACK" },
    };
    for (const auto& c : cases)
    {
        Toolbar toolbar { theme, c.mode };
        toolbar.setSize(c.width, 40);
        ASSERT_EQ(static_cast<int>(toolbar.getButtons().size()), c.buttons);
        EXPECT_EQ(toolbar.getButtons().front().button->getButtonText(), c.firstText);
        // The first button's position is taken as found; each later one must start one button
        // width plus the gap further right.
        int x = toolbar.getButtons().front().button->getX();
        for (const auto& entry : toolbar.getButtons())
        {
            EXPECT_EQ(entry.button->getWidth(), c.buttonWidth) << c.width;
            EXPECT_EQ(entry.button->getX(), x) << "6 px gaps";
            x += c.buttonWidth + 6;
        }
    }
}

TEST_F(DesktopPianoRollToolbarTest, OnlyTheSelectedToolIsActive)
{
    Toolbar toolbar { theme, Toolbar::Mode::Pattern };
    toolbar.selectedTool = Toolbar::Tool::ERASE;
    // The tool is a plain field, so this call is what brings the buttons' `toggledOn` in line with
    // it.
    toolbar.refreshButtons();
    for (const auto& entry : toolbar.getButtons())
        EXPECT_EQ(entry.button->toggledOn, entry.id == Toolbar::ButtonId::Erase) << entry.button->getButtonText();

    std::vector<std::string> calls;
    toolbar.onToolSelected = [&calls](Toolbar::Tool tool) { calls.push_back("tool " + std::to_string(static_cast<int>(tool))); };
    toolbar.onZoomClicked = [&calls] { calls.push_back("zoom"); };
    toolbar.onPadBankClicked = [&calls] { calls.push_back("bank"); };
    // Called directly, so the hooks have run by the time it returns. Move is reported through the
    // tool hook as its enum value, 3.
    for (const auto id : { Toolbar::ButtonId::Move, Toolbar::ButtonId::Zoom, Toolbar::ButtonId::PadBank })
        toolbar.handleButton(id);
    EXPECT_EQ(calls, (std::vector<std::string> { "tool 3", "zoom", "bank" }));
    EXPECT_EQ(toolbar.selectedTool, Toolbar::Tool::ERASE) << "the owner sets the tool";
}

TEST_F(DesktopPianoRollToolbarTest, MidiClipControlsStepAndTheGridPlusCanBeDisabled)
{
    Toolbar toolbar { theme, Toolbar::Mode::MidiClip };
    toolbar.setSize(600, 40);
    std::vector<std::string> calls;
    toolbar.onZoomStep = [&calls](int direction) { calls.push_back("zoom " + std::to_string(direction)); };
    toolbar.onGridStep = [&calls](int direction) { calls.push_back("grid " + std::to_string(direction)); };
    // Allows -1 and refuses +1, so one run covers both an enabled and a disabled grid control.
    toolbar.canStepGrid = [](int direction) { return direction < 0; };
    toolbar.onBack = [&calls] { calls.push_back("back"); };

    // These controls are areas hit through the toolbar's own mouseUp, so a click is an event at
    // the centre of the area.
    const auto clickAt = [&toolbar](juce::Rectangle<int> area) {
        const auto p = area.getCentre();
        toolbar.mouseUp(mouseEventOn(toolbar, p, p));
    };
    clickAt(toolbar.getZoomMinusArea());
    clickAt(toolbar.getZoomPlusArea());
    clickAt(toolbar.getGridMinusArea());
    clickAt(toolbar.getGridPlusArea());
    toolbar.handleButton(Toolbar::ButtonId::Back);
    // Five actions leave four entries: the click on the grid's plus calls nothing, because
    // canStepGrid(+1) is false.
    EXPECT_EQ(calls, (std::vector<std::string> { "zoom -1", "zoom 1", "grid -1", "back" }));
    EXPECT_EQ(toolbar.gridControlAlpha(+1), 0.34f);
    EXPECT_EQ(toolbar.gridControlAlpha(-1), 1.0f);

    // Left to right: grid label, -, +, gap, zoom label, -, +.
    EXPECT_EQ(toolbar.getZoomPlusArea().getRight(), 588);
    // The controls span 308 to 588, which is 280 px, and end 12 px before the right edge of the
    // 600 px bar.
    EXPECT_EQ(toolbar.getGridLabelArea().getX(), 308);
}

} // namespace
} // namespace nolk::test
