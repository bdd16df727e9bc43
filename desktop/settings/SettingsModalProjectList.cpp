// The PROJECT page's list: its rows in the chosen order and the SORT menu.
#include "desktop/settings/SettingsModal.h"

#include "ui/menu/DropdownMenuOverlay.h"

#include <algorithm>

namespace nolk::desktop
{

// Sorts a copy, so projectItems keeps the order it was given in and each change of mode starts
// again from the same list.
void SettingsModal::rebuildProjectRows()
{
    auto items = projectItems;
    // An unknown mode returns false for each pair, which std::sort accepts as all items being
    // equal. Equal items, such as two with the same lastModified, may land in either order because
    // std::sort is not stable.
    std::sort(items.begin(), items.end(), [mode = projectSortMode](const auto& a, const auto& b) {
        switch (mode)
        {
        case 0: return a.lastModified > b.lastModified;
        case 1: return a.name.compareIgnoreCase(b.name) < 0;
        case 2: return a.name.compareIgnoreCase(b.name) > 0;
        default: return false;
        }
    });

    // The code below relies on projectRows being empty after this call: new rows are appended, and
    // empty() then decides whether the empty text shows.
    replacedRows.release(projectRows);
    for (auto& item : items)
    {
        auto row = std::make_unique<ProjectListRow>(theme, std::move(item));
        row->onLoad = [this](juce::File folder) {
            if (onOpenRecentProject)
                onOpenRecentProject(std::move(folder));
        };
        // Only opens the confirmation; the row and its item stay in place here.
        row->onRemove = [this](juce::File folder) { projectDeleteConfirm.open(std::move(folder)); };
        row->loadButton.setEnabled(projectActionsEnabled);
        row->removeButton.setEnabled(projectActionsEnabled);
        projectListContent.addAndMakeVisible(*row);
        projectRows.push_back(std::move(row));
    }

    const bool empty = projectRows.empty();
    if (projectListContent.showsEmptyText != empty)
    {
        projectListContent.showsEmptyText = empty;
        projectListContent.repaint();
    }
    layoutProjectRows();
}

void SettingsModal::showSortMenu()
{
    if (menuOverlay == nullptr)
        return;
    std::vector<ui::DropdownMenuItem> items;
    const char* captions[] = { "RECENT", "A-Z", "Z-A" };
    for (int mode = 0; mode < 3; ++mode)
    {
        ui::DropdownMenuItem item;
        // Ids are one above the mode, so picking A-Z returns 2 and the callback turns it back into
        // mode 1.
        item.id = mode + 1;
        item.text = captions[mode];
        item.ticked = projectSortMode == mode;
        items.push_back(item);
    }
    ui::DropdownPlacementOptions placement;
    placement.verticalPlacement = ui::DropdownPlacementOptions::belowUnlessOnlyAboveFits;
    placement.horizontalAlignment = ui::DropdownPlacementOptions::rightEdgesAligned;
    placement.fixedWidth = 0;
    placement.minWidth = 120;
    placement.maxWidth = 180;
    placement.gap = 6;
    placement.cornerRadius = 6.0f;
    placement.density = ui::DropdownMenuDensity::regular;
    // The menu can outlast the dialog, so the callback holds a SafePointer and drops the choice
    // once the dialog is gone. An id outside 1 to 3 leaves the order alone.
    menuOverlay->showMenu(sortButton, std::move(items),
                          [safe = juce::Component::SafePointer<SettingsModal>(this)](int id) {
                              auto* dialog = safe.getComponent();
                              if (dialog == nullptr || id < 1 || id > 3)
                                  return;
                              dialog->projectSortMode = id - 1;
                              dialog->rebuildProjectRows();
                              dialog->repaint();
                          },
                          placement);
}

} // namespace nolk::desktop
