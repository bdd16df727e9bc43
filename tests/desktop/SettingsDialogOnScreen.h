#pragma once

// Where the settings dialog stands in the real application's window, worked out from the window's
// content area as the application lays it out: the header's gear that opens it, the panel, the
// strip of eight page tabs and the page below them.
#include "ui/layout/DesktopAppLayoutMetrics.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"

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
    explicit SettingsDialogOnScreen(Box content)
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

    juce::Point<int> gear;
    Box panel;
    Box selector;
    Box pageArea;
};

} // namespace nolk::test
