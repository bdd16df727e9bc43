/*
 * Lays out and paints a small pattern card with a name, a bars and signature line and, if there is
 * room, a miniature of the notes. patternDragCardLayout does the geometry without a graphics
 * context, and drawPatternDragCard paints what it returns. A layout whose drawn flag isn't set
 * means the area is too small, and the painter then leaves it untouched.
 */
#include "desktop/patterns/PatternDragCard.h"

#include "sequencer/realtime/BarGrid.h"
#include "ui/drawing/FittedLine.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace nolk::desktop
{
namespace
{
// At a height of 9 the text areas, at most h - 8 high, still have 1 pixel.
constexpr int minimumCardSize = 9;
constexpr int compactBelowHeight = 52;
// At 48 the miniature gets h - 40 = 8 pixels. Heights from 48 to 51 use the compact fonts and
// still show it.
constexpr int miniatureFromHeight = 48;

int roundToInt(double value)
{
    return static_cast<int>(std::lround(value));
}
} // namespace

juce::String patternDragCardMetaText(int bars, int signatureNumerator, int signatureDenominator)
{
    // The bar count is at least 1, as in the layout's span: 0 bars in 4/4 reads "1 BARS 4/4".
    return juce::String(std::max(1, bars)) + " BARS " + juce::String(signatureNumerator) + "/"
           + juce::String(signatureDenominator);
}

PatternDragCardLayout patternDragCardLayout(juce::Rectangle<int> area, int bars, int signatureNumerator,
                                            int signatureDenominator, const std::vector<PatternPreviewNote>& notes)
{
    PatternDragCardLayout layout;
    const int x = area.getX();
    const int y = area.getY();
    const int w = area.getWidth();
    const int h = area.getHeight();
    if (w < minimumCardSize || h < minimumCardSize)
        return layout;

    layout.drawn = true;
    layout.compact = h < compactBelowHeight;
    layout.nameFontHeight = layout.compact ? 9.5f : 10.5f;
    layout.metaFontHeight = layout.compact ? 8.5f : 9.5f;
    layout.nameArea = { x + 8, y + 4, std::max(0, w - 16), std::min(h - 8, 14) };
    const int metaHeight = std::min(h - 8, 13);
    layout.metaArea = { x + 8, y + h - 4 - metaHeight, std::max(0, w - 16), metaHeight };

    if (h < miniatureFromHeight || notes.empty())
        return layout;

    // Sits between the texts: the name ends at y + 18 and the meta line starts at y + h - 17,
    // while this runs from y + 21 to y + h - 19.
    const juce::Rectangle<int> miniature { x + 8, y + 21, std::max(0, w - 16), std::max(0, h - 40) };
    layout.miniatureArea = miniature;

    // Rows only for the lanes that occur, in ascending order.
    std::array<int, 16> rowOfLane {};
    rowOfLane.fill(-1);
    for (const auto& note : notes)
        rowOfLane[static_cast<std::size_t>(std::clamp(note.lane, 0, 15))] = 0;
    int rows = 0;
    // Lanes in use were marked 0 and now get their row number, so notes on lanes 2, 5 and 9 land
    // in rows 0, 1 and 2. Lanes outside 0..15 were clamped to the nearest end.
    for (auto& row : rowOfLane)
        if (row == 0)
            row = rows++;
    layout.rowCount = rows;
    const int rowCount = std::max(1, rows);

    const auto spanTicks = sequencer::patternLengthTicks(std::max(1, bars), signatureNumerator, signatureDenominator);
    // At least 1, because the notes are divided by it below.
    const double span = static_cast<double>(std::max<std::int64_t>(1, spanTicks));
    const double rowHeight = static_cast<double>(miniature.getHeight()) / rowCount;
    // About half a row: 60 pixels over 4 rows gives 15 each and a height of 7. With many rows the
    // minimum of 3 can make notes overlap.
    const int noteHeight = std::clamp(roundToInt(0.48 * rowHeight), 3, 9);
    const double miniatureWidth = miniature.getWidth();

    layout.noteRectangles.reserve(notes.size());
    for (const auto& note : notes)
    {
        const int row = rowOfLane[static_cast<std::size_t>(std::clamp(note.lane, 0, 15))];
        const int top = y + 21 + roundToInt(row * rowHeight + rowHeight / 2.0) - noteHeight / 2;
        const double start = std::clamp(static_cast<double>(note.tick), 0.0, span);
        // A length of 0 or less counts as one tick. The length is capped at the whole span, not at
        // what is left after the start, so a late note may reach past the right edge; the painter
        // clips it.
        const double length = note.length <= 0 ? 1.0 : std::min(static_cast<double>(note.length), span);
        const int left = x + 8 + roundToInt(start / span * miniatureWidth);
        const int scaled = roundToInt(length / span * miniatureWidth);
        // Takes off a pixel or two as a gap before the next note: 10 becomes 8 and 6 becomes 5,
        // but never less than 4, so short notes stay visible.
        const int width = scaled > 6 ? std::max(4, scaled - 2) : std::max(4, scaled - 1);
        layout.noteRectangles.emplace_back(left, top, width, noteHeight);
    }
    return layout;
}

void drawPatternDragCard(juce::Graphics& g, juce::Rectangle<int> area, const juce::String& name, int bars,
                         int signatureNumerator, int signatureDenominator, int groupIndex,
                         const std::vector<PatternPreviewNote>& notes, ui::ThemeSettings& theme, bool dragImage,
                         std::optional<juce::Colour> accentOverride)
{
    const auto layout = patternDragCardLayout(area, bars, signatureNumerator, signatureDenominator, notes);
    if (!layout.drawn)
        return;

    // groupIndex matters only when no override colour is given.
    const auto accent = accentOverride.value_or(patternGroupColour(groupIndex));
    // The half-pixel inset keeps the outline's stroke inside the area.
    const juce::Rectangle<float> box { static_cast<float>(area.getX()) + 0.5f, static_cast<float>(area.getY()) + 0.5f,
                                       static_cast<float>(std::max(0, area.getWidth() - 1)),
                                       static_cast<float>(std::max(0, area.getHeight() - 1)) };
    g.setColour(theme.colour(ui::ThemeColourRole::inactiveControlBackground).withAlpha(dragImage ? 0.68f : 1.0f));
    g.fillRoundedRectangle(box, 3.0f);
    g.setColour(accent.withAlpha(dragImage ? 0.82f : 0.98f));
    g.drawRoundedRectangle(box, 3.0f, dragImage ? 1.0f : 0.9f);

    g.setColour(theme.colour(ui::ThemeColourRole::primaryText).withAlpha(dragImage ? 0.82f : 1.0f));
    ui::drawFittedLine(g, name, layout.nameArea, monoFont(layout.nameFontHeight, juce::Font::bold), 1.0f,
                       juce::Justification::centredLeft);
    g.setColour(theme.colour(ui::ThemeColourRole::secondaryText).withAlpha(dragImage ? 0.7f : 1.0f));
    ui::drawLeftSpacedText(g, patternDragCardMetaText(bars, signatureNumerator, signatureDenominator), layout.metaArea,
                           monoFont(layout.metaFontHeight, juce::Font::bold), 1.0f);

    if (layout.noteRectangles.empty())
        return;
    // Restores the caller's clip region when the function returns.
    juce::Graphics::ScopedSaveState keep(g);
    g.reduceClipRegion(layout.miniatureArea);
    g.setColour(theme.colour(ui::ThemeColourRole::primaryText).withAlpha(dragImage ? 0.5f : 0.72f));
    for (const auto& rectangle : layout.noteRectangles)
        g.fillRect(rectangle);
}

} // namespace nolk::desktop
