/*
 * Gives the framework's popup menus and menu bars the look of the dropdown panel, measuring rows
 * as well as painting them. The framework asks for the ideal sizes and the border to build a menu
 * window, then calls the drawing methods for its parts. Colours take two routes: the drawing
 * methods ask the theme each time, while the framework's own colour table holds copies that must
 * be refreshed when the theme changes.
 */
#pragma once

#include "ui/theme/ThemeListener.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::ui
{

class ThemeSettings;

// The dropdown panel's look for the framework's own menus: a window's menu bar
// and the menus it opens paint with the panel's colour roles and the menu
// font, with the same items, separators and shortcut texts as before.
class DropdownMenuLookAndFeel final : public juce::LookAndFeel_V4, private ThemeListener
{
public:
    // Registers as a listener and fills the colour table at once, so the first menu is already
    // themed. The theme must outlive this object.
    explicit DropdownMenuLookAndFeel(ThemeSettings& theme);
    ~DropdownMenuLookAndFeel() override;

    juce::Font getPopupMenuFont() override;
    void drawPopupMenuBackgroundWithOptions(juce::Graphics& g, int width, int height,
                                            const juce::PopupMenu::Options& options) override;
    void drawPopupMenuItemWithOptions(juce::Graphics& g, const juce::Rectangle<int>& area, bool isHighlighted,
                                      const juce::PopupMenu::Item& item,
                                      const juce::PopupMenu::Options& options) override;
    void drawPopupMenuSectionHeaderWithOptions(juce::Graphics& g, const juce::Rectangle<int>& area,
                                               const juce::String& sectionName,
                                               const juce::PopupMenu::Options& options) override;
    // Ignores the standard height. A separator asks for 50 x 9; a caption 100 wide asks for 100 +
    // 50 + 8 = 158 by 28, and no row asks for more than 480.
    void getIdealPopupMenuItemSizeWithOptions(const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                              int& idealWidth, int& idealHeight,
                                              const juce::PopupMenu::Options& options) override;
    int getPopupMenuBorderSizeWithOptions(const juce::PopupMenu::Options& options) override;

    void drawMenuBarBackground(juce::Graphics& g, int width, int height, bool isMouseOverBar,
                               juce::MenuBarComponent& menuBar) override;
    juce::Font getMenuBarFont(juce::MenuBarComponent& menuBar, int itemIndex, const juce::String& itemText) override;
    int getMenuBarItemWidth(juce::MenuBarComponent& menuBar, int itemIndex, const juce::String& itemText) override;
    // Leaves the lowest pixel row unfilled, where drawMenuBarBackground has drawn the bar's
    // border.
    void drawMenuBarItem(juce::Graphics& g, int width, int height, int itemIndex, const juce::String& itemText,
                         bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar,
                         juce::MenuBarComponent& menuBar) override;

private:
    void themeChanged() override;
    void applyThemeColours();

    ThemeSettings& theme;
};

} // namespace nolk::ui
