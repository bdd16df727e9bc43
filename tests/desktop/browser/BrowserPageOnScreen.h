#pragma once

// Where the BROWSER page's parts stand in the real application's window, for the page's
// end-to-end tests: the page button, the page's layout placed in the lower pane, and the rows of
// its file list.
#include "tests/desktop/ScreenshotColourProbes.h"

#include "desktop/browser/BrowserPageLayout.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"

#include <juce_graphics/juce_graphics.h>

namespace nolk::test
{

// The fill of a file list row that is neither hovered nor selected.
inline const juce::Colour browserRowBackground { 0xFF182126u };

// Row `index` of the file list, unscrolled, in the coordinates of the layout's list.
inline juce::Rectangle<int> browserListRow(const desktop::BrowserPageLayout& layout, int index)
{
    return { layout.listViewport.getX() + 4, layout.listViewport.getY() + 8 + 42 * index,
             layout.listViewport.getWidth() - 8 - 8, 34 };
}

// Whether row `index` shows in the shot: its unlit fill near its left end.
inline bool browserListRowShown(const juce::Image& shot, const desktop::BrowserPageLayout& layout, int index)
{
    const auto row = browserListRow(layout, index);
    return near(shot.getPixelAt(row.getX() + 30, row.getY() + 3), browserRowBackground, 3);
}

// Whether the list shows exactly `count` rows.
inline bool browserListShows(const juce::Image& shot, const desktop::BrowserPageLayout& layout, int count)
{
    for (int index = 0; index < count; ++index)
        if (!browserListRowShown(shot, layout, index))
            return false;
    return !browserListRowShown(shot, layout, count);
}

struct BrowserPageOnScreen
{
    // `content` is the window's content area, in window coordinates, as every box here is.
    explicit BrowserPageOnScreen(juce::Rectangle<int> content)
    {
        const auto metrics = ui::calculateDesktopWorkspaceLayoutMetrics(content.withZeroOrigin(), 0.5f, false);
        lowerPane = metrics.lowerPane + content.getPosition();
        browserButton = juce::Rectangle<int>(metrics.pageButtons[7].getX(), metrics.modeBar.getY(),
                                             metrics.pageButtons[7].getWidth(), metrics.modeBar.getHeight())
                        + content.getPosition();
        layout = desktop::BrowserPageLayout::compute(lowerPane.withZeroOrigin());
        const auto shift = lowerPane.getPosition();
        for (auto* box : { &layout.padColumn, &layout.title, &layout.searchBox, &layout.listViewport,
                           &layout.tagsLabel, &layout.previewPanel })
            *box += shift;
        for (auto& box : layout.categoryButtons)
            box += shift;
    }

    juce::Rectangle<int> lowerPane;
    juce::Rectangle<int> browserButton;
    desktop::BrowserPageLayout layout;
};

} // namespace nolk::test
