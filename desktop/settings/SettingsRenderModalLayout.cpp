// Where the render dialog's controls go: title row, RANGE and TYPE, then either the stem list
// over the lower rows pushed to the bottom 250 pixels, or the lower rows right under RANGE.
#include "desktop/settings/SettingsRenderModal.h"
#include "desktop/settings/SettingsRenderStemRows.h"

namespace nolk::desktop
{
namespace
{
// Takes pixels from the top of what height remains: the amount taken, never more than is left.
struct Column
{
    int top;
    int remaining;

    // With 30 pixels left, take(40) returns 30 and each later call returns 0, so in a window that
    // is too low the last rows shrink to nothing instead of leaving the panel.
    int take(int amount)
    {
        const auto taken = std::min(amount, remaining);
        remaining -= taken;
        top += taken;
        return taken;
    }
};
} // namespace

// Depends on request.type as well as on the size, so it must run again after the type changes;
// refreshControls() sees to that.
void SettingsRenderModal::resized()
{
    const auto bounds = getLocalBounds();
    const auto x = bounds.getX();
    const auto w = bounds.getWidth();
    const auto h = bounds.getHeight();
    // A width of 600 gives a panel of 532 and a content width of 500, from 50 to 550.
    const auto panelWidth = std::max(32, w - 68);
    const auto c = panelWidth - 32;
    const auto left = x + 50;
    const auto right = left + c;
    Column column { bounds.getY() + 44, std::max(32, h - 56) - 32 };

    auto rowTop = column.top;
    const auto t = column.take(40);
    const auto cb = std::min(c, 40);
    closeButton.setBounds(right - cb, rowTop, cb, t);
    titleBounds = { left, rowTop, c - cb, t };
    column.take(10);

    rowTop = column.top;
    const auto r = column.take(60);
    // Half the content less a gap of 10: for a panel of 532, TYPE gets 245 and RANGE 500 - 245 -
    // 10 = 245.
    const auto hw = std::min(c, (panelWidth - 42) / 2);
    typeButton.setBounds(right - hw, rowTop, hw, r);
    rangeButton.setBounds(left, rowTop, c - hw - std::min(c - hw, 10), r);
    column.take(12);
    stemsLabelBounds = {};

    const auto stems = request.type == ui::SettingsRenderType::stems;
    juce::Rectangle<int> lower;
    if (stems)
    {
        // 250 is the sum of the lower rows and their gaps: 60 + 10 + 60 + 10 + 60 + 12 + 38.
        // Changing one of them means changing this too.
        const auto lh = std::min(250, column.remaining);
        lower = { left, column.top + column.remaining - lh, c, lh };
        column.remaining -= lh;
        // A gap between the stem list and the lower rows.
        column.remaining -= std::min(12, column.remaining);
        rowTop = column.top;
        const auto lb = column.take(22);
        stemsLabelBounds = { left, rowTop, c, lb };
        column.take(6);
        stemViewport.setBounds(left, column.top, c, column.remaining);
    }
    else
    {
        stemViewport.setBounds({});
        lower = { left, column.top, c, column.remaining };
    }

    const auto ax = lower.getX();
    const auto aw = lower.getWidth();
    Column area { lower.getY(), lower.getHeight() };
    rowTop = area.top;
    destinationButton.setBounds(ax, rowTop, aw, area.take(60));
    area.take(10);
    rowTop = area.top;
    const auto s = area.take(60);
    // The two field rows share this split. With an odd width of 501, hv is 245 and the other
    // column 246, so the spare pixel goes to FILE TYPE and SAMPLE RATE.
    const auto hv = std::min(aw, (aw - 10) / 2);
    const auto g = std::min(aw - hv, 10);
    nameEditor.setBounds(ax, rowTop + 1, std::max(0, hv), std::max(0, s - 2));
    fileTypeButton.setBounds(ax + hv + g, rowTop, aw - hv - g, s);
    area.take(10);
    rowTop = area.top;
    const auto u = area.take(60);
    sampleRateButton.setBounds(ax, rowTop, aw - hv - g, u);
    bitRateButton.setBounds(ax + aw - hv, rowTop, hv, u);
    area.take(12);
    rowTop = area.top;
    const auto b = area.take(38);
    const auto rw = std::min(aw, 118);
    renderButton.setBounds(ax + aw - rw, rowTop, rw, b);
    const auto k = aw - rw - std::min(aw - rw, 10);
    const auto cw = std::min(k, 118);
    cancelButton.setBounds(ax + k - cw, rowTop, cw, b);

    stemViewport.setVisible(stems);
    // Only now, because the rows take their width and least height from the viewport's new bounds.
    if (stems)
        layoutStemRows();
}

void SettingsRenderModal::layoutStemRows()
{
    const auto width = std::max(320, stemViewport.getMaximumVisibleWidth());
    auto y = 8;
    auto bottom = 16;
    for (auto& record : stemRows)
    {
        const auto height = record.kind == StemRowKind::pad ? 28 : 32;
        record.row->setBounds(6, y, width - 12, height);
        // The row's end, its gap of 2 and a margin of 8. A group with two pads has its rows at 8,
        // 42 and 72, which gives 72 + 28 + 10 = 110.
        bottom = y + height + 2 + 8;
        y += height + 2;
    }
    // Never lower than the viewport, so a short or empty list still fills it.
    stemListContent->setSize(width, std::max(bottom, stemViewport.getHeight()));
}

} // namespace nolk::desktop
