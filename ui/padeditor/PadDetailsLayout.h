#pragma once

// The pad editor's layout arithmetic, kept apart from the component so each rule can be
// checked with plain numbers.
#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace nolk::ui::padeditor
{

// The action column's width for an editor of this inner width: 92 below 460 px, else a fifth
// of it up to 122; never wider than the width.
int actionColumnWidth(int innerWidth);

// Stacks `count` buttons from the column's top: gap 5 and at least 24 px for fewer than nine,
// gap 4 and at least 18 px otherwise, at most 38 px; too many for the column overflow it.
std::vector<juce::Rectangle<int>> actionButtonStack(juce::Rectangle<int> column, int count);

// Column i of n spans width * i / n .. width * (i + 1) / n, so the columns tile the row.
std::vector<juce::Rectangle<int>> stepperColumns(juce::Rectangle<int> row, int count);

} // namespace nolk::ui::padeditor
