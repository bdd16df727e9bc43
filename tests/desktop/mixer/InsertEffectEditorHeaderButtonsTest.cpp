// The BYPASS and PIN switches and the close cross of the insert-effect editors' header,
// painted with a theme of distinct colours.
#include "desktop/mixer/DesktopInsertEffectEditorModal.h"
#include "tests/support/ImageComparison.h"
#include "tests/support/InProcessGuiTest.h"
#include "ui/theme/ThemeSettings.h"

namespace nolk::test
{
namespace
{

using Role = ui::ThemeColourRole;
using Toggle = desktop::DesktopInsertEffectEditorModal::InternalEffectWindowToggle;
using CloseButton = desktop::DesktopInsertEffectEditorModal::InternalEffectWindowCloseButton;

// Each role used here gets its own opaque colour, so an exact pixel match tells which role painted
// a spot. The buttons are painted into an image, so the tests need no window on screen.
class InsertEffectEditorHeaderButtonsTest : public InProcessGuiTest
{
protected:
    InsertEffectEditorHeaderButtonsTest()
    {
        const std::pair<Role, juce::uint32> colours[] = {
            { Role::inactiveControlBackground, 0xff202020 }, { Role::selectedControlBackground, 0xff303060 },
            { Role::accent, 0xffe08000 },                    { Role::panelBorder, 0xff0000f0 },
            { Role::panelBackground, 0xff005000 },           { Role::secondaryText, 0xff909090 },
            { Role::primaryText, 0xfff0f0f0 },               { Role::selectedControlText, 0xff00f0f0 },
        };
        // Only these eight roles are replaced. Accent has much red and no blue, panelBorder much
        // blue and no red, which lets a blended border pixel be placed nearer to one or the other.
        for (const auto& [role, argb] : colours)
            theme.setColour(role, juce::Colour(argb));
    }

    // Through the concrete class, whose paintButton is public.
    template <typename ButtonClass>
    juce::Image painted(ButtonClass& button, bool over, bool down)
    {
        // The image takes the button's size, so setSize must come first. It starts out cleared to
        // transparent, and a spot left unpainted therefore equals none of the opaque theme
        // colours.
        juce::Image image(juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        juce::Graphics g(image);
        // Hover and press are passed in as flags, so a test can paint these states without moving
        // the mouse.
        button.paintButton(g, over, down);
        return image;
    }

    juce::Colour colour(Role role) const { return theme.colour(role); }

    // The buttons are built from this theme and declared inside the test bodies, so the fixture's
    // theme outlives them.
    ui::ThemeSettings theme;
};

TEST_F(InsertEffectEditorHeaderButtonsTest, TheSwitchShowsTheStateItsOwnerSets)
{
    Toggle bypass(theme, "BYPASS", "Bypass");
    bypass.setSize(104, 30);
    EXPECT_EQ(bypass.getName(), "BYPASS");
    EXPECT_FALSE(bypass.isActive());

    // A click alone changes nothing; the owner sets the state.
    bypass.triggerClick();
    // triggerClick only posts the click. Without pumping the messages, the check below would run
    // before the click and pass for the wrong reason.
    InProcessGuiTest::pumpPendingMessages();
    EXPECT_FALSE(bypass.isActive());

    // The 30 x 16 track sits at y 7 in the 34 px slot at the right; the knob is 12 px.
    const juce::Point<int> knobOff(64 + 2 + 6, 15);
    // The track runs from x 64 to 94. Off, the knob starts 2 px in, with its centre at 72; on, it
    // covers 80 to 92, again 2 px from the end, with its centre at 86. Both centres lie at y 15,
    // half of 16 px below the track's top at 7.
    const juce::Point<int> knobOn(64 + 16 + 6, 15);
    const juce::Rectangle<int> labelArea(8, 0, 50, 30);
    struct Case
    {
        bool on;
        Role body;
        Role knob;
        Role label;
        Role otherLabel;
    };
    // The two cases mirror each other: the label colour of one is the colour that must be absent
    // in the other.
    for (const auto& each : { Case { false, Role::inactiveControlBackground, Role::secondaryText, Role::primaryText,
                                     Role::selectedControlText },
                              Case { true, Role::selectedControlBackground, Role::accent, Role::selectedControlText,
                                     Role::primaryText } })
    {
        SCOPED_TRACE(each.on ? "on" : "off");
        bypass.setActive(each.on);
        const auto image = painted(bypass, false, false);
        EXPECT_EQ(image.getPixelAt(30, 3), colour(each.body)) << "the body above the label";
        EXPECT_EQ(image.getPixelAt(each.on ? knobOn.x : knobOff.x, knobOn.y), colour(each.knob));
        // The other end of the track must not show the knob colour, so a knob painted at both ends
        // fails.
        EXPECT_NE(image.getPixelAt(each.on ? knobOff.x : knobOn.x, knobOn.y), colour(each.knob));
        // Smoothed glyph edges are mixed colours, so the test asks for some exact pixels of the
        // label colour, not for a number of them.
        EXPECT_GT(countPixels(image, labelArea, colour(each.label).getARGB()), 0);
        EXPECT_EQ(countPixels(image, labelArea, colour(each.otherLabel).getARGB()), 0);
        EXPECT_EQ(countPixels(image, { 58, 0, 46, 30 }, colour(each.label).getARGB()), 0) << "right-aligned in 50 px";
        // This is the single row y 6, just above the track.
        EXPECT_EQ(countPixels(image, { 62, 6, 34, 1 }, colour(each.knob).getARGB()), 0) << "16 px track from y 7";

        // The border leans to accent when on, to the panel border when off.
        const auto edge = image.getPixelAt(52, 0);
        // Only the nearer colour matters, so the border may be a blend. An edge of pure
        // panelBorder would give 224 + 240 = 464 to accent and 0 to the border.
        const auto toAccent = std::abs(edge.getRed() - colour(Role::accent).getRed())
                            + std::abs(edge.getBlue() - colour(Role::accent).getBlue());
        const auto toBorder = std::abs(edge.getRed() - colour(Role::panelBorder).getRed())
                            + std::abs(edge.getBlue() - colour(Role::panelBorder).getBlue());
        EXPECT_EQ(toAccent < toBorder, each.on);
    }
}

// Hover is blended in first and press is then blended into that result, so the order of the two
// steps is part of the expected colour.
TEST_F(InsertEffectEditorHeaderButtonsTest, HoverAndPressBlendTheBodyTowardAccent)
{
    Toggle pin(theme, "PIN", "Pin window");
    pin.setSize(76, 30);
    EXPECT_EQ(pin.getTooltip(), "Pin window");
    const auto accent = colour(Role::accent);
    struct Case
    {
        bool on;
        bool over;
        bool down;
        juce::Colour body;
    };
    const auto off = colour(Role::inactiveControlBackground);
    const auto on = colour(Role::selectedControlBackground);
    // For the off body the red channel goes from 32 to about 51 on hover (10 % of the way to 224)
    // and to about 82 when pressed as well (18 % of the rest). The expected colours come from the
    // same JUCE blend, so its rounding matches.
    const Case cases[] = {
        { false, false, false, off },
        { false, true, false, off.interpolatedWith(accent, 0.10f) },
        { false, true, true, off.interpolatedWith(accent, 0.10f).interpolatedWith(accent, 0.18f) },
        { true, true, false, on.interpolatedWith(accent, 0.10f) },
        { true, true, true, on.interpolatedWith(accent, 0.10f).interpolatedWith(accent, 0.18f) },
    };
    for (const auto& each : cases)
    {
        pin.setActive(each.on);
        EXPECT_EQ(painted(pin, each.over, each.down).getPixelAt(20, 3), each.body)
            << each.on << each.over << each.down;
    }
}

TEST_F(InsertEffectEditorHeaderButtonsTest, ButtonsRepaintInANewTheme)
{
    Toggle bypass(theme, "BYPASS", "Bypass");
    CloseButton close(theme, "Close");
    bypass.setSize(104, 30);
    close.setSize(28, 32);
    // Both reference images must be taken before the theme changes, as the same button objects are
    // painted again afterwards.
    const auto before = painted(bypass, false, false);
    const auto closeBefore = painted(close, false, false);
    theme.setColour(Role::inactiveControlBackground, juce::Colour(0xff406040));
    theme.setColour(Role::primaryText, juce::Colour(0xffff00ff));
    EXPECT_EQ(painted(bypass, false, false).getPixelAt(30, 3), juce::Colour(0xff406040));
    EXPECT_FALSE(sameImage(painted(close, false, false), closeBefore));
    EXPECT_FALSE(sameImage(painted(bypass, false, false), before));
    // The cross is drawn in the text colour, nowhere outside its 11 x 11 square.
    const auto cross = painted(close, false, false);
    // An 11 x 11 square centred in 28 x 32 spans x 8.5 to 19.5 and y 10.5 to 21.5, which this 12 x
    // 12 box just contains.
    EXPECT_GT(countPixels(cross, { 8, 10, 12, 12 }, 0xffff00ff), 0);
    // Checks the strip above the cross, rows 0 to 8 over the full width.
    EXPECT_EQ(countPixels(cross, { 0, 0, 28, 9 }, 0xffff00ff), 0);
}

} // namespace
} // namespace nolk::test
