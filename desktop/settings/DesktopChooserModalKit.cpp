/*
 * Computes the geometry of a chooser dialog, filters its plug-ins by search text and paints its
 * frame, section headers and scrolling lists. The functions keep no state: the caller holds the
 * match count and scroll offset and passes the same values to painting, hit areas and thumb.
 * Offsets are pixels from the top of the content and should go through clampChooserOffset or
 * chooserWheelOffset before use. Row geometry rests on the shared pitch and row height, so content
 * height, visible rows and thumb agree.
 */
#include "desktop/settings/DesktopChooserModalKit.h"

#include "desktop/settings/SettingsAreaCuts.h"
#include "platform/UnicodeText.h"
#include "ui/drawing/MonoFont.h"
#include "ui/drawing/SpacedText.h"
#include "ui/theme/ThemeSettings.h"

#include <algorithm>
#include <cmath>

namespace nolk::desktop
{

namespace
{
using Rect = juce::Rectangle<int>;
using R = ui::ThemeColourRole;

// Limits each inset to half the size, so a small area shrinks to nothing about its centre: 20 wide
// with an inset of 24 is inset by 10 and ends 0 wide.
Rect reducedClamped(Rect r, int dx, int dy)
{
    const int x = std::min(dx, r.getWidth() / 2);
    const int y = std::min(dy, r.getHeight() / 2);
    return r.reduced(x, y);
}
} // namespace

ChooserFrameLayout chooserFrameLayout(Rect bounds)
{
    ChooserFrameLayout l;
    // The panel keeps a margin of 24 on each side and stops growing at 640 by 720. Bounds of 1000
    // by 600 give 640 by 552.
    const int w = std::max(0, std::min(bounds.getWidth(), 688) - 48);
    const int h = std::max(0, std::min(bounds.getHeight(), 768) - 48);
    l.panel = Rect(bounds.getX() + (bounds.getWidth() - w) / 2, bounds.getY() + (bounds.getHeight() - h) / 2, w, h);
    // The cuts depend on their order, since each one shortens the area the next one uses. The
    // close button leaves the row first, so both titles stop short of it; the small title takes 16
    // of the 46 and the large one the other 30.
    auto header = reducedClamped(l.panel, 24, 18);
    l.headerRow = detail::takeTop(header, 46);
    auto titles = l.headerRow;
    l.closeButton = detail::takeRight(titles, 44);
    l.smallTitle = detail::takeTop(titles, 16);
    l.largeTitle = titles;
    // The inset of 78 is the header's 18 + 46 plus a gap of 14, and it applies at the bottom too.
    // A panel 720 high leaves 564 here, and 512 for the list after the search field and its gap.
    l.content = reducedClamped(l.panel, 24, 78);
    auto content = l.content;
    l.searchField = detail::takeTop(content, 38);
    detail::takeTop(content, 14);
    l.listArea = content;
    return l;
}

int chooserContentHeight(int matches) noexcept
{
    // Three matches give 3 * 40 - 6 = 114. No match still counts as one row, 34 high, which is
    // where the empty text is drawn.
    return std::max(matches, 1) * chooserRowPitch - (chooserRowPitch - chooserRowHeight);
}

int clampChooserOffset(int offset, int contentHeight, int listHeight) noexcept
{
    // The inner max keeps the upper bound from falling below zero when the content is shorter than
    // the list; std::clamp needs ordered bounds.
    return std::clamp(offset, 0, std::max(0, contentHeight - listHeight));
}

int chooserWheelOffset(int offset, const juce::MouseWheelDetails& wheel, int contentHeight, int listHeight) noexcept
{
    // The signs are negative because a positive deltaY means scrolling up, towards a smaller
    // offset: a deltaY of 0.5 moves it by -36. Both axes are added before rounding, so a sideways
    // wheel scrolls the list too.
    const auto step = static_cast<int>(std::lround(-48.0 * wheel.deltaX - 72.0 * wheel.deltaY));
    return clampChooserOffset(offset + step, contentHeight, listHeight);
}

juce::String chooserSearchQuery(const juce::TextEditor& field)
{
    return field.getText().trim().toLowerCase();
}

juce::String pluginChoiceDisplayName(const domain::ExternalPluginInsertState& plugin)
{
    return juce::String(plugin.descriptiveName.empty() ? plugin.name : plugin.descriptiveName);
}

// Expects a query already lower-cased, as chooserSearchQuery returns it, because only the
// plug-in's texts are lower-cased here. A query with a capital letter would match nothing.
bool pluginChoiceMatchesSearch(const domain::ExternalPluginInsertState& plugin, const juce::String& query)
{
    if (query.isEmpty())
        return true;
    for (const auto& text : { pluginChoiceDisplayName(plugin), juce::String(plugin.manufacturerName),
                              juce::String(plugin.formatName) })
        if (text.toLowerCase().contains(query))
            return true;
    return false;
}

void configureChooserSearchField(juce::TextEditor& field)
{
    field.setMultiLine(false);
    field.setReturnKeyStartsNewLine(false);
    field.setSelectAllWhenFocused(true);
    field.setJustification(juce::Justification::centredLeft);
    field.setFont(monoFont(13.0f, juce::Font::bold));
}

// Call again after a theme change: the editor stores the colour values, not the roles they came
// from.
void applyChooserSearchFieldTheme(juce::TextEditor& field, const ui::ThemeSettings& theme)
{
    field.setColour(juce::TextEditor::backgroundColourId, theme.colour(R::inactiveControlBackground).withMultipliedAlpha(0.86f));
    field.setColour(juce::TextEditor::outlineColourId, theme.colour(R::panelBorder).withMultipliedAlpha(0.82f));
    field.setColour(juce::TextEditor::focusedOutlineColourId, theme.colour(R::accent).withMultipliedAlpha(0.92f));
    field.setColour(juce::TextEditor::textColourId, theme.colour(R::primaryText));
    field.setColour(juce::TextEditor::highlightColourId, theme.colour(R::accent).withMultipliedAlpha(0.34f));
    field.setColour(juce::TextEditor::highlightedTextColourId, theme.colour(R::selectedControlText));
    field.setTextToShowWhenEmpty("SEARCH", theme.colour(R::secondaryText).withMultipliedAlpha(0.64f));
    // The field keeps the text's colour for what is already typed: set it again.
    field.applyColourToAllText(theme.colour(R::primaryText));
    field.repaint();
}

void paintChooserFrame(juce::Graphics& g, const ui::ThemeSettings& theme, const ChooserFrameLayout& layout, Rect bounds,
                       const juce::String& smallTitle, const juce::String& largeTitle)
{
    g.setColour(theme.colour(R::appBackground).withMultipliedAlpha(0.76f));
    g.fillRect(bounds);
    const auto panel = layout.panel.toFloat();
    g.setColour(theme.colour(R::modalBackground));
    g.fillRoundedRectangle(panel, 5.0f);
    g.setColour(theme.colour(R::modalBorder));
    g.drawRoundedRectangle(panel.reduced(0.5f), 5.0f, 1.0f);
    g.setColour(theme.colour(R::accent));
    drawLeftSpacedText(g, smallTitle, layout.smallTitle, monoFont(13.0f, juce::Font::bold), 1.0f);
    g.setColour(theme.colour(R::primaryText));
    drawLeftSpacedText(g, largeTitle, layout.largeTitle, monoFont(22.0f, juce::Font::bold), 1.0f);
    g.setFont(monoFont(18.0f, juce::Font::bold));
    g.drawText("X", layout.closeButton, juce::Justification::centred, false);
}

void paintChooserSectionHeader(juce::Graphics& g, const ui::ThemeSettings& theme, Rect box, const juce::String& text,
                               ChooserChevron chevron)
{
    if (box.isEmpty())
        return;
    const auto inset = box.toFloat().reduced(0.5f);
    g.setColour(theme.colour(R::inactiveControlBackground).withMultipliedAlpha(0.62f));
    g.fillRoundedRectangle(inset, 2.0f);
    g.setColour(theme.colour(R::panelBorder).withMultipliedAlpha(0.82f));
    g.drawRoundedRectangle(inset, 2.0f, 0.8f);
    const int x = box.getX(), y = box.getY(), w = box.getWidth(), h = box.getHeight();
    g.setColour(theme.colour(R::accent));
    if (chevron == ChooserChevron::none)
    {
        drawLeftSpacedText(g, text, box.reduced(12, 0), monoFont(13.0f, juce::Font::bold), 1.0f);
        return;
    }
    const int side = std::min(w, 30);
    // The text starts 4 after the chevron's column and ends 4 before the right edge: a box 300
    // wide puts it at 34 with a width of 262.
    drawLeftSpacedText(g, text, Rect(x + side + 4, y, std::max(0, w - side - 8), h), monoFont(13.0f, juce::Font::bold),
                       1.0f);
    const auto area = juce::Rectangle<float>(static_cast<float>(x + 9), static_cast<float>(y + 7),
                                             static_cast<float>(std::max(0, side - 18)), static_cast<float>(std::max(0, h - 14)));
    // The radius follows the smaller side, so the triangle keeps its shape: a 30 by 34 column
    // leaves 12 by 20 and a radius of 6. Collapsed points right, expanded points down.
    const float r = std::min(area.getWidth(), area.getHeight()) / 2.0f;
    const auto c = area.getCentre();
    juce::Path triangle;
    if (chevron == ChooserChevron::collapsed)
        triangle.addTriangle(c.x - 0.45f * r, c.y - r, c.x - 0.45f * r, c.y + r, c.x + 0.7f * r, c.y);
    else
        triangle.addTriangle(c.x - r, c.y - 0.35f * r, c.x + r, c.y - 0.35f * r, c.x, c.y + 0.7f * r);
    g.setColour(theme.colour(R::secondaryText));
    g.fillPath(triangle);
}

std::vector<ChooserVisibleRow> chooserVisibleRows(Rect list, int matches, int offset)
{
    std::vector<ChooserVisibleRow> rows;
    if (list.isEmpty() || matches <= 0)
        return rows;
    // Only the rows that overlap the list: start from the first one the offset leaves in view.
    const int first = std::max(0, (offset - chooserRowHeight) / chooserRowPitch);
    for (int k = first; k < matches; ++k)
    {
        const Rect row(list.getX(), list.getY() - offset + chooserRowPitch * k, list.getWidth(), chooserRowHeight);
        if (row.getY() >= list.getBottom())
            break;
        // Cutting the row to the list keeps a half-scrolled row from taking clicks beyond the
        // list's edge.
        const auto visible = row.getIntersection(list);
        if (visible.isEmpty())
            continue;
        rows.push_back({ k, visible });
    }
    return rows;
}

juce::Rectangle<float> chooserScrollThumb(Rect list, int contentHeight, int offset)
{
    const int listHeight = list.getHeight();
    // Past this check the content is taller than the list, so the division by their difference
    // below can't be by zero.
    if (listHeight >= contentHeight || list.isEmpty())
        return {};
    const auto track = Rect(list.getRight() - 9, list.getY(), 9, listHeight).reduced(2, 3).toFloat();
    // The thumb covers the same share of the track as the list does of the content, but at least
    // 20. A list of 512 with 20 rows has 794 of content and a track of 506, so the thumb is about
    // 326 and travels about 180. The largest offset, 282, puts its end at the track's end.
    const float thumbHeight = std::max(20.0f, static_cast<float>(listHeight) / static_cast<float>(contentHeight)
                                                  * track.getHeight());
    const float travel = std::max(0.0f, track.getHeight() - thumbHeight);
    const float top = track.getY()
                      + static_cast<float>(offset) / static_cast<float>(contentHeight - listHeight) * travel;
    return { track.getX(), top, track.getWidth(), thumbHeight };
}

// Returns the rows just painted so that the caller can map clicks to matches. The enabled flag
// changes only the colours: a disabled list still returns its rows, and the caller decides what a
// click on them does.
std::vector<ChooserVisibleRow> paintChooserList(juce::Graphics& g, const ui::ThemeSettings& theme, Rect list,
                                                int matches, int offset,
                                                const std::function<juce::String(int)>& rowText, bool enabled,
                                                const juce::String& emptyText)
{
    if (list.isEmpty())
        return {};
    g.setColour(theme.colour(R::appBackground).withMultipliedAlpha(0.24f));
    g.fillRoundedRectangle(list.toFloat(), 2.0f);
    g.setColour(theme.colour(R::panelBorder).withMultipliedAlpha(0.38f));
    g.drawRoundedRectangle(list.toFloat().reduced(0.5f), 2.0f, 0.7f);
    if (matches <= 0)
    {
        g.setColour(theme.colour(R::secondaryText).withMultipliedAlpha(0.54f));
        drawLeftSpacedText(g, emptyText, list.withHeight(std::min(chooserRowHeight, list.getHeight())).reduced(12, 0),
                           monoFont(12.4f, juce::Font::bold), 1.0f);
        return {};
    }
    auto rows = chooserVisibleRows(list, matches, offset);
    {
        juce::Graphics::ScopedSaveState clip(g);
        g.reduceClipRegion(list);
        const auto font = monoFont(13.4f, juce::Font::bold);
        for (const auto& row : rows)
        {
            // Uses the whole row, not the cut hitArea: a partly scrolled row keeps its full shape
            // and text position, and the clip region hides what sticks out.
            const Rect box(list.getX(), list.getY() - offset + chooserRowPitch * row.index, list.getWidth(),
                           chooserRowHeight);
            g.setColour(theme.colour(R::inactiveControlBackground).withMultipliedAlpha(enabled ? 1.0f : 0.35f));
            g.fillRoundedRectangle(box.toFloat(), 2.0f);
            g.setColour(theme.colour(R::panelBorder).withMultipliedAlpha(enabled ? 0.86f : 0.35f));
            g.drawRoundedRectangle(box.toFloat().reduced(0.5f), 2.0f, 0.8f);
            g.setColour(theme.colour(enabled ? R::primaryText : R::secondaryText));
            drawLeftSpacedText(g, platform::upperCaseText(rowText(row.index)), box.reduced(12, 0), font, 1.0f);
        }
    }
    const int contentHeight = chooserContentHeight(matches);
    const auto thumb = chooserScrollThumb(list, contentHeight, offset);
    if (!thumb.isEmpty())
    {
        // Has to stay the same rectangle as the track in chooserScrollThumb, or the thumb would
        // run beside or past it.
        const auto track = Rect(list.getRight() - 9, list.getY(), 9, list.getHeight()).reduced(2, 3).toFloat();
        g.setColour(theme.colour(R::panelBorder).withMultipliedAlpha(0.32f));
        g.fillRoundedRectangle(track, 2.0f);
        g.setColour(theme.colour(R::accent).withMultipliedAlpha(0.72f));
        g.fillRoundedRectangle(thumb, 2.0f);
    }
    return rows;
}

} // namespace nolk::desktop
