// The settings control kit: the dropdown field's texts, the underline button's popup clicks and
// caption size, the fitted font, and the toggle row's state and title area.
#include "desktop/settings/SettingsCloseButton.h"
#include "desktop/settings/SettingsDropdownButton.h"
#include "desktop/settings/SettingsFittedSpacedFont.h"
#include "desktop/settings/SettingsToggleRow.h"
#include "desktop/settings/SettingsUnderlineButton.h"
#include "tests/support/InProcessGuiTest.h"
#include "ui/drawing/MonoFont.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace
{
using nolk::desktop::SettingsDropdownButton;
using nolk::desktop::SettingsToggleRow;
using nolk::desktop::SettingsUnderlineButton;

// Exercises the settings controls one at a time, reading back the state that drives their painting
// or sending real pointer input through a test window. Each test builds its control as a local
// around the shared theme. Tests that click add the control to the window and give it bounds
// first, so that a click position lands inside it. Controls die at the end of the test body,
// before the theme and window they use, and a JUCE component removes itself from its parent when
// destroyed.
class SettingsControlKitTest : public nolk::test::InProcessGuiTest
{
protected:
    nolk::ui::ThemeSettings theme;
    nolk::test::TestWindow window { { 0, 0, 400, 200 } };
};

// The title is always derived as label, colon and value, so a change to either one has to show up
// in it. An empty value reads as NOT SET.
TEST_F(SettingsControlKitTest, DropdownValueAndLabelTexts)
{
    SettingsDropdownButton field(theme, "INPUT DEVICE");
    EXPECT_EQ(field.value(), "NOT SET");
    EXPECT_EQ(field.getTitle(), "INPUT DEVICE: NOT SET");

    field.setValueText("SYSTEM", "48 KHZ");
    EXPECT_EQ(field.getTitle(), "INPUT DEVICE: SYSTEM");
    EXPECT_EQ(field.detail(), "48 KHZ");
    field.setValueText("", {});
    EXPECT_EQ(field.value(), "NOT SET");
    EXPECT_EQ(field.getTitle(), "INPUT DEVICE: NOT SET");

    // A blank label is ignored and the old one stays. Padding is trimmed, so these three inputs
    // all leave INPUT DEVICE in place.
    for (const auto* same : { "   ", "INPUT DEVICE", "  INPUT DEVICE " })
    {
        field.setLabelText(same);
        EXPECT_EQ(field.label(), "INPUT DEVICE") << same;
        EXPECT_EQ(field.getButtonText(), "INPUT DEVICE") << same;
        EXPECT_EQ(field.getTitle(), "INPUT DEVICE: NOT SET") << same;
    }
    field.setLabelText("  OUTPUT DEVICE ");
    EXPECT_EQ(field.label(), "OUTPUT DEVICE");
    EXPECT_EQ(field.getButtonText(), "OUTPUT DEVICE");
    EXPECT_EQ(field.getTitle(), "OUTPUT DEVICE: NOT SET");
}

TEST_F(SettingsControlKitTest, ARightClickNeverFiresOnClick)
{
    SettingsUnderlineButton button(theme, "SAVE");
    window.addAndMakeVisible(button);
    button.setBounds(10, 10, 120, 36);
    int clicks = 0;
    int secondary = 0;
    button.onClick = [&] { ++clicks; };
    nolk::test::PeerInput input(window);

    // The button covers x 10 to 130 and y 10 to 46 in the window, so 40, 20 lies inside it. A miss
    // would also leave the counter at 0; the left click at the same point further down proves that
    // the position hits.
    input.click({ 40.0f, 20.0f }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(clicks, 0) << "without onSecondaryClick a popup click does nothing";

    button.onSecondaryClick = [&](const juce::MouseEvent& event) {
        ++secondary;
        EXPECT_TRUE(event.mods.isPopupMenu());
    };
    input.click({ 40.0f, 20.0f }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(clicks, 0);
    EXPECT_EQ(secondary, 1);

    input.click({ 40.0f, 20.0f });
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(secondary, 1);
}

TEST_F(SettingsControlKitTest, UnderlineCaptionShrinksUnder96Pixels)
{
    SettingsUnderlineButton button(theme, "SAVE");
    // 95 and 96 sit on either side of the limit: 96 itself still gets the 11 high caption.
    const struct
    {
        int width;
        float height;
    } cases[] = { { 95, 10.0f }, { 96, 11.0f }, { 40, 10.0f }, { 200, 11.0f } };
    for (const auto& c : cases)
    {
        button.setSize(c.width, 36);
        EXPECT_FLOAT_EQ(button.captionFont().getHeight(), c.height) << c.width;
    }
    button.setSelected(true);
    EXPECT_TRUE(button.isSelected());
    EXPECT_EQ(button.underlineColour(), theme.colour(nolk::ui::ThemeColourRole::groupSelectorSelectedText));
}

// The last argument is the smallest allowed fraction of the starting height. 11 × 0.82 is 9.02,
// yet exactly 9.0 is expected, and EXPECT_FLOAT_EQ allows only a few rounding steps, so the raw
// product would fail here. With 1.0 there is no room to shrink, even at a width of 1.
TEST_F(SettingsControlKitTest, FittedFontStopsAtTheMinimum)
{
    const auto font = nolk::desktop::monoFont(11.0f, juce::Font::bold);
    EXPECT_FLOAT_EQ(nolk::desktop::fittedSettingsSpacedFont(font, "FITS", 400, 0.82f).getHeight(), 11.0f);
    EXPECT_FLOAT_EQ(nolk::desktop::fittedSettingsSpacedFont(font, "A TEXT THAT NEVER FITS", 1, 0.82f).getHeight(), 9.0f);
    EXPECT_FLOAT_EQ(nolk::desktop::fittedSettingsSpacedFont(font, "ANY", 1, 1.0f).getHeight(), 11.0f)
        << "a height already at the minimum stays";
}

TEST_F(SettingsControlKitTest, ToggleRowReportsClicksNotSetOn)
{
    SettingsToggleRow row(theme, "INVERT PADS", {});
    window.addAndMakeVisible(row);
    row.setBounds(0, 0, 320, 46);
    std::vector<bool> reported;
    row.onToggle = [&](bool on) { reported.push_back(on); };
    nolk::test::PeerInput input(window);

    input.click({ 100.0f, 20.0f });
    // Keeps the two clicks apart in time, so that they count as separate clicks, one turning the
    // row on and the next turning it off.
    input.advanceTime(600);
    input.click({ 100.0f, 20.0f });
    EXPECT_EQ(reported, (std::vector<bool> { true, false }));
    EXPECT_FALSE(row.isOn());

    row.setOn(true);
    // Repeating the same value covers the case without a change; neither call may add to the two
    // reports the clicks made.
    row.setOn(true);
    EXPECT_TRUE(row.isOn());
    EXPECT_EQ(reported.size(), 2u) << "setOn reports nothing";
}

TEST_F(SettingsControlKitTest, ToggleRowTitleTakesTheFullHeightWithoutDescription)
{
    // Without a description the title gets 54 - 6 - 6 = 42 pixels. A description of spaces counts
    // as none, and real text cuts the title to 22.
    const struct
    {
        const char* description;
        int titleHeight;
    } cases[] = { { "", 42 }, { "   ", 42 }, { "Add recent MCP tool calls to support bundle.", 22 } };
    for (const auto& c : cases)
    {
        SettingsToggleRow row(theme, "INCLUDE MCP HISTORY", c.description);
        row.setSize(320, 54);
        EXPECT_EQ(row.titleArea().getHeight(), c.titleHeight) << "'" << c.description << "'";
        EXPECT_EQ(row.titleArea().getY(), 6);
        EXPECT_EQ(row.titleArea().getX(), 12 + 20 + 10);
        // That is 214 pixels, so the title runs from x 42 to 256 and leaves 64 at the right: 52
        // plus the 12 pixel margin.
        EXPECT_EQ(row.titleArea().getWidth(), 320 - 24 - 20 - 10 - 52);
    }
}

TEST_F(SettingsControlKitTest, CloseButtonIsNamed)
{
    nolk::desktop::SettingsCloseButton close(theme);
    EXPECT_EQ(close.getButtonText(), "Close settings");
}

} // namespace
