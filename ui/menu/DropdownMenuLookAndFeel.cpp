#include "ui/menu/DropdownMenuLookAndFeel.h"

#include "ui/drawing/SpacedText.h"
#include "ui/menu/DropdownMenuPainting.h"
#include "ui/menu/KeyboardMenuBar.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::ui
{
namespace
{
// The panel's rows are compact: these menus list many items.
constexpr int rowHeight = 28;
constexpr int separatorHeight = 9;
constexpr int panelMargin = 4;
// Caption insets (14 on each side) plus room for a submenu arrow.
constexpr int rowPadding = 28 + 22;
// A menu of names (Load Recent) grows no wider than this: a longer name is fitted to it.
constexpr int widestRow = 480;
} // namespace

DropdownMenuLookAndFeel::DropdownMenuLookAndFeel(ThemeSettings& themeToUse) : theme(themeToUse)
{
    theme.addListener(*this);
    applyThemeColours();
}

DropdownMenuLookAndFeel::~DropdownMenuLookAndFeel()
{
    theme.removeListener(*this);
}

void DropdownMenuLookAndFeel::themeChanged()
{
    applyThemeColours();
}

// The framework reads these to decide whether a menu window is opaque and for
// the few parts this look does not draw itself.
void DropdownMenuLookAndFeel::applyThemeColours()
{
    const auto background = theme.colour(ThemeColourRole::modalBackground);
    setColour(juce::PopupMenu::backgroundColourId, background.withAlpha(1.0f));
    setColour(juce::PopupMenu::textColourId, theme.colour(ThemeColourRole::primaryText));
    setColour(juce::PopupMenu::headerTextColourId, theme.colour(ThemeColourRole::secondaryText));
    setColour(juce::PopupMenu::highlightedBackgroundColourId,
              dropdownRowBackground(theme, false, true, true, false));
    setColour(juce::PopupMenu::highlightedTextColourId, theme.colour(ThemeColourRole::primaryText));
}

juce::Font DropdownMenuLookAndFeel::getPopupMenuFont()
{
    return dropdownMenuFont();
}

void DropdownMenuLookAndFeel::drawPopupMenuBackgroundWithOptions(juce::Graphics& g, int width, int height,
                                                                 const juce::PopupMenu::Options&)
{
    // A menu window is a square opaque window here: square corners.
    g.fillAll(theme.colour(ThemeColourRole::modalBackground).withAlpha(1.0f));
    paintDropdownPanel(g, theme, { 0.0f, 0.0f, (float) width, (float) height }, 0.0f);
}

void DropdownMenuLookAndFeel::drawPopupMenuItemWithOptions(juce::Graphics& g, const juce::Rectangle<int>& area,
                                                           bool isHighlighted, const juce::PopupMenu::Item& item,
                                                           const juce::PopupMenu::Options&)
{
    // The framework lays its rows across the whole menu window, over the
    // panel's sides: those columns are painted here, the row inside them.
    g.setColour(theme.colour(ThemeColourRole::modalBackground));
    g.fillRect(area);
    g.setColour(theme.colour(ThemeColourRole::modalBorder));
    g.fillRect(area.getX(), area.getY(), 1, area.getHeight());
    g.fillRect(area.getRight() - 1, area.getY(), 1, area.getHeight());
    const auto rowArea = area.reduced(panelMargin, 0);

    if (item.isSeparator)
    {
        g.fillRect(rowArea.getX() + 10, rowArea.getCentreY(), std::max(rowArea.getWidth() - 20, 0), 1);
        return;
    }

    DropdownTextRow row;
    row.text = item.text;
    row.keyText = item.shortcutKeyDescription;
    row.enabled = item.isEnabled;
    row.ticked = item.isTicked;
    row.opensSubmenu = item.subMenu != nullptr && (item.itemID == 0 || item.subMenu->getNumItems() > 0);
    row.highlighted = isHighlighted;
    paintDropdownTextRow(g, theme, rowArea, row);
}

void DropdownMenuLookAndFeel::drawPopupMenuSectionHeaderWithOptions(juce::Graphics& g,
                                                                    const juce::Rectangle<int>& area,
                                                                    const juce::String& sectionName,
                                                                    const juce::PopupMenu::Options&)
{
    g.setColour(theme.colour(ThemeColourRole::secondaryText));
    drawLeftSpacedText(g, sectionName, area.withTrimmedLeft(14).withTrimmedRight(14), dropdownMenuFont(), 1.0f);
}

void DropdownMenuLookAndFeel::getIdealPopupMenuItemSizeWithOptions(const juce::String& text, bool isSeparator,
                                                                   int, int& idealWidth, int& idealHeight,
                                                                   const juce::PopupMenu::Options&)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = separatorHeight;
        return;
    }
    // The framework measures the caption and its shortcut text together.
    idealWidth = std::min(dropdownCaptionWidth(text, false) + rowPadding + 2 * panelMargin, widestRow);
    idealHeight = rowHeight;
}

int DropdownMenuLookAndFeel::getPopupMenuBorderSizeWithOptions(const juce::PopupMenu::Options&)
{
    return panelMargin;
}

void DropdownMenuLookAndFeel::drawMenuBarBackground(juce::Graphics& g, int width, int height, bool,
                                                    juce::MenuBarComponent&)
{
    g.fillAll(theme.colour(ThemeColourRole::modalBackground));
    g.setColour(theme.colour(ThemeColourRole::modalBorder));
    g.fillRect(0, height - 1, width, 1);
}

juce::Font DropdownMenuLookAndFeel::getMenuBarFont(juce::MenuBarComponent&, int, const juce::String&)
{
    return dropdownMenuFont();
}

int DropdownMenuLookAndFeel::getMenuBarItemWidth(juce::MenuBarComponent&, int, const juce::String& itemText)
{
    return dropdownCaptionWidth(itemText, false) + 28;
}

void DropdownMenuLookAndFeel::drawMenuBarItem(juce::Graphics& g, int width, int height, int, const juce::String& itemText,
                                              bool isMouseOverItem, bool isMenuOpen, bool,
                                              juce::MenuBarComponent& menuBar)
{
    const bool enabled = menuBar.isEnabled();
    g.setColour(dropdownRowBackground(theme, false, enabled, isMenuOpen || isMouseOverItem, false));
    g.fillRect(0, 0, width, height - 1);
    g.setColour(theme.colour(enabled ? ThemeColourRole::primaryText : ThemeColourRole::secondaryText));
    juce::GlyphArrangement caption;
    caption.addFittedText(dropdownMenuFont(), itemText, 0.0f, 0.0f, static_cast<float>(width),
                          static_cast<float>(height - 1), juce::Justification::centred, 1);
    caption.draw(g);
    // While Alt is held, the letter that opens the menu with it is underlined.
    if (enabled && KeyboardMenuBar::showsMnemonics() && caption.getNumGlyphs() > 0)
    {
        const auto& letter = caption.getGlyph(0);
        g.fillRect(juce::Rectangle<float>(letter.getLeft(), letter.getBaselineY() + 2.0f, letter.getRight() - letter.getLeft(), 1.0f)
                       .getSmallestIntegerContainer());
    }
}

} // namespace nolk::ui
