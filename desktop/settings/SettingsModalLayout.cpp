// Where the settings dialog puts its header, tab strip and every control of the shown page.
// Each step slices a rectangle, so a window too small for a page only shrinks its last items.
#include "desktop/settings/SettingsModal.h"

#include "ui/layout/DesktopAppLayoutMetrics.h"

#include <algorithm>

namespace nolk::desktop
{

namespace
{
using Rect = juce::Rectangle<int>;

// These helpers cut a strip off r and change r itself, so the order of calls is the order on
// screen. Each takes no more than is left: a gap of 8 with 5 px remaining takes 5, and later
// strips come out empty.
void gapTop(Rect& r, int h) { r.removeFromTop(std::min(h, r.getHeight())); }
void gapRight(Rect& r, int w) { r.removeFromRight(std::min(w, r.getWidth())); }
void gapLeft(Rect& r, int w) { r.removeFromLeft(std::min(w, r.getWidth())); }
Rect top(Rect& r, int h) { return r.removeFromTop(std::min(h, r.getHeight())); }
Rect right(Rect& r, int w) { return r.removeFromRight(std::min(w, r.getWidth())); }
// Also raises a negative width to 0, because callers pass widths such as (width - 24) / 4, which
// falls below zero on a very narrow page.
Rect left(Rect& r, int w) { return r.removeFromLeft(std::min(std::max(0, w), r.getWidth())); }
Rect bottom(Rect& r, int h) { return r.removeFromBottom(std::min(h, r.getHeight())); }

struct SharedRows
{
    Rect a, b, c;
};

// Cuts the top 170 px (32 + 8 + 60 + 10 + 60) off the content and leaves the caller the rest. The
// AUDIO and MIDI pages both start with it, so their headers and first two rows stand at the same
// heights.
SharedRows sharedRows(Rect& content)
{
    SharedRows rows;
    rows.a = top(content, 32);
    gapTop(content, 8);
    rows.b = top(content, 60);
    gapTop(content, 10);
    rows.c = top(content, 60);
    return rows;
}

// Rows of a list: the list's content as wide as the viewport shows (at least minWidth) and as
// high as its rows or the viewport, whichever is more.
void sizeListContent(juce::Viewport& viewport, juce::Component& content, int minWidth, int rowsHeight)
{
    // A hidden list keeps its size; it is measured by the next layout that finds it visible.
    if (!viewport.isVisible())
        return;
    // The height goes in first with the old width, so that the viewport settles its vertical
    // scroll bar. Only then does the visible width below leave the right room for the bar.
    content.setSize(content.getWidth(), std::max(rowsHeight, viewport.getHeight()));
    const int width = std::max(minWidth, viewport.getMaximumVisibleWidth());
    content.setSize(width, std::max(rowsHeight, viewport.getHeight()));
}
} // namespace

// Worked out from the window on each call, so that resized and paint use the same panel without a
// stored copy.
juce::Rectangle<int> SettingsModal::panelBounds() const
{
    return ui::calculateDesktopAppLayoutMetrics(getLocalBounds()).modalBounds;
}

// A third of the width less 8 px, held between 150 and 240: 608 gives 200, 308 gives 150 and 1000
// gives 240.
int settingsShortcutKeyColumnWidth(int innerWidth) noexcept
{
    if (innerWidth < 9)
        return 150;
    return std::min(std::max((innerWidth - 8) / 3, 150), 240);
}

// The 5 px are the 2.5 px that paintVstProgress leaves free at each end: a 205 px bar at 0.5 fills
// 100 px. The progress is used as given, so a fill that stays inside the bar needs a value from 0
// to 1.
float settingsVstProgressFillWidth(int areaWidth, float progress) noexcept
{
    return static_cast<float>(std::max(areaWidth - 5, 0)) * progress;
}

// Page content starts 94 px below the top of the inner area (40 + 10 + 32 + 12). Only the current
// page is laid out, so a change of currentPage needs another call before that page's controls and
// header areas are right.
void SettingsModal::resized()
{
    const auto panel = panelBounds();
    auto inner = panel.reduced(16);
    inner.setSize(std::max(0, inner.getWidth()), std::max(0, inner.getHeight()));
    const int innerWidth = inner.getWidth();

    auto header = top(inner, 40);
    // Cut off before titleArea is stored, so the title ends where the button begins.
    closeButton.setBounds(right(header, 40));
    titleArea = header;
    gapTop(inner, 10);
    pageSelector.setBounds(top(inner, 32));
    gapTop(inner, 12);
    const auto content = inner;

    switch (currentPage)
    {
    case SettingsPage::project: layoutProjectPage(content); break;
    case SettingsPage::audio: layoutAudioPage(content); break;
    case SettingsPage::stems: layoutStemsPage(content); break;
    case SettingsPage::midi: layoutMidiPage(content); break;
    case SettingsPage::ui: layoutUiPage(content); break;
    case SettingsPage::vst: layoutVstPage(content); break;
    case SettingsPage::shortcuts: layoutShortcutsPage(content, innerWidth); break;
    case SettingsPage::diagnostics: layoutDiagnosticsPage(content); break;
    }

    // Every overlay gets the panel's bounds whatever the page, so opening one only has to show it.
    for (auto* overlay : overlays())
        overlay->setBounds(panel);
}

void SettingsModal::layoutProjectPage(Rect c)
{
    // A quarter of the width goes to the buttons and the rest, after the gap, to the list: 816 px
    // split into 204, 16 and 596.
    auto leftColumn = left(c, c.getWidth() / 4);
    gapLeft(c, 16);
    auto rightColumn = c;

    // The 42 px match the 34 px header and 8 px gap of the right column, so the first button lines
    // up with the top of the list.
    gapTop(leftColumn, 42);
    newButton.setBounds(top(leftColumn, 36));
    gapTop(leftColumn, 8);
    loadButton.setBounds(top(leftColumn, 36));
    gapTop(leftColumn, 8);
    auto saveRow = top(leftColumn, 36);
    // Half of what the 6 px gap leaves, with an odd pixel going to the second button: a 205 px row
    // gives 99 and 100.
    saveButton.setBounds(left(saveRow, (saveRow.getWidth() - 6) / 2));
    gapLeft(saveRow, 6);
    saveAsButton.setBounds(saveRow);
    gapTop(leftColumn, 8);
    exportButton.setBounds(top(leftColumn, 36));
    gapTop(leftColumn, 8);
    renderButton.setBounds(top(leftColumn, 36));
    gapTop(leftColumn, 8);
    importFromAppButton.setBounds(top(leftColumn, 36));

    auto headerRow = top(rightColumn, 34);
    sortButton.setBounds(right(headerRow, 94));
    gapRight(headerRow, 12);
    projectSortLabelArea = right(headerRow, 96);
    projectHeaderArea = headerRow;
    gapTop(rightColumn, 8);
    projectListViewport.setBounds(rightColumn);
    // Follows the viewport's bounds, because the rows take their width from it.
    layoutProjectRows();
}

void SettingsModal::layoutProjectRows()
{
    // Rows 54 px high on a 62 px pitch, at least 360 px wide (the list scrolls sideways then).
    if (!projectListViewport.isVisible())
        return;
    // Each row counts with the 8 px below it, so five rows ask for 310 px.
    sizeListContent(projectListViewport, projectListContent, 360, 62 * static_cast<int>(projectRows.size()));
    // Read back from the content, since sizeListContent has settled the width with regard to the
    // scroll bar.
    const int width = projectListContent.getWidth();
    for (std::size_t i = 0; i < projectRows.size(); ++i)
        projectRows[i]->setBounds(0, 62 * static_cast<int>(i), width, 54);
}

void SettingsModal::layoutAudioPage(Rect c)
{
    const int width = c.getWidth();
    auto rows = sharedRows(c);
    audioRefreshButton.setBounds(right(rows.a, 112));
    gapRight(rows.a, 10);
    audioHeaderArea = rows.a;
    inputDeviceButton.setBounds(rows.b);
    outputDeviceButton.setBounds(rows.c);
    gapTop(c, 14);
    inputChannelsButton.setBounds(top(c, 60));
    gapTop(c, 10);
    outputChannelsButton.setBounds(top(c, 60));
    gapTop(c, 14);
    auto blockRow = top(c, 60);
    deviceBlockSizeButton.setBounds(left(blockRow, (width - 10) / 2));
    gapLeft(blockRow, 10);
    processBlockSizeButton.setBounds(blockRow);
    gapTop(c, 10);
    const auto importRow = top(c, 60);
    // Takes x and width from the button above and only y and height from its own row, so the two
    // columns stay in line. The block size buttons must therefore be placed first.
    importSampleRateButton.setBounds(deviceBlockSizeButton.getBounds().withY(importRow.getY()).withHeight(importRow.getHeight()));
    importBitRateButton.setBounds(processBlockSizeButton.getBounds().withY(importRow.getY()).withHeight(importRow.getHeight()));
    gapTop(c, 16);
    // The order matters to paintPageItems: the first area holds the device status, the second the
    // driver latency and the third the process latency.
    for (auto& area : audioStatusAreas)
        area = top(c, 24);
}

void SettingsModal::layoutStemsPage(Rect c)
{
    const int width = c.getWidth();
    stemsHeaderArea = top(c, 24);
    gapTop(c, 6);
    stemsProviderButton.setBounds(top(c, 50));
    gapTop(c, 10);
    aiStemsKeyEditor.setBounds(top(c, 38));
    gapTop(c, 10);
    auto row = top(c, 36);
    // Three gaps of 8 px make the 24. The last button takes what remains, rounding included: 603
    // px give three buttons of 144 and one of 147.
    const int m = (width - 24) / 4;
    saveKeyButton.setBounds(left(row, m));
    gapLeft(row, 8);
    testKeyButton.setBounds(left(row, m));
    gapLeft(row, 8);
    minutesLeftButton.setBounds(left(row, m));
    gapLeft(row, 8);
    createAccountButton.setBounds(row);
    gapTop(c, 10);
    stemsStatusArea = top(c, 44);
}

void SettingsModal::layoutMidiPage(Rect c)
{
    const int width = c.getWidth();
    auto rows = sharedRows(c);
    midiRefreshButton.setBounds(right(rows.a, 112));
    gapRight(rows.a, 10);
    midiHeaderArea = rows.a;
    midiInputButton.setBounds(rows.b);
    // The preset button takes a third, then the other three share the rest. With 620 px it gets
    // 200, which leaves 410 after the gap: 131, 131 and 132 with two gaps of 8.
    midiMappingPresetButton.setBounds(left(rows.c, (width - 20) / 3));
    gapLeft(rows.c, 10);
    const int k = (rows.c.getWidth() - 16) / 3;
    loadPresetButton.setBounds(left(rows.c, k));
    gapLeft(rows.c, 8);
    savePresetButton.setBounds(left(rows.c, k));
    gapLeft(rows.c, 8);
    removePresetButton.setBounds(rows.c);
    gapTop(c, 16);
    midiStatusArea = top(c, 24);
    gapTop(c, 18);
    midiMappingsHeaderArea = top(c, 24);
    gapTop(c, 6);
    midiMappingListViewport.setBounds(c);
    // The height first, so that the viewport knows of its scroll bar before the width is read.
    midiMappingListContent.setSize(midiMappingListContent.getWidth(),
                                   std::max(60 * static_cast<int>(midiMappingRows.size()),
                                            midiMappingListViewport.getHeight()));
    // Places the rows and sets the content's final width, which it can only read once the viewport
    // has its bounds.
    layoutMidiMappingRows();
}

void SettingsModal::layoutUiPage(Rect c)
{
    // Cut from the bottom before the viewport gets the rest, so the button stays in view while the
    // rows above it scroll.
    resetModernColoursButton.setBounds(bottom(c, 40));
    c.removeFromBottom(std::min(12, c.getHeight()));
    uiViewport.setBounds(c);
    // The height first, so that the viewport knows of its scroll bar before the width is read.
    const int contentHeight = 360 + 54 * static_cast<int>(settingsColourRowRoles().size());
    // With n colour rows the last one ends at 334 + 54n, so this height leaves 26 px free below
    // it.
    uiContent.setSize(uiContent.getWidth(), contentHeight);

    const int width = std::max(320, uiViewport.getMaximumVisibleWidth());
    // Leaves the 14 px margin on both sides.
    const int itemWidth = width - 28;
    feelHeader.setBounds(14, 0, itemWidth, 24);
    int y = 34;
    // The four rows start at 34, 88, 142 and 196, and the last ends at 242. The fixed positions
    // below build on that, so another row here means moving the theme header, the presets, the
    // colour rows and the content height as well.
    for (auto* row : { &invertPadsRow, &waveformLodOnMovementRow, &waveformLodOnAudioClipEditRow, &waveformLodOnPlayRow })
    {
        row->setBounds(14, y, itemWidth, 46);
        y += 54;
    }
    themeHeader.setBounds(14, 256, itemWidth, 24);

    layoutThemePalettePresetButtons({ 14, 290, itemWidth, 34 });
    for (std::size_t i = 0; i < colourRows.size(); ++i)
        colourRows[i]->setBounds(14, 342 + 54 * static_cast<int>(i), itemWidth, 46);
    uiContent.setSize(width, contentHeight);
}

void SettingsModal::layoutVstPage(Rect c)
{
    auto headerRow = top(c, 60);
    scanButton.setBounds(right(headerRow, 118));
    gapRight(headerRow, 12);
    vstScanFormatButton.setBounds(right(headerRow, 170));
    gapRight(headerRow, 12);
    vstHeaderArea = headerRow;
    gapTop(c, 18);
    auto progressRow = top(c, 18);
    vstFoundCountArea = right(progressRow, 110);
    gapRight(progressRow, 12);
    vstProgressArea = progressRow;
    gapTop(c, 12);
    vstStatusArea = top(c, 24);
    gapTop(c, 18);
    auto locationsRow = top(c, 36);
    addLocationButton.setBounds(right(locationsRow, 180));
    gapRight(locationsRow, 12);
    vstLocationsHeaderArea = locationsRow;
    gapTop(c, 8);
    const int remaining = c.getHeight();
    // The 44 px stand for the gap and header between the two lists, and half of the remainder goes
    // to the first. With 344 px left it gets 150, and the second gets 144 after its extra 6 px
    // gap.
    vstScanPathListViewport.setBounds(top(c, std::min(remaining, (std::max(remaining, 44) - 44) / 2)));
    gapTop(c, 16);
    vstPluginsHeaderArea = top(c, 28);
    gapTop(c, 6);
    vstScannedPluginListViewport.setBounds(c);
    // Both viewports have their bounds by now, which the rows depend on.
    layoutVstRows();
}

void SettingsModal::layoutShortcutsPage(Rect c, int innerWidth)
{
    const int width = c.getWidth();
    shortcutsHeaderArea = top(c, 28);
    gapTop(c, 12);
    const auto columnHeader = top(c, 24);
    const int keyWidth = settingsShortcutKeyColumnWidth(innerWidth);
    const int usable = std::max(width - 26, 0);
    // Held to the usable width, so that the key column can't begin left of the page. At 626 px,
    // 600 are usable: the key column takes the last 206, and the function column gets 376 after an
    // 18 px gap.
    const int shownKey = std::min(usable, keyWidth);
    shortcutKeyHeaderArea = { columnHeader.getX() + usable - shownKey, columnHeader.getY(), shownKey,
                              columnHeader.getHeight() };
    shortcutFunctionHeaderArea = { columnHeader.getX(), columnHeader.getY(), std::max(0, usable - shownKey - 18),
                                   columnHeader.getHeight() };
    gapTop(c, 6);
    shortcutListViewport.setBounds(c);
    // The height first, so that the viewport knows of its scroll bar before the width is read.
    sizeListContent(shortcutListViewport, shortcutListContent, 0, 40 * static_cast<int>(shortcutKeyButtons.size()));
    // Passes the key width used for the headers, so that rows and headers are measured from the
    // same value.
    layoutShortcutRows(keyWidth, 18, 18);
}

void SettingsModal::layoutDiagnosticsPage(Rect c)
{
    const int width = c.getWidth();
    diagnosticsHeaderArea = top(c, 32); // row A of the shared rows; the buttons follow it
    gapTop(c, 10);
    auto buttons = top(c, 38);
    // A third of the width without the gaps, but at most 210: 620 px give 200 each, while 800 px
    // give 210 and leave the right end of the row empty.
    const int b = std::min((width - 20) / 3, 210);
    openLogsButton.setBounds(left(buttons, b));
    gapLeft(buttons, 10);
    exportSupportBundleButton.setBounds(left(buttons, b));
    gapLeft(buttons, 10);
    clearOldLogsButton.setBounds(left(buttons, b));
    gapTop(c, 18);
    includeProjectPathsRow.setBounds(top(c, 54));
    gapTop(c, 8);
    includeMcpHistoryRow.setBounds(top(c, 54));
    gapTop(c, 16);
    diagnosticsTextArea = top(c, 56);
}

} // namespace nolk::desktop
