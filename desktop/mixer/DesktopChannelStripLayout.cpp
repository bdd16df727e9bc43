/*
 * Turns a strip's size, levels and scroll offset into rectangles, fractions, texts and row
 * indices, without keeping any state. The results nest: computeRegions splits the strip, then
 * faderParts, channelButtons and insertSectionParts divide single regions, and the insert
 * functions work inside the resulting list. The compact flag selects between two sets of pixel
 * sizes and must be the same in all calls for one strip, or drawing and hit testing drift apart.
 * List functions take the same row count and scroll offset for the same reason.
 */
#include "desktop/mixer/DesktopChannelStripLayout.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop::channelstrip
{
namespace
{

int pick(bool compact, int normal, int small) noexcept
{
    return compact ? small : normal;
}

// Rounds to the nearest whole number, with halves going away from zero.
int roundedTenths(float value) noexcept
{
    return static_cast<int>(std::lround(value));
}

} // namespace

bool isCompact(int width, int height) noexcept
{
    // A strip of 68 by 300 is the smallest that gets the normal sizes.
    return height < 300 || width < 68;
}

// Cuts the name box from the bottom, then inserts, sends and pan from the top, then the buttons
// from the bottom; the fader gets what is left. JUCE limits each cut to the space available, so
// heights do not go negative.
Regions computeRegions(juce::Rectangle<int> bounds, bool hasSends, bool compact)
{
    Regions regions;
    const auto horizontal = pick(compact, 5, 4);
    const auto vertical = pick(compact, 6, 5);
    auto inner = juce::Rectangle<int>(bounds.getX() + horizontal, bounds.getY() + vertical,
                                      std::max(0, bounds.getWidth() - 2 * horizontal),
                                      std::max(0, bounds.getHeight() - 2 * vertical));
    const auto gap = pick(compact, 6, 4);
    const auto halfGap = pick(compact, 3, 2);

    regions.nameBox = inner.removeFromBottom(std::min(inner.getHeight(), pick(compact, 27, 23)));
    inner.removeFromBottom(gap);
    const auto remaining = static_cast<float>(inner.getHeight());

    const auto inserts0 = std::clamp(roundedTenths(0.3f * remaining), pick(compact, 64, 48), pick(compact, 112, 76));
    const auto sends0 = hasSends
                            ? std::clamp(roundedTenths(0.14f * remaining), pick(compact, 35, 29), pick(compact, 46, 38))
                            : 0;
    const auto pan0 = std::clamp(roundedTenths(0.12f * remaining), pick(compact, 32, 27), pick(compact, 40, 34));
    // What inserts may take while 103 px stay free for fader, 4 px gap and 21 px button row. A
    // normal strip 304 px high with sends has 259 px here: inserts would like 78, but rest is 259
    // - 103 - 3 - 36 - 32 - 12 = 73, so they get 73 and the fader 78.
    const auto rest = inner.getHeight() - pick(compact, 103, 75) - (hasSends ? halfGap : 0) - sends0 - pan0 - 2 * gap;
    // The lower limit of 52 or 38 wins over rest on short strips, and the fader then shrinks
    // instead.
    const auto insertsHeight = std::min({ inner.getHeight(), inserts0, std::max(pick(compact, 52, 38), rest) });

    regions.inserts = inner.removeFromTop(insertsHeight);
    inner.removeFromTop(gap);
    if (hasSends)
    {
        // Removed even when too small for two rows, so pan does not move up; sendA and sendB then
        // stay empty.
        const auto block = inner.removeFromTop(sends0);
        inner.removeFromTop(halfGap);
        if (block.getHeight() >= 20 && block.getWidth() >= 22)
        {
            const auto rowGap = pick(compact, 2, 1);
            auto rows = block;
            // An odd pixel goes to the second row: a 35 px block gives 16 and 17.
            regions.sendA = rows.removeFromTop((block.getHeight() - rowGap) / 2);
            rows.removeFromTop(rowGap);
            regions.sendB = rows;
        }
    }
    regions.pan = inner.removeFromTop(pan0);
    inner.removeFromTop(gap);
    regions.buttonRow = inner.removeFromBottom(std::min(inner.getHeight(), pick(compact, 21, 18)));
    inner.removeFromBottom(pick(compact, 4, 3));
    regions.faderArea = inner;
    return regions;
}

// Two straight segments meeting at -50 dB: the upper 62 dB share 0.8 of the track and the lower 46
// dB only 0.2. So 0 dB lies at 12 / 62 * 0.8 = 0.155 and -73 dB at 0.9.
float faderFractionForDecibels(float decibels) noexcept
{
    const auto d = std::clamp(decibels, minimumDecibels, maximumDecibels);
    if (d >= -50.0f)
        return std::clamp((12.0f - d) / 62.0f * 0.8f, 0.0f, 0.8f);
    return std::clamp(0.8f + (-50.0f - d) / 46.0f * 0.2f, 0.8f, 1.0f);
}

// Inverse of faderFractionForDecibels; the break at 0.8 and both spans must change together with
// it. 0.4 gives -19 dB, 0.9 gives -73 dB.
float decibelsForFaderFraction(float fraction) noexcept
{
    const auto f = std::clamp(fraction, 0.0f, 1.0f);
    if (f <= 0.8f)
        return 12.0f - f / 0.8f * 62.0f;
    return -50.0f - (f - 0.8f) / 0.2f * 46.0f;
}

int readoutHeight(bool compact) noexcept
{
    return pick(compact, 18, 14);
}

juce::String readoutText(float decibels)
{
    // Such levels round to zero at one decimal, and a negative one would show a stray minus sign.
    if (std::abs(decibels) < 0.05f)
        return "0dB";
    return juce::String(decibels, 1) + "dB";
}

juce::String volumeEditText(float decibels)
{
    // Same threshold as readoutText, so the editor opens with the number on display.
    if (std::abs(decibels) < 0.05f)
        return "0";
    return juce::String(decibels, 1);
}

int meterWidth(int faderAreaWidth, bool compact) noexcept
{
    // At 40 px a quarter is also 10, so the width does not jump there.
    if (faderAreaWidth < 40)
        return 10;
    return std::min(faderAreaWidth / 4, pick(compact, 18, 14));
}

FaderParts faderParts(juce::Rectangle<int> area, bool compact)
{
    FaderParts parts;
    // Below this size all parts stay empty. At 24 px a normal strip still leaves 24 - 10 - 6 = 8
    // px for the column.
    if (area.getWidth() < 24 || area.getHeight() < 28)
        return parts;
    auto rest = area;
    parts.readout = rest.removeFromTop(readoutHeight(compact));
    parts.meter = rest.removeFromLeft(meterWidth(area.getWidth(), compact));
    rest.removeFromLeft(pick(compact, 6, 4));
    parts.column = rest;
    return parts;
}

juce::Rectangle<float> faderCapBounds(juce::Rectangle<int> column, float decibels, bool compact)
{
    // The cap's centre travels between 6 px from the top and 6 px from the bottom.
    const auto length = static_cast<float>(column.getHeight() - 12);
    const auto centreY = static_cast<float>(column.getY() + 6) + faderFractionForDecibels(decibels) * length;
    const auto width = static_cast<float>(std::min(column.getWidth() - 7, pick(compact, 24, 19)));
    const auto height = static_cast<float>(pick(compact, 13, 10));
    const auto cap = juce::Rectangle<float>(width, height).withCentre({ column.toFloat().getCentreX(), centreY });
    // The normal cap is 13 px high, so at either end it would stick out by half a pixel; it is
    // trimmed to 1 px inside the column.
    return cap.getIntersection(column.reduced(1).toFloat());
}

juce::String panLabel(float pan)
{
    // Without this band tiny offsets would read as L1 or R2. Beyond it, -0.25 gives L25.
    if (std::abs(pan) < 0.02f)
        return "C";
    return juce::String(pan < 0.0f ? "L" : "R") + juce::String(static_cast<int>(std::lround(std::abs(pan) * 100.0f)));
}

int sendLabelColumn(bool compact) noexcept
{
    return pick(compact, 12, 10);
}

ButtonRects channelButtons(juce::Rectangle<int> row, bool hasSolo, bool compact)
{
    ButtonRects buttons;
    if (row.getWidth() < 34 || row.getHeight() < 14)
        return buttons;
    const auto gap = pick(compact, 3, 2);
    const auto top = row.getY() + pick(compact, 2, 1);
    const auto height = row.getHeight() - pick(compact, 4, 2);
    // Mute keeps its half even without solo, and solo takes the odd pixel: 70 px wide gives 33 and
    // 34 with a 3 px gap.
    const auto muteWidth = (row.getWidth() - gap) / 2;
    buttons.mute = { row.getX(), top, muteWidth, height };
    if (hasSolo)
        buttons.solo = { row.getX() + muteWidth + gap, top, row.getWidth() - muteWidth - gap, height };
    return buttons;
}

InsertMetrics insertMetrics(bool compact) noexcept
{
    // Pitch must equal row height plus gap, as hit testing relies on it. The wheel step is two
    // pitches, and the header height repeats the one in insertSectionParts.
    return compact ? InsertMetrics { 15, 2, 17, 16, 34 } : InsertMetrics { 18, 3, 21, 19, 42 };
}

int insertContentHeight(int rows, bool compact) noexcept
{
    if (rows <= 0)
        return 0;
    const auto metrics = insertMetrics(compact);
    // No gap follows the last row: 5 normal rows take 90 + 12 = 102 px.
    return metrics.rowHeight * rows + metrics.gap * (rows - 1);
}

int maximumInsertScroll(int rows, int listHeight, bool compact) noexcept
{
    return std::max(0, insertContentHeight(rows, compact) - std::max(0, listHeight - 4));
}

juce::Rectangle<int> insertThumbBounds(juce::Rectangle<int> list, int rows, int offset, bool compact)
{
    const auto visible = std::max(0, list.getHeight() - 4);
    const auto content = insertContentHeight(rows, compact);
    // Also guarantees content > visible, so the division by their difference below is valid.
    if (visible >= content || list.getWidth() < 5)
        return {};
    const auto v = static_cast<double>(visible);
    // The thumb's share of the height equals the visible share of the content: 60 * 60 / 102 gives
    // 35. Taking min(8, visible) keeps the clamp limits in order for tiny lists.
    const auto thumbHeight = std::clamp(static_cast<int>(std::lround(v * v / content)), std::min(8, visible), visible);
    const auto column = std::min(list.getWidth() - 4, 6);
    const auto x = list.getX() + (list.getWidth() - 4) - column + column / 2 + 1;
    const auto y = list.getY() + 2
                   + static_cast<int>(std::lround(static_cast<double>(offset) * (visible - thumbHeight) / (content - visible)));
    return { x, y, 2, thumbHeight };
}

InsertSectionParts insertSectionParts(juce::Rectangle<int> section, bool framed, bool addEnabled, bool compact)
{
    InsertSectionParts parts;
    if (section.getHeight() < 18 || section.getWidth() < 20)
        return parts;
    auto area = framed ? section.reduced(1) : section;
    parts.header = area.removeFromTop(std::min(area.getHeight(), pick(compact, 19, 16)));
    const auto inset = pick(compact, 5, 4);
    const auto innerWidth = std::max(0, parts.header.getWidth() - 2 * inset);
    const auto buttonWidth = std::min(innerWidth, pick(compact, 14, 12));
    if (addEnabled)
        parts.addButton = { parts.header.getX() + inset + innerWidth - buttonWidth, parts.header.getY(), buttonWidth,
                            parts.header.getHeight() };
    // The list's margins use up 4 px, so anything lower has no room for content.
    if (area.getHeight() >= 5)
        parts.list = area;
    return parts;
}

juce::Rectangle<int> insertRowsArea(juce::Rectangle<int> list, bool compact)
{
    return list.reduced(list.getHeight() - 4 >= insertMetrics(compact).rowHeight ? 2 : 1);
}

juce::Rectangle<int> insertRowBounds(juce::Rectangle<int> list, int row, int offset, bool compact)
{
    const auto area = insertRowsArea(list, compact);
    const auto metrics = insertMetrics(compact);
    // Leaves 6 px on the right for the scroll column.
    const auto width = area.getWidth() - 6 < 7 ? 0 : area.getWidth() - 6;
    return { area.getX(), area.getY() - offset + row * metrics.pitch, width, metrics.rowHeight };
}

juce::Rectangle<int> insertRemoveButton(juce::Rectangle<int> row, bool compact)
{
    const auto textInset = pick(compact, 4, 3);
    const auto innerWidth = std::max(0, row.getWidth() - 2 * textInset);
    const auto width = std::min(innerWidth, pick(compact, 13, 11));
    return { row.getX() + textInset + innerWidth - width, row.getY() + pick(compact, 3, 2), width,
             row.getHeight() - pick(compact, 6, 4) };
}

int insertRowAt(juce::Rectangle<int> list, int rows, int offset, juce::Point<int> point, bool compact)
{
    if (!list.contains(point) || rows <= 0)
        return -1;
    if (point.x < list.getX() + 2 || point.x >= list.getX() + std::max(list.getWidth() - 4, 6) - 4)
        return -1;
    const auto metrics = insertMetrics(compact);
    const auto m = point.y + offset - list.getY() - 2;
    // Division truncates towards zero, so a point just above the first row would otherwise count
    // as row 0.
    if (m < 0)
        return -1;
    const auto row = m / metrics.pitch;
    // Points in the gap below a row hit nothing. At normal size m = 38 is row 1 with remainder 17,
    // but m = 39 has remainder 18 and returns -1.
    if (row >= rows || m % metrics.pitch >= metrics.rowHeight)
        return -1;
    return row;
}

int insertDropIndexAt(juce::Rectangle<int> list, int rows, int offset, juce::Point<int> point, bool compact)
{
    if (!list.contains(point))
        return -1;
    if (rows <= 0)
        return 0;
    const auto metrics = insertMetrics(compact);
    const auto m = point.y + offset - list.getY() - 2;
    const auto middle = pick(compact, 9, 7);
    int index = 0;
    // Counts the rows whose middle is at or above the point, giving 0 to rows. At normal size m =
    // 29 gives 1 and m = 30 gives 2, since row 1 has its middle at 21 + 9.
    while (index < rows && index * metrics.pitch + middle <= m)
        ++index;
    return index;
}

// Covers the full height and not just the thumb, so insertMouseDown also catches presses above and
// below it.
juce::Rectangle<int> insertScrollColumn(juce::Rectangle<int> list)
{
    const auto inner = list.getWidth() - 4;
    const auto column = std::min(inner, 6);
    return { list.getX() + 2 + inner - column, list.getY() + 2, column, std::max(0, list.getHeight() - 4) };
}

} // namespace nolk::desktop::channelstrip
