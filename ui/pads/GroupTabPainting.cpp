/*
 * Draws one group tab from back to front: tinted background, bottom bar, then label. It keeps
 * nothing between calls, so the caller passes the complete state each time.
 */
#include "ui/pads/GroupTabPainting.h"

#include "ui/drawing/FittedLine.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>

namespace nolk::ui
{

void paintGroupTab(juce::Graphics& g, const ThemeSettings& theme, juce::Rectangle<int> bounds,
                   const juce::String& label, GroupTabState state, float fontHeight)
{
    using Role = ThemeColourRole;
    const auto selectedText = theme.colour(Role::groupSelectorSelectedText);
    auto fill = theme.colour(Role::groupSelectorBackground);
    // The tints stack, each blending from the result of the one before: hovered and pressed gives
    // 1 - 0.92 * 0.86, about 21 percent of the way to the selected text colour. A disabled tab
    // takes no tint and is faded instead.
    if (state.highlighted && state.enabled)
        fill = fill.interpolatedWith(selectedText, 0.08f);
    if (state.copyDragHovered && ! state.selected && state.enabled)
        fill = fill.interpolatedWith(selectedText, 0.14f);
    if (state.down && state.enabled)
        fill = fill.interpolatedWith(selectedText, 0.14f);
    if (! state.enabled)
        fill = fill.withAlpha(0.55f);
    g.setColour(fill);
    g.fillRect(bounds);

    const auto hovered = state.copyDragHovered && state.enabled;
    // Selection outranks the copy drag, and the minimum keeps the bar inside a tab lower than 3
    // px.
    const auto barHeight = std::min(state.selected ? 3 : hovered ? 2 : 1, bounds.getHeight());
    g.setColour(selectedText.withAlpha(state.selected ? 1.0f : hovered ? 0.68f : 0.16f));
    g.fillRect(bounds.getX(), bounds.getBottom() - barHeight, bounds.getWidth(), barHeight);

    g.setColour(theme.colour(state.selected ? Role::groupSelectorSelectedText : Role::groupSelectorText)
                    .withAlpha(state.enabled ? 1.0f : 0.45f));
    // A tab 3 px wide would give a width of -1 here, so the width stops at 0.
    const juce::Rectangle<int> textArea(bounds.getX() + 2, bounds.getY(), std::max(bounds.getWidth() - 4, 0),
                                        bounds.getHeight());
    // A tab narrower than its label draws it smaller, then with its end behind an ellipsis, so a
    // cut label never passes for a whole one.
    const auto fitted = fitLine(desktop::monoFont(fontHeight, juce::Font::bold), label, textArea.getWidth(), 1.0f);
    drawCentredSpacedText(g, fitted.text, textArea, fitted.font, 1.0f);
}

} // namespace nolk::ui
