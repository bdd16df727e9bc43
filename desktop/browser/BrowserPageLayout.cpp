/*
 * Works out the page's rectangles in whole pixels by handing out what is left of each column: a
 * part takes its wished size or the remainder, so in a small window later parts shrink to zero
 * instead of going negative. Tag chips flow left to right and wrap, while row chips fill from the
 * right. The row functions repeat the list content's own arithmetic, so the two must change
 * together.
 */
#include "desktop/browser/BrowserPageLayout.h"

#include "ui/layout/DesktopPadsWorkspaceLayoutMetrics.h"

#include <algorithm>

namespace nolk::desktop
{

namespace
{
// The page keeps the PADS page's margins, so its grid sits where the PADS page shows it.
constexpr int horizontalMargin = 14;
constexpr int verticalMargin = 12;
constexpr int categoryGap = 6;
constexpr int titleLineHeight = 28;
constexpr int searchBoxMinimumWidth = 124;
constexpr int searchBoxMaximumWidth = 188;
constexpr int chipHeight = 24;
// Chip height plus 8, which makes the gap between rows equal to chipGap.
constexpr int chipRowPitch = 32;
constexpr int chipGap = 8;
} // namespace

BrowserPageLayout BrowserPageLayout::compute(juce::Rectangle<int> b)
{
    BrowserPageLayout layout;
    const auto metrics = ui::calculateDesktopPadsWorkspaceLayoutMetrics(
        { b.getX() + horizontalMargin, b.getY() + verticalMargin, std::max(b.getWidth() - 2 * horizontalMargin, 0),
          std::max(b.getHeight() - 2 * verticalMargin, 0) },
        false);
    layout.padColumn = metrics.padColumn;
    // Shifts the full-size page so that its pad column lands on the clip's origin: with bounds at
    // x 100 and the column at 114, the page sits at -14.
    layout.padsPageInClip = { b.getX() - metrics.padColumn.getX(), b.getY() - metrics.padColumn.getY(), b.getWidth(),
                              b.getHeight() };

    const auto middle = metrics.detailsColumn;
    const int x = middle.getX() + 2;
    const int m = std::max(middle.getWidth() - 4, 0);
    int r = std::max(middle.getHeight(), 0);
    const int y = middle.getY();

    const int h1 = std::min(r, metrics.topBarHeight);
    // A width of 600 gives (600 - 54) / 10 = 54 px a button and leaves 6 px unused at the right.
    // Below 54 px the sum turns negative and the width is held at zero.
    const int buttonWidth = std::max((m - categoryGap * (categoryCount - 1)) / categoryCount, 0);
    int left = m;
    int bx = x;
    for (auto& button : layout.categoryButtons)
    {
        const int w = std::min(buttonWidth, left);
        button = { bx, y, w, h1 };
        bx += w;
        left -= w;
        const int gap = std::min(left, categoryGap);
        bx += gap;
        left -= gap;
    }
    r -= h1;

    const int g = std::min(r, 12);
    const int y2 = y + h1 + g;
    r -= g;
    const int h2 = std::min(r, titleLineHeight);
    // A third of the width, held between 124 and 188 but never above the width itself: 300 gives
    // 124, 480 gives 160, 900 gives 188.
    const int sw = std::min({ std::max(m / 3, searchBoxMinimumWidth), m, searchBoxMaximumWidth });
    layout.searchBox = { x + m - sw, y2, sw, h2 };
    layout.title = { x, y2, (m - sw) - std::min(m - sw, 10), h2 };
    const int g2 = std::min(r - h2, 8);
    layout.listViewport = { x, y2 + h2 + g2, m, r - h2 - g2 };

    const auto right = metrics.sideColumn;
    const int rx = right.getX() + 2;
    const int rw = std::max(right.getWidth() - 4, 0);
    const int q = std::max(right.getHeight(), 0);
    // Keeps 86 px below the preview: 14 gap, 16 label, 10 gap and 46 for tags. A column of 200
    // gives a preview of 114; from 284 on it stays at 198 and the tag area gets the rest.
    const int hp = std::min({ std::max(q - 86, 0), q, 198 });
    layout.previewPanel = { rx, right.getY(), rw, hp };
    const int gapBelowPreview = std::min(q - hp, 14);
    const int afterPreview = q - hp - gapBelowPreview;
    const int labelY = right.getY() + hp + gapBelowPreview;
    const int hl = std::min(afterPreview, 16);
    layout.tagsLabel = { rx, labelY, rw, hl };
    const int gapBelowLabel = std::min(afterPreview - hl, 10);
    layout.tagViewport = { rx, labelY + hl + gapBelowLabel, rw, afterPreview - hl - gapBelowLabel };
    return layout;
}

int BrowserPageLayout::listContentHeight(int viewportHeight, int entryCount)
{
    // Ten entries need 8 + 420 = 428 px. If this came out lower than what rebuildRows uses up, the
    // last rows would be squeezed.
    return std::max(viewportHeight, 2 * rowInset + rowPitch * std::max(entryCount, 0));
}

juce::Range<int> BrowserPageLayout::rowScrollSlot(int index)
{
    // Row 2 gives 88 to 130, the slot that rebuildRows cuts for it before insetting the button.
    // The index isn't checked against the list.
    return { rowPitch * index + rowInset, rowPitch * index + rowInset + rowPitch };
}

int BrowserTagChipLayout::chipWidth(int labelLength)
{
    if (labelLength < 5)
        return 68;
    // Joins the fixed width without a jump: 5 letters give 68, 10 give 108, and longer labels stay
    // at 112.
    if (labelLength <= 10)
        return 8 * labelLength + 28;
    return 112;
}

BrowserTagChipLayout BrowserTagChipLayout::compute(const std::vector<int>& labelLengths, int width, bool addChipEditing)
{
    BrowserTagChipLayout layout;
    int x = 0;
    int y = 0;
    for (const auto length : labelLengths)
    {
        const int w = chipWidth(length);
        // A chip wider than the area stays at the start of its row, since wrapping it would only
        // leave an empty row above. At width 200, three 68 px chips start at 0 and 76, then at 0
        // one row down.
        if (x > 0 && x + w > width)
        {
            y += chipRowPitch;
            x = 0;
        }
        layout.chips.emplace_back(x, y, w, chipHeight);
        x += w + chipGap;
    }
    const int addWidth = addChipEditing ? 98 : 34;
    // x is zero here only when there are no labels, so the add chip then takes the first place
    // even if it is too wide.
    if (x == 0 || x + addWidth <= width)
        layout.addChip = { x, y, addWidth, chipHeight };
    else
        layout.addChip = { 0, y + chipRowPitch, addWidth, chipHeight };
    layout.height = layout.addChip.getY() + chipHeight;
    return layout;
}

int BrowserRowTagChips::reservedWidth(const std::vector<juce::String>& tags, int available)
{
    int total = 0;
    // Each tag counts 6 px more than chipRects draws, for the gap. Tags of 3 and 5 letters reserve
    // 52 + 59 = 111 but cover 105, which leaves 6 px between caption and chips.
    for (const auto& tag : tags)
        total += tag.length() < 4 ? 52 : std::min(7 * tag.length(), 58) + 24;
    return std::clamp(total, 0, std::max(available, 0));
}

std::vector<juce::Rectangle<float>> BrowserRowTagChips::chipRects(juce::Rectangle<int> area,
                                                                  const std::vector<juce::String>& tags)
{
    std::vector<juce::Rectangle<float>> rects;
    int c = area.getWidth();
    for (auto tag = tags.rbegin(); tag != tags.rend() && c > 0; ++tag)
    {
        const int wanted = tag->length() < 4 ? 46 : std::min(7 * tag->length(), 58) + 18;
        const int e = std::min(wanted, c);
        // The half-pixel offsets centre a one-pixel outline on the pixels. In a width of 100, two
        // 46 px chips start at 54.5 and 2.5; a chip with less room is cut to what remains, and
        // further tags are left out.
        rects.emplace_back(static_cast<float>(area.getX() + c - e) + 0.5f,
                           static_cast<float>(area.getY()) + static_cast<float>(area.getHeight()) / 2.0f - 10.0f + 0.5f,
                           static_cast<float>(std::max(e - 1, 0)), 19.0f);
        c -= e + std::min(c - e, 6);
    }
    return rects;
}

} // namespace nolk::desktop
