/*
 * Computes the left column from the full page area less its margins, then sizes the clip to that
 * column and shifts the page inside it.
 */
#include "desktop/workspace/PadsLeftColumnLayout.h"

#include "ui/layout/DesktopPadsWorkspaceLayoutMetrics.h"

#include <algorithm>

namespace nolk::desktop
{

namespace
{
// The page's own margins around its content.
constexpr int horizontalMargin = 14;
constexpr int verticalMargin = 12;
} // namespace

void layoutPadsLeftColumn(juce::Component& clip, ui::PadsWorkspaceComponent& page, juce::Rectangle<int> area)
{
    const juce::Rectangle<int> content(area.getX() + horizontalMargin, area.getY() + verticalMargin,
                                       std::max(area.getWidth() - 2 * horizontalMargin, 0),
                                       std::max(area.getHeight() - 2 * verticalMargin, 0));
    const auto column = ui::calculateDesktopPadsWorkspaceLayoutMetrics(content, page.hasExpandedDetails()).padColumn;
    clip.setBounds(column);
    // Page bounds are relative to the clip, so the column's offset is subtracted: an area at (0,
    // 0) with a column at (14, 12) puts the page at (-14, -12).
    page.setBounds(area - column.getPosition());
}

} // namespace nolk::desktop
