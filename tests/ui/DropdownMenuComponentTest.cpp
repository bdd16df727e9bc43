// The dropdown panel on its own, in a real window on the private display:
// sizes, row layout, the rows' callbacks and how the panel paints.
#include "tests/support/InProcessGuiTest.h"
#include "ui/drawing/SpacedText.h"
#include "ui/menu/DropdownMenuComponent.h"
#include "ui/menu/DropdownMenuPainting.h"
#include "ui/theme/ThemeSettings.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using nolk::ui::DropdownMenuComponent;
using nolk::ui::DropdownMenuDensity;
using nolk::ui::DropdownMenuItem;
using Box = juce::Rectangle<int>;

// Builds a text row. Fields not set here keep the defaults of DropdownMenuItem, so a test that
// needs ticked, spacedText or opensSubmenu sets them on the returned copy.
DropdownMenuItem row(int id, const juce::String& text, bool enabled = true)
{
    DropdownMenuItem item;
    item.id = id;
    item.text = text;
    item.enabled = enabled;
    return item;
}

// Builds a colour cell without a caption; it is the swatch flag, not the colour, that makes the
// menu choose the grid.
DropdownMenuItem swatch(int id, juce::Colour colour)
{
    DropdownMenuItem item;
    item.id = id;
    item.swatch = true;
    item.swatchColour = colour;
    return item;
}

// The menu is a member and the window is held by pointer. The window shows the menu without owning
// it, so TearDown can destroy the window while the menu lives on until the fixture itself goes.
class DropdownMenuComponentTest : public nolk::test::InProcessGuiTest
{
protected:
    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        window = std::make_unique<nolk::test::TestWindow>(Box(60, 60, 500, 400));
        window->addAndMakeVisible(menu);
        // A width of 240 less a 4-pixel border on both sides gives the 232-pixel rows that the
        // layout tests expect.
        menu.setBounds(20, 20, 240, 300);
    }

    void TearDown() override
    {
        menu.setVisible(false);
        window.reset();
    }

    // Collects the menu's children in child order. The tests index them like the item list, which
    // holds as long as setItems adds one child per item, in order, and the menu has no other
    // children. Fetch them again after setItems, since it may replace the rows.
    std::vector<juce::Component*> rows() const
    {
        std::vector<juce::Component*> result;
        for (int i = 0; i < menu.getNumChildComponents(); ++i)
            result.push_back(menu.getChildComponent(i));
        return result;
    }

    // A row's bounds are relative to the menu, while the simulated input works in window
    // coordinates, so the rectangle is converted before its centre is taken. An index past the
    // last row throws from at().
    juce::Point<float> centreOfRow(int index) const
    {
        return window->getLocalArea(&menu, rows().at(static_cast<size_t>(index))->getBounds()).getCentre().toFloat();
    }

    // Renders at scale 1, so a pixel position in the image equals a position in the component and
    // the tests can read colours at layout coordinates.
    static juce::Image snapshot(juce::Component& component)
    {
        return component.createComponentSnapshot(component.getLocalBounds(), true, 1.0f);
    }

    nolk::ui::ThemeSettings theme;
    // Built with the theme above, so the theme has to stay declared first: members are constructed
    // in order and destroyed in reverse.
    DropdownMenuComponent menu { theme };
    std::unique_ptr<nolk::test::TestWindow> window;
    std::vector<int> selected, highlighted;
    std::function<void(int)> recordSelect = [this](int id) { selected.push_back(id); };
    std::function<void(int)> recordHighlight = [this](int id) { highlighted.push_back(id); };
};

TEST_F(DropdownMenuComponentTest, EmptyListIsEightHighAndAsNarrowAsItsLimitsAllow)
{
    menu.setItems({}, {}, {});
    EXPECT_EQ(menu.getNumChildComponents(), 0);
    // With no rows, what remains is the 4-pixel border at the top and at the bottom.
    EXPECT_EQ(menu.preferredHeight(), 8);
    EXPECT_EQ(menu.preferredWidth(150, 280), 150);
    // 28 is the fixed part of the width that captions are added to. The minimum of 0 lets it show;
    // in the line before, the minimum of 150 hides it.
    EXPECT_EQ(menu.preferredWidth(0, 100), 28);
    // A maximum below the minimum counts as the minimum.
    EXPECT_EQ(menu.preferredWidth(10, 5), 10);
    EXPECT_FALSE(menu.usesSwatchGrid());
}

TEST_F(DropdownMenuComponentTest, RowsStackFromTheInnerTopAtTheDensitysHeight)
{
    menu.setItems({ row(1, "ONE"), row(2, "TWO"), row(3, "THREE") }, {}, {});
    EXPECT_EQ(menu.getDensity(), DropdownMenuDensity::regular);
    // Three rows of 40 plus the 8 pixels of border make 128. The second row starts at 4 + 40 = 44.
    EXPECT_EQ(menu.preferredHeight(), 128);
    EXPECT_EQ(rows().at(1)->getBounds(), Box(4, 44, 232, 40));

    menu.setDensity(DropdownMenuDensity::compact);
    // Compact rows are 28 high: 3 * 28 + 8 = 92, and the third starts at 4 + 2 * 28 = 60. The new
    // layout is in place as soon as setDensity returns, without a resize.
    EXPECT_EQ(menu.preferredHeight(), 92);
    EXPECT_EQ(rows().at(2)->getBounds(), Box(4, 60, 232, 28));

    // Setting the current density again lays nothing out.
    rows().at(0)->setBounds(0, 0, 1, 1);
    // The row was just given bounds no layout would produce, so finding them unchanged proves that
    // this call returned early.
    menu.setDensity(DropdownMenuDensity::compact);
    EXPECT_EQ(rows().at(0)->getBounds(), Box(0, 0, 1, 1));
    // Any other value behaves as regular.
    menu.setDensity(static_cast<DropdownMenuDensity>(7));
    EXPECT_EQ(menu.preferredHeight(), 128);
    EXPECT_EQ(rows().at(0)->getBounds(), Box(4, 4, 232, 40));

    // Rows past the bottom get no height.
    menu.setSize(240, 60);
    // At a height of 60 the inner area ends at 56. The second row starts at 44 and keeps 12
    // pixels; the third would start at 84 and collapses to zero instead of getting a negative
    // height.
    EXPECT_EQ(rows().at(1)->getHeight(), 12);
    EXPECT_EQ(rows().at(2)->getHeight(), 0);
}

TEST_F(DropdownMenuComponentTest, SwatchesMakeAGridOfFourColumns)
{
    std::vector<DropdownMenuItem> items;
    for (int i = 0; i < 5; ++i)
        items.push_back(swatch(700 + i, juce::Colour::fromHSV(0.2f * (float) i, 0.7f, 0.9f, 1.0f)));
    menu.setItems(items, {}, {});
    EXPECT_TRUE(menu.usesSwatchGrid());
    // Five cells in four columns need two lines: 2 * 34 + 8 = 76. The fifth item, id 704, wraps to
    // the first column at y = 4 + 34 = 38.
    EXPECT_EQ(menu.preferredHeight(), 76);
    EXPECT_EQ(rows().at(3)->getBounds(), Box(4 + 3 * 34, 4, 34, 34));
    EXPECT_EQ(*menu.itemBounds(704), Box(4, 38, 34, 34));
    // The grid asks for 4 * 34 + 8 = 144, which the limits can still raise, as the minimum of 200
    // does next.
    EXPECT_EQ(menu.preferredWidth(100, 280), 144);
    EXPECT_EQ(menu.preferredWidth(200, 280), 200);

    // One swatch among text rows lays the whole list out as a grid.
    menu.setItems({ row(1, "A VERY LONG CAPTION INDEED"), swatch(2, juce::Colours::red), row(3, "B") }, {}, {});
    EXPECT_TRUE(menu.usesSwatchGrid());
    // Three cells fit on one line, 34 + 8 = 42. The width stays 144 although the first caption is
    // long, because captions are not measured in a grid.
    EXPECT_EQ(menu.preferredHeight(), 42);
    EXPECT_EQ(menu.preferredWidth(0, 400), 144);
    EXPECT_EQ(rows().at(2)->getBounds(), Box(4 + 68, 4, 34, 34));
}

TEST_F(DropdownMenuComponentTest, PreferredWidthMeasuresCaptionsInTheMenuFont)
{
    const auto font = nolk::ui::dropdownMenuFont();
    EXPECT_EQ(font.getTypefaceName(), juce::Font::getDefaultMonospacedFontName());
    EXPECT_TRUE(font.isBold());
    EXPECT_FLOAT_EQ(font.getHeight(), 12.0f);

    const juce::String caption = "REMOVE AUTOMATION";
    const float plain = font.getStringWidthFloat(caption);
    menu.setItems({ row(1, caption), row(2, "MAP") }, {}, {});
    // The widest row decides, so the short MAP adds nothing. The limits of 0 and 1000 are wide
    // enough to leave the measured value alone.
    EXPECT_EQ(menu.preferredWidth(0, 1000), 28 + static_cast<int>(std::ceil(plain)));

    auto spaced = row(1, caption);
    spaced.spacedText = true;
    menu.setItems({ spaced }, {}, {});
    // Spaced text is measured as 6 % wider and rounded to the nearest pixel, whereas a plain
    // caption is rounded up.
    EXPECT_EQ(menu.preferredWidth(0, 1000), 28 + juce::roundToInt(plain * 1.06f));

    auto submenuRow = row(1, caption);
    submenuRow.opensSubmenu = true;
    menu.setItems({ submenuRow }, {}, {});
    // A row that opens a submenu reserves 22 more pixels on top of its caption.
    EXPECT_EQ(menu.preferredWidth(0, 1000), 28 + static_cast<int>(std::ceil(plain)) + 22);

    // A caption wider than the maximum stops the panel there.
    menu.setItems({ row(1, juce::String::repeatedString("WIDE ", 20)) }, {}, {});
    EXPECT_EQ(menu.preferredWidth(150, 280), 280);
}

TEST_F(DropdownMenuComponentTest, ItemLookUps)
{
    auto parent = row(5, "MORE");
    parent.opensSubmenu = true;
    menu.setItems({ row(1, "FIRST"), row(1, "SECOND"), parent }, {}, {});
    // Two items share id 1, and the look-up returns the first of them.
    EXPECT_EQ(*menu.itemBounds(1), rows().at(0)->getBounds());
    // An unknown id gives an empty optional, so callers must test it before dereferencing.
    // itemOpensSubmenu answers false for such an id.
    EXPECT_FALSE(menu.itemBounds(99).has_value());
    EXPECT_TRUE(menu.itemOpensSubmenu(5));
    EXPECT_FALSE(menu.itemOpensSubmenu(1));
    EXPECT_FALSE(menu.itemOpensSubmenu(99));

    // Each row is a button named and titled after its caption, enabled like its item.
    const auto* button = dynamic_cast<juce::Button*>(rows().at(1));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->getName(), "SECOND");
    EXPECT_EQ(button->getButtonText(), "SECOND");
    EXPECT_EQ(button->getTitle(), "SECOND");
}

TEST_F(DropdownMenuComponentTest, ClicksSelectEnabledRowsAndHoversHighlightEveryRow)
{
    auto parent = row(30, "MORE");
    parent.opensSubmenu = true;
    menu.setItems({ row(10, "ENABLED"), row(20, "DISABLED", false), parent }, recordSelect, recordHighlight);
    EXPECT_FALSE(rows().at(1)->isEnabled());

    nolk::test::PeerInput input(*window);
    // The disabled row is clicked first, so an id it reported would stand before the 10 and fail
    // the comparison.
    input.click(centreOfRow(1));
    input.click(centreOfRow(0));
    EXPECT_EQ(selected, std::vector<int>({ 10 })) << "the disabled row calls nothing";

    input.move(centreOfRow(2));
    // Comparing just the last entry leaves room for highlights that the earlier clicks caused.
    EXPECT_EQ(highlighted.back(), 30) << "a row that opens a submenu is highlighted too";
    input.move(centreOfRow(0));
    EXPECT_EQ(highlighted.back(), 10);

    // New rows replace the callbacks; empty callbacks are skipped.
    menu.setItems({ row(40, "NEW") }, {}, {});
    input.click(centreOfRow(0));
    // The list still holds just the 10 from before: the click on the new row did not reach the old
    // recorder, and the empty std::function was not invoked, which would have thrown.
    EXPECT_EQ(selected, std::vector<int>({ 10 }));
}

TEST_F(DropdownMenuComponentTest, ASelectionMayReplaceTheRowsItCameFrom)
{
    menu.setItems({ row(1, "NEXT") },
                  [this](int id) {
                      // The id is recorded before setItems runs, because setItems replaces both
                      // the row being clicked and this callback while the click is still being
                      // handled.
                      selected.push_back(id);
                      menu.setItems({ row(2, "AFTER"), row(3, "MORE") }, recordSelect, {});
                  },
                  {});
    nolk::test::PeerInput input(*window);
    input.click(centreOfRow(0));
    // Stops the test here if the rows were not replaced, since centreOfRow(1) would otherwise
    // throw.
    ASSERT_EQ(menu.getNumChildComponents(), 2);
    input.click(centreOfRow(1));
    EXPECT_EQ(selected, std::vector<int>({ 1, 3 }));
}

TEST_F(DropdownMenuComponentTest, CornerRadiusIsNeverNegative)
{
    menu.setItems({ row(1, "ONE") }, {}, {});
    // One regular row gives a height of 48, so y = 20 below is well between the corners and x =
    // 159 is the last column.
    menu.setSize(160, menu.preferredHeight());
    const auto modalBorder = theme.colour(nolk::ui::ThemeColourRole::modalBorder);

    EXPECT_FLOAT_EQ(menu.getCornerRadius(), 6.0f);
    EXPECT_NE(snapshot(menu).getPixelAt(0, 0), modalBorder) << "a rounded corner leaves its corner pixel";

    menu.setCornerRadius(-2.0f);
    EXPECT_FLOAT_EQ(menu.getCornerRadius(), 0.0f);
    const auto square = snapshot(menu);
    EXPECT_EQ(square.getPixelAt(0, 0), modalBorder);
    EXPECT_EQ(square.getPixelAt(159, 0), modalBorder);
    EXPECT_EQ(square.getPixelAt(80, 0), modalBorder);
    EXPECT_EQ(square.getPixelAt(0, 20), modalBorder);
    // Two pixels in from the left edge the border has already ended and the panel background
    // shows.
    EXPECT_EQ(square.getPixelAt(2, 20), theme.colour(nolk::ui::ThemeColourRole::modalBackground));
}

TEST_F(DropdownMenuComponentTest, RowsPaintTheThemeAtEachPaint)
{
    auto ticked = row(2, "TICKED");
    ticked.ticked = true;
    menu.setItems({ row(1, "PLAIN"), ticked, row(3, "OFF", false) }, {}, {});
    // The rows start at y = 4, 44 and 84. Sampling at y = 10 and y = 50 therefore hits the first
    // and the second row near their tops.
    menu.setSize(200, menu.preferredHeight());
    using Role = nolk::ui::ThemeColourRole;

    auto image = snapshot(menu);
    const auto background = theme.colour(Role::modalBackground);
    const auto accent = theme.colour(Role::accent);
    // This x lies where a ticked row has its accent bar, so the check also shows that a plain row
    // has none.
    EXPECT_EQ(image.getPixelAt(6, 10), background);
    // The ticked row: a 3-pixel accent bar, then a background tinted 18 % towards the accent.
    for (int x = 4; x < 7; ++x)
        EXPECT_EQ(image.getPixelAt(x, 50), accent) << x;
    EXPECT_EQ(image.getPixelAt(7, 50), background.interpolatedWith(accent, 0.18f));

    // Captions: primary text for enabled rows, secondary for disabled ones.
    const auto brightest = [&](int top) {
        // Starts from the default colour, whose brightness is zero. Glyph edges blend into the
        // darker background, so the brightest pixel of a row is the pure text colour; this works
        // only with text lighter than its background. The area starts at x = 18, right of the tick
        // bar.
        juce::Colour best;
        for (int y = top; y < top + 40; ++y)
            for (int x = 18; x < 100; ++x)
                if (image.getPixelAt(x, y).getBrightness() > best.getBrightness())
                    best = image.getPixelAt(x, y);
        return best;
    };
    EXPECT_EQ(brightest(4), theme.colour(Role::primaryText));
    EXPECT_EQ(brightest(84), theme.colour(Role::secondaryText));

    // Nothing is set on the menu after this change, so the new background in the next snapshot
    // shows that colours are looked up while painting and not stored with the rows.
    theme.setColour(Role::modalBackground, juce::Colour(0xFF402020));
    image = snapshot(menu);
    EXPECT_EQ(image.getPixelAt(6, 10), juce::Colour(0xFF402020));
}

} // namespace
