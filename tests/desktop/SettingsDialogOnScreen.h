#pragma once

// Where the settings dialog stands in the real application's window, worked out from the window's
// content area as the application lays it out: the header's gear that opens it, the panel, the
// strip of eight page tabs and the page below them; and the dialog opened, paged and closed with
// real clicks.
#include "tests/desktop/ApplicationUnderTest.h"
#include "tests/support/ImageComparison.h"

#include "desktop/settings/SettingsModal.h"
#include "ui/layout/DesktopAppLayoutMetrics.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"
#include "ui/menu/DropdownMenuPlacement.h"

namespace nolk::test
{

// The panel's fill, the selected tab's colour and the rows of the dialog's dropdown menus.
constexpr juce::uint32 settingsPanelFill = 0xFF10161Au;
constexpr juce::uint32 settingsSelectedTabColour = 0xFF22D3C5u;
constexpr int settingsMenuRowHeight = 40;
constexpr int settingsMenuMargin = 4;

struct SettingsDialogOnScreen
{
    using Box = juce::Rectangle<int>;

    // `content`: the window's content area on screen.
    explicit SettingsDialogOnScreen(Box content) : content(content)
    {
        const Box local(0, 0, content.getWidth(), content.getHeight());
        const auto header = ui::calculateDesktopWorkspaceLayoutMetrics(local, 0.5f, false).header;
        gear = content.getPosition() + juce::Point<int>(header.getRight() - 40, header.getCentreY());
        panel = ui::calculateDesktopAppLayoutMetrics(local).modalBounds + content.getPosition();
        const auto inner = panel.reduced(16);
        selector = Box(inner.getX(), inner.getY() + 50, inner.getWidth(), 32);
        pageArea = inner.withTrimmedTop(94);
    }

    // The tab's rectangle: eight equal tabs 8 px apart, the first ones one pixel wider where the
    // width does not divide by eight.
    static Box tabIn(Box selector, int index)
    {
        const int free = selector.getWidth() - 7 * 8;
        int x = selector.getX();
        for (int i = 0; i < index; ++i)
            x += free / 8 + (i < free % 8 ? 1 : 0) + 8;
        return { x, selector.getY(), free / 8 + (index < free % 8 ? 1 : 0), selector.getHeight() };
    }
    Box tab(int index) const { return tabIn(selector, index); }

    // Whether the picture shows the panel: its bottom edge in its fill (another palette's fill
    // for another palette).
    bool shownIn(const juce::Image& shot, juce::uint32 fill = settingsPanelFill) const
    {
        return shot.getPixelAt(panel.getX() + 40, panel.getBottom() - 4).getARGB() == fill;
    }

    // Rows of the tab's bottom edge in the selected colour: three under the page shown.
    int underlineRowsIn(const juce::Image& shot, int index) const
    {
        const auto area = tab(index);
        int rows = 0;
        for (int y = area.getBottom() - 6; y < area.getBottom(); ++y)
            rows += shot.getPixelAt(area.getCentreX(), y).getARGB() == settingsSelectedTabColour ? 1 : 0;
        return rows;
    }

    // The gear, clicked until the panel shows in that fill.
    bool open(const ApplicationUnderTest& app, juce::uint32 fill = settingsPanelFill) const
    {
        return app.clickUntil(gear, [&] { return shownIn(app.capture(), fill); });
    }

    // The page's tab, clicked until its underline shows: the page is there.
    bool showPage(const ApplicationUnderTest& app, int index) const
    {
        const auto underline = tab(index);
        const auto pixel = [&] { return app.capture().getPixelAt(underline.getCentreX(), underline.getBottom() - 2); };
        const auto before = pixel();
        if (before.getARGB() == settingsSelectedTabColour)
            return true;
        return app.clickUntil(underline.getCentre(), [&] { return pixel() != before; });
    }

    bool openOn(const ApplicationUnderTest& app, int index, juce::uint32 fill = settingsPanelFill) const
    {
        return open(app, fill) && showPage(app, index);
    }

    // The panel's X, clicked until the panel is gone.
    bool close(const ApplicationUnderTest& app, juce::uint32 fill = settingsPanelFill) const
    {
        const auto inner = panel.reduced(16);
        return app.clickUntil({ inner.getRight() - 20, inner.getY() + 20 }, [&] { return !shownIn(app.capture(), fill); });
    }

    // Where a dropdown's menu of `rows` rows opens under (or over) it, as the menu overlay places it.
    Box menuFor(Box anchor, int rows) const
    {
        ui::DropdownPlacementOptions options;
        options.verticalPlacement = 0;
        options.horizontalAlignment = 0;
        options.gap = 0;
        const int width = desktop::SettingsModal::settingsMenuWidth(anchor.getWidth(), anchor.getHeight());
        return ui::placeDropdownPanel(anchor - content.getPosition(), content.withZeroOrigin(), width,
                                      rows * settingsMenuRowHeight + 2 * settingsMenuMargin, options)
               + content.getPosition();
    }

    static juce::Point<int> rowCentre(Box menu, int row)
    {
        return { menu.getCentreX(),
                 menu.getY() + settingsMenuMargin + row * settingsMenuRowHeight + settingsMenuRowHeight / 2 };
    }

    // Clicks the dropdown until its menu covers the place it opens at; whether it did.
    bool openMenu(const ApplicationUnderTest& app, Box anchor, int rows) const
    {
        const auto menu = menuFor(anchor, rows);
        const auto before = app.capture();
        return app.clickUntil(anchor.getCentre(), [&] {
            return changedPixels(before, app.capture(), menu.reduced(2)) > menu.getWidth() * 4;
        });
    }

    // Clicks a row of the open menu and waits until the menu is gone from where it was.
    bool chooseRow(const ApplicationUnderTest& app, Box anchor, int rows, int row) const
    {
        const auto menu = menuFor(anchor, rows);
        const auto withMenu = app.capture();
        if (!app.click(rowCentre(menu, row)))
            return false;
        const auto below = Box(menu.getX(), menu.getBottom() - settingsMenuMargin - 4, menu.getWidth(), 4);
        return waitUntil([&] { return changedPixels(withMenu, app.capture(), below) > 0; }, std::chrono::seconds(60));
    }

    Box content;
    juce::Point<int> gear;
    Box panel;
    Box selector;
    Box pageArea;
};

} // namespace nolk::test
