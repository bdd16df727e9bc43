#pragma once

// Where the STEPS page puts its buttons and cells in the main window, from the layout metrics
// the application itself uses: the lower pane of the window's content, the page inset by
// 14 x 12 px, its middle column with the function buttons on the group-selector row.
#include "desktop/patterns/StepsPageLayout.h"
#include "ui/layout/DesktopPadsWorkspaceLayoutMetrics.h"
#include "ui/layout/DesktopWorkspaceLayoutMetrics.h"

#include <algorithm>
#include <optional>

namespace nolk::test
{

struct StepsPageGeometry
{
    juce::Rectangle<int> lowerPane;
    desktop::StepsFunctionSectionLayout functions;
    desktop::StepGridLayout grid;

    // `content`: the controller's area in the window.
    static StepsPageGeometry inContent(juce::Rectangle<int> content)
    {
        StepsPageGeometry geometry;
        const auto metrics = ui::calculateDesktopWorkspaceLayoutMetrics({ 0, 0, content.getWidth(), content.getHeight() },
                                                                        0.5f, false);
        geometry.lowerPane = metrics.lowerPane + content.getPosition();
        const auto local = geometry.lowerPane.withZeroOrigin();
        const juce::Rectangle<int> page { 14, 12, std::max(local.getWidth() - 28, 0), std::max(local.getHeight() - 24, 0) };
        const auto pads = ui::calculateDesktopPadsWorkspaceLayoutMetrics(page, false);
        const juce::Rectangle<int> selectorRow { pads.padColumn.getX(), pads.padTopBar.getY(), pads.padColumn.getWidth(),
                                                 pads.padTopBar.getHeight() };
        geometry.functions = desktop::calculateStepsFunctionSectionLayout(pads.detailsColumn, selectorRow);
        geometry.grid = desktop::calculateStepGridLayout(geometry.functions.stepGridArea);
        const auto offset = geometry.lowerPane.getPosition();
        for (auto& button : geometry.functions.buttons)
            button += offset;
        for (auto& cell : geometry.grid.cells)
            cell += offset;
        for (auto& header : geometry.grid.stepHeaderAreas)
            header += offset;
        return geometry;
    }

    // The controller's area in a shot of the main window: the header's first row at x = 640
    // is its top, the first header pixel of the row below it its left edge; the frame is as
    // wide on each side. Empty before the header is painted.
    static std::optional<juce::Rectangle<int>> contentOf(const juce::Image& shot)
    {
        constexpr juce::uint32 headerBackground = 0xFF080D10u;
        int top = 0;
        while (top < shot.getHeight() && shot.getPixelAt(640, top).getARGB() != headerBackground)
            ++top;
        if (top >= shot.getHeight() - 100)
            return std::nullopt;
        int left = 0;
        while (left < 640 && shot.getPixelAt(left, top + 2).getARGB() != headerBackground)
            ++left;
        return juce::Rectangle<int> { left, top, shot.getWidth() - 2 * left, shot.getHeight() - top - left };
    }

    // A point inside the PAGE button, clear of its text and underline.
    juce::Point<int> pageButtonPoint() const { return functions.buttons[0].getPosition() + juce::Point<int>(2, 2); }

    juce::Rectangle<int> cell(int row, int column) const
    {
        return grid.cells[static_cast<std::size_t>(row * 16 + column)];
    }
};

} // namespace nolk::test
