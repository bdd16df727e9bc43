// The framework's own menus in the dropdown panel's look: rows, shortcut texts,
// separators and sizes, painted into images.
#include "tests/support/InProcessGuiTest.h"
#include "ui/drawing/FittedLine.h"
#include "ui/menu/DropdownMenuLookAndFeel.h"
#include "ui/menu/DropdownMenuPainting.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

namespace
{
using Role = nolk::ui::ThemeColourRole;

class DropdownMenuLookAndFeelTest : public nolk::test::InProcessGuiTest
{
protected:
    juce::Image paintItem(const juce::PopupMenu::Item& item, bool highlighted, int width = 240, int height = 28)
    {
        juce::Image image(juce::Image::RGB, width, height, true);
        juce::Graphics g(image);
        look.drawPopupMenuItemWithOptions(g, { 0, 0, width, height }, highlighted, item, {});
        return image;
    }

    static juce::Colour brightestIn(const juce::Image& image, juce::Rectangle<int> area)
    {
        juce::Colour best;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt(x, y).getBrightness() > best.getBrightness())
                    best = image.getPixelAt(x, y);
        return best;
    }

    nolk::ui::ThemeSettings theme;
    nolk::ui::DropdownMenuLookAndFeel look { theme };
};

TEST_F(DropdownMenuLookAndFeelTest, RowsKeepThePanelSidesAndShowTheirShortcutText)
{
    juce::PopupMenu::Item item("Save As...");
    item.shortcutKeyDescription = "ctrl + shift + S";
    const auto image = paintItem(item, false);
    const int middle = 14;
    EXPECT_EQ(image.getPixelAt(0, middle), theme.colour(Role::modalBorder));
    EXPECT_EQ(image.getPixelAt(239, middle), theme.colour(Role::modalBorder));
    EXPECT_EQ(image.getPixelAt(6, middle), theme.colour(Role::modalBackground));
    // The caption from 18 pixels in, in the primary colour; the key text at the
    // right, in the secondary one.
    EXPECT_EQ(brightestIn(image, { 18, 0, 80, 28 }), theme.colour(Role::primaryText));
    const int keyWidth = nolk::ui::dropdownCaptionWidth("ctrl + shift + S", false);
    EXPECT_EQ(brightestIn(image, { 240 - 18 - keyWidth, 0, keyWidth, 28 }), theme.colour(Role::secondaryText));

    // Highlighted rows tint towards the accent; ticked rows get the bar.
    const auto highlighted = paintItem(item, true);
    EXPECT_EQ(highlighted.getPixelAt(6, middle),
              theme.colour(Role::modalBackground).interpolatedWith(theme.colour(Role::accent), 0.12f));
    item.isTicked = true;
    const auto ticked = paintItem(item, false);
    for (int x = 4; x < 7; ++x)
        EXPECT_EQ(ticked.getPixelAt(x, middle), theme.colour(Role::accent)) << x;

    juce::PopupMenu::Item disabled("Load Recent");
    disabled.isEnabled = false;
    EXPECT_EQ(brightestIn(paintItem(disabled, true), { 18, 0, 100, 28 }), theme.colour(Role::secondaryText));
}

TEST_F(DropdownMenuLookAndFeelTest, SeparatorsAndSizes)
{
    juce::PopupMenu::Item separator;
    separator.isSeparator = true;
    const auto image = paintItem(separator, false, 200, 9);
    EXPECT_EQ(image.getPixelAt(100, 4), theme.colour(Role::modalBorder));
    EXPECT_EQ(image.getPixelAt(100, 3), theme.colour(Role::modalBackground));
    EXPECT_EQ(image.getPixelAt(0, 3), theme.colour(Role::modalBorder));

    int width = 0, height = 0;
    look.getIdealPopupMenuItemSizeWithOptions("Preferences...", false, -1, width, height, {});
    EXPECT_EQ(height, 28);
    EXPECT_EQ(width, nolk::ui::dropdownCaptionWidth("Preferences...", false) + 58);
    look.getIdealPopupMenuItemSizeWithOptions({}, true, -1, width, height, {});
    EXPECT_EQ(height, 9);
    EXPECT_EQ(look.getPopupMenuBorderSizeWithOptions({}), 4);
    EXPECT_EQ(look.getPopupMenuFont().getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
    // Opaque, so the menu window is.
    EXPECT_TRUE(look.findColour(juce::PopupMenu::backgroundColourId).isOpaque());
}

// A name longer than a menu can show (a project in Load Recent) keeps the menu at its widest
// row and is fitted into its row with an ellipsis, keeping its end, instead of running out of it.
TEST_F(DropdownMenuLookAndFeelTest, ALongNameKeepsTheMenuNarrowAndIsFittedIntoItsRow)
{
    const auto name = juce::String::repeatedString("NIGHT DRIVE ", 17).trimEnd();
    int width = 0, height = 0;
    look.getIdealPopupMenuItemSizeWithOptions(name, false, -1, width, height, {});
    EXPECT_EQ(width, 480);

    const auto row = paintItem(juce::PopupMenu::Item(name), false, width);
    // Drawn in the row as the name fitted to the caption's place: the same pixels.
    juce::Image expected(juce::Image::RGB, width, 28, true);
    {
        juce::Graphics g(expected);
        nolk::ui::DropdownTextRow fitted;
        const juce::Rectangle<int> caption { 4 + 14, 0, width - 8 - 28, 28 };
        fitted.text = nolk::ui::fitLine(nolk::ui::dropdownMenuFont(), name, caption.getWidth(), 0.0f).text;
        ASSERT_TRUE(fitted.text.startsWithChar(0x2026)) << fitted.text;
        look.drawPopupMenuItemWithOptions(g, { 0, 0, width, 28 }, false, juce::PopupMenu::Item(fitted.text), {});
    }
    for (int y = 0; y < 28; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ(row.getPixelAt(x, y), expected.getPixelAt(x, y)) << x << ", " << y;
}

TEST_F(DropdownMenuLookAndFeelTest, FollowsTheTheme)
{
    theme.setColour(Role::modalBackground, juce::Colour(0xFF203040));
    EXPECT_EQ(look.findColour(juce::PopupMenu::backgroundColourId), juce::Colour(0xFF203040));
    EXPECT_EQ(paintItem(juce::PopupMenu::Item("New"), false).getPixelAt(6, 14), juce::Colour(0xFF203040));
}

} // namespace
