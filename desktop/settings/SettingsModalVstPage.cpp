// The VST page: the FORMAT menu and the rows of the scan location and scanned plug-in lists.
#include "desktop/settings/SettingsModalVstRows.h"

#include "ui/menu/DropdownMenuOverlay.h"

#include <algorithm>

namespace nolk::desktop
{

namespace
{
// Links a menu entry to its mode: itemId is what the menu returns, id is the text kept in
// vstScanFormatMode and sent to the owner, and label is what the user reads.
struct FormatMode
{
    int itemId;
    const char* id;
    const char* label;
};
// The id texts must match the results of normalizedVstScanFormatMode exactly, since ticks and
// labels are found by comparing the two.
constexpr FormatMode formatModes[] = { { 1, "vst", "VST" }, { 2, "au", "AU" }, { 3, "vst_au", "VST + AU" } };

constexpr int locationRowHeight = 60;
constexpr int pluginRowHeight = 54;
constexpr int minimumRowWidth = 420;

void setEmpty(SettingsModal::EmptyTextListContent& content, bool empty)
{
    if (content.showsEmptyText == empty)
        return;
    content.showsEmptyText = empty;
    content.repaint();
}

// Rows at a fixed pitch, at least 420 wide, in a content as tall as the rows or the viewport.
template <typename Rows>
void placeRows(juce::Viewport& viewport, juce::Component& content, Rows& rows, int rowHeight)
{
    // A hidden list keeps its old bounds, so the rows need another layout pass after their
    // viewport becomes visible.
    if (!viewport.isVisible())
        return;
    // Three plug-in rows need 162 pixels, so in a viewport 300 high the content is 300 and nothing
    // scrolls. Ten rows need 540 and do scroll.
    const int rowsHeight = rowHeight * static_cast<int>(rows.size());
    // The height first, so the visible width already leaves room for a vertical scroll bar.
    content.setSize(content.getWidth(), std::max(rowsHeight, viewport.getHeight()));
    const int width = std::max(minimumRowWidth, viewport.getMaximumVisibleWidth());
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i]->setBounds(0, rowHeight * static_cast<int>(i), width, rowHeight);
    // The width is final only now. In a viewport narrower than 420 the content stays wider than
    // the view and scrolls sideways.
    content.setSize(width, std::max(rowsHeight, viewport.getHeight()));
}
} // namespace

// Reduces free text to one of three ids, ignoring case and outer spaces: " VST + AU " becomes
// "vst_au". Anything unknown, the empty text included, becomes "vst".
juce::String SettingsModal::normalizedVstScanFormatMode(juce::String mode)
{
    mode = mode.trim().toLowerCase();
    if (mode == "au")
        return "au";
    if (mode == "vst_au" || mode == "vst+au" || mode == "vst + au")
        return "vst_au";
    return "vst";
}

juce::String SettingsModal::vstScanFormatLabel(const juce::String& mode)
{
    const auto normalised = normalizedVstScanFormatMode(mode);
    for (const auto& format : formatModes)
        if (normalised == format.id)
            return format.label;
    return "VST";
}

// Changes the stored mode and the button text without calling onScanFormatChosen, so the owner can
// set the mode without getting it back as a user choice.
void SettingsModal::setVstScanFormatMode(juce::String mode)
{
    vstScanFormatMode = normalizedVstScanFormatMode(std::move(mode));
    vstScanFormatButton.setValueText(vstScanFormatLabel(vstScanFormatMode), {});
}

void SettingsModal::showVstScanFormatMenu()
{
    if (menuOverlay == nullptr)
        return;
    const auto current = normalizedVstScanFormatMode(vstScanFormatMode);
    std::vector<ui::DropdownMenuItem> items;
    for (const auto& format : formatModes)
    {
        ui::DropdownMenuItem item;
        item.id = format.itemId;
        item.text = format.label;
        item.ticked = current == format.id;
        items.push_back(item);
    }
    const int w = vstScanFormatButton.getWidth();
    // The arrow part is a fifth of the button, at least 38 but no more than the button's height. A
    // button of 240 by 36 gives 48, cut to 36, and so a menu 204 wide.
    const int arrow = std::min(std::max(w / 5, 38), vstScanFormatButton.getHeight());
    const int menuWidth = std::max(120, w - arrow);
    ui::DropdownPlacementOptions placement;
    placement.verticalPlacement = ui::DropdownPlacementOptions::belowUnlessOnlyAboveFits;
    placement.horizontalAlignment = ui::DropdownPlacementOptions::rightEdgesAligned;
    // Equal fixed, minimum and maximum widths keep long or short captions from changing the menu's
    // width.
    placement.fixedWidth = menuWidth;
    placement.minWidth = menuWidth;
    placement.maxWidth = menuWidth;
    placement.gap = 0;
    // Set before the menu is shown, so the closing callback below always comes later and its reset
    // is the one that lasts.
    vstScanFormatButton.setMenuOpen(true);
    vstScanFormatButton.repaint();
    menuOverlay->showMenu(
        vstScanFormatButton, std::move(items),
        [safe = juce::Component::SafePointer<SettingsModal>(this)](int id) {
            auto* dialog = safe.getComponent();
            if (dialog == nullptr)
                return;
            juce::String mode = "vst";
            for (const auto& format : formatModes)
                if (format.itemId == id)
                    mode = format.id;
            // Picking the entry that is already ticked ends here, so the owner hears only of real
            // changes.
            if (mode == dialog->vstScanFormatMode)
                return;
            dialog->setVstScanFormatMode(mode);
            if (dialog->onScanFormatChosen)
                dialog->onScanFormatChosen(mode);
            dialog->repaint();
        },
        placement,
        [control = juce::Component::SafePointer<SettingsDropdownButton>(&vstScanFormatButton)] {
            if (auto* button = control.getComponent())
            {
                button->setMenuOpen(false);
                button->repaint();
            }
        });
}

// Takes the whole new list in place of the old one. The rows hold copies of these items, so they
// must be rebuilt for the new states to show.
void SettingsModal::setVstScannedPlugins(std::vector<SettingsVstPluginListItem> plugins)
{
    vstScannedPlugins = std::move(plugins);
    rebuildVstScannedPluginRows();
    resized();
    repaint();
}

void SettingsModal::rebuildVstScanPathRows()
{
    // Old rows go through replacedRows instead of being cleared here, because an owner that
    // refreshes inside onRemove gets to this point while that row's own click is still running.
    replacedRows.release(vstScanPathRows);
    setEmpty(vstScanPathListContent, vstScanPaths.empty());
    for (const auto& path : vstScanPaths)
    {
        auto row = std::make_unique<VstScanPathRow>(theme, juce::File(path));
        row->onRemove = [this](juce::File folder) {
            if (onRemoveScanLocation)
                onRemoveScanLocation(std::move(folder));
        };
        // The content component only refers to the row; vstScanPathRows owns it and must keep it
        // for as long as it is shown.
        vstScanPathListContent.addAndMakeVisible(*row);
        vstScanPathRows.push_back(std::move(row));
    }
    placeRows(vstScanPathListViewport, vstScanPathListContent, vstScanPathRows, locationRowHeight);
}

// Each row gets its own copy of the item. A click changes that copy and not vstScannedPlugins, so
// a rebuild shows the new state only after setVstScannedPlugins has brought it in.
void SettingsModal::rebuildVstScannedPluginRows()
{
    replacedRows.release(vstScannedPluginRows);
    setEmpty(vstScannedPluginListContent, vstScannedPlugins.empty());
    for (const auto& plugin : vstScannedPlugins)
    {
        auto row = std::make_unique<VstScannedPluginRow>(theme, plugin);
        row->onEnabledChanged = [this](juce::String identifier, bool enabled) {
            if (onScannedPluginEnabledChanged)
                onScannedPluginEnabledChanged(std::move(identifier), enabled);
        };
        vstScannedPluginListContent.addAndMakeVisible(*row);
        vstScannedPluginRows.push_back(std::move(row));
    }
    placeRows(vstScannedPluginListViewport, vstScannedPluginListContent, vstScannedPluginRows, pluginRowHeight);
}

// Only places existing rows, without creating any. Both viewports need their final bounds first,
// as row width and content height are taken from them.
void SettingsModal::layoutVstRows()
{
    placeRows(vstScanPathListViewport, vstScanPathListContent, vstScanPathRows, locationRowHeight);
    placeRows(vstScannedPluginListViewport, vstScannedPluginListContent, vstScannedPluginRows, pluginRowHeight);
}

} // namespace nolk::desktop
