// The round window buttons: names, tooltips, colours, and glyphs only under the pointer.
#include "desktop/shell/MacWindowControlButton.h"
#include "tests/support/InProcessGuiTest.h"

#include <gtest/gtest.h>

namespace
{
using nolk::desktop::MacWindowControlButton;
using nolk::desktop::MacWindowControlKind;

// Adds nothing of its own; the base class supplies the GUI environment.
class MacWindowControlButtonTest : public nolk::test::InProcessGuiTest
{
};

// Passes the hover and press states straight to paintButton, so no window or pointer is needed.
// The image starts transparent, which lets a test tell unpainted pixels by their alpha of 0.
juce::Image paintedButton(MacWindowControlButton& button, bool highlighted, bool down)
{
    juce::Image image(juce::Image::ARGB, 20, 20, true);
    juce::Graphics g(image);
    button.paintButton(g, highlighted, down);
    return image;
}

TEST_F(MacWindowControlButtonTest, KindsHaveTheirNamesColoursAndGlyphs)
{
    const struct
    {
        MacWindowControlKind kind;
        const char* caption;
        juce::uint8 red, green, blue;
    } cases[] = {
        { MacWindowControlKind::close, "Close window", 255, 95, 87 },
        { MacWindowControlKind::minimise, "Minimise window", 255, 189, 46 },
        { MacWindowControlKind::maximise, "Maximise window", 40, 201, 64 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.caption);
        MacWindowControlButton button(c.kind);
        button.setSize(20, 20);
        EXPECT_EQ(button.getName(), c.caption);
        EXPECT_EQ(button.getTooltip(), c.caption);
        const auto colour = juce::Colour::fromRGB(c.red, c.green, c.blue);
        // The arguments are hover, then press: pressing darkens the base colour and hovering
        // brightens it slightly.
        EXPECT_EQ(button.circleColour(false, false), colour);
        EXPECT_EQ(button.circleColour(false, true), colour.darker(0.12f));
        EXPECT_EQ(button.circleColour(true, false), colour.brighter(0.04f));

        // A 13-pixel circle in the middle of the 20-pixel button, nothing outside it.
        const auto rest = paintedButton(button, false, false);
        // The circle spans 3.5 to 16.5 in both directions, so 5 lies inside it and 2 outside.
        EXPECT_EQ(rest.getPixelAt(10, 10), colour) << "no glyph at rest";
        EXPECT_EQ(rest.getPixelAt(10, 5), colour);
        EXPECT_EQ(rest.getPixelAt(2, 10).getAlpha(), 0);
        EXPECT_EQ(rest.getPixelAt(10, 2).getAlpha(), 0);

        // Every glyph crosses the centre (X, bar, plus) and darkens it.
        const auto hovered = paintedButton(button, true, false);
        // The comparison uses the circle's colour in the same state, so the brightening from
        // hovering does not count; the drop of more than 0.1 must come from the glyph.
        EXPECT_LT(hovered.getPixelAt(10, 10).getBrightness(), button.circleColour(true, false).getBrightness() - 0.1f);
        // Pressed without hover, the glyph is drawn as well.
        const auto pressed = paintedButton(button, false, true);
        EXPECT_LT(pressed.getPixelAt(10, 10).getBrightness(), button.circleColour(false, true).getBrightness() - 0.1f);
    }
}

} // namespace
