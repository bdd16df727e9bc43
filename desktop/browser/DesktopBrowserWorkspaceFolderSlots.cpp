// The BROWSER page's folder slots: category buttons 2 to 9, set by dropping a folder row on an
// empty one, cleared from their menu, stored at once and recorded as undo steps.
#include "desktop/browser/DesktopBrowserWorkspace.h"

#include "desktop/commands/DesktopBrowserCallbackUndoAction.h"
#include "ui/menu/DropdownMenuOverlay.h"

namespace nolk::desktop
{

namespace
{
// Keeps the folder slots in folderSlots_ and shows each on the category button with the same
// index. User edits go through setFolderSlotWithUndo, which captures all slots, changes and stores
// one, captures again and records the pair; undo and redo replay a whole capture through
// applyBrowserFolderSlotState. During a folder drag, updateFolderDragPreview moves the caption and
// lights an empty slot, remembered in hoveredFolderSlot_, until the drop or clearFolderDragState
// puts it out. Menu callbacks hold the page through a SafePointer, because the page may be gone
// when an item is chosen.
constexpr int clearItem = 1;
constexpr int analyzeTagsItem = 2;

bool isSlotIndex(int index)
{
    return index >= DesktopBrowserConfiguration::firstFolderSlot && index <= DesktopBrowserConfiguration::lastFolderSlot;
}

ui::DropdownPlacementOptions folderMenuPlacement()
{
    ui::DropdownPlacementOptions options;
    options.verticalPlacement = ui::DropdownPlacementOptions::belowUnlessOnlyAboveFits;
    options.horizontalAlignment = ui::DropdownPlacementOptions::rightEdgesAligned;
    options.fixedWidth = 0;
    options.minWidth = 150;
    options.maxWidth = 280;
    options.gap = 6;
    options.cornerRadius = 6.0f;
    options.density = ui::DropdownMenuDensity::regular;
    return options;
}
} // namespace

// Returns a reference, so an index out of range needs an object that outlives the call: the static
// empty file.
const juce::File& DesktopBrowserWorkspace::folderSlot(int index) const
{
    static const juce::File none;
    return index >= 0 && index < static_cast<int>(folderSlots_.size()) ? folderSlots_[static_cast<std::size_t>(index)]
                                                                        : none;
}

// Changes the slot in memory and its button, nothing more; storing and undo are left to the
// callers. A path that is not an existing directory empties the slot.
void DesktopBrowserWorkspace::setFolderSlot(int index, const juce::File& folder)
{
    if (!isSlotIndex(index))
        return;
    auto& slot = folderSlots_[static_cast<std::size_t>(index)];
    slot = folder.isDirectory() ? folder : juce::File();
    auto& button = *categoryButtons_[static_cast<std::size_t>(index)];
    button.setButtonText(slot.isDirectory() ? slot.getFileName() : juce::String("EMPTY"));
    button.setSelected(false);
}

// An empty or vanished folder is stored as an empty string, which reads back as an unassigned
// slot.
void DesktopBrowserWorkspace::saveFolderSlotToConfig(int index)
{
    if (!isSlotIndex(index))
        return;
    const auto& slot = folderSlots_[static_cast<std::size_t>(index)];
    DesktopBrowserConfiguration::storeUserSetting(properties_, DesktopBrowserConfiguration::folderSlotKey(index),
                                                  slot.isDirectory() ? slot.getFullPathName() : juce::String());
}

void DesktopBrowserWorkspace::setFolderSlotWithUndo(int index, const juce::File& folder, const juce::String& undoName)
{
    if (!isSlotIndex(index))
        return;
    // Both captures must enclose the change, since recordBrowserFolderSlotUndo compares them to
    // decide whether there is a step to record.
    const auto before = captureBrowserFolderSlotState();
    setFolderSlot(index, folder);
    saveFolderSlotToConfig(index);
    const auto after = captureBrowserFolderSlotState();
    recordBrowserFolderSlotUndo(before, after, undoName);
}

void DesktopBrowserWorkspace::clearFolderSlot(int index)
{
    // Slots are named from one: index 2 appears in the undo history as slot 3, the same number the
    // MCP tools use.
    setFolderSlotWithUndo(index, juce::File(), "Clear browser folder slot " + juce::String(index + 1));
    repaint();
}

// Covers the whole array, including the positions before the first folder slot, so that a path's
// position equals its slot index when the state is applied.
DesktopBrowserWorkspace::BrowserFolderSlotState DesktopBrowserWorkspace::captureBrowserFolderSlotState() const
{
    BrowserFolderSlotState state;
    for (const auto& slot : folderSlots_)
        state.slotPaths.push_back(slot == juce::File() ? juce::String() : slot.getFullPathName());
    return state;
}

void DesktopBrowserWorkspace::recordBrowserFolderSlotUndo(const BrowserFolderSlotState& before,
                                                          const BrowserFolderSlotState& after,
                                                          const juce::String& name)
{
    // An edit that changes nothing, such as clearing an empty slot, adds no step.
    if (!recordUndoAction_ || before.slotPaths == after.slotPaths)
        return;
    // A page that is gone (its window closed) leaves the step a no-op that still succeeds, so
    // the undo history below it stays usable.
    const auto applyTo = [page = juce::Component::SafePointer<DesktopBrowserWorkspace>(this)](
                             BrowserFolderSlotState state) {
        // Each callback owns its copy of the state, so later edits to the slots do not alter what
        // the step restores.
        return [page, state]() {
            if (page == nullptr)
                return true;
            return page->applyBrowserFolderSlotState(state);
        };
    };
    recordUndoAction_(std::make_unique<DesktopBrowserCallbackUndoAction>(applyTo(before), applyTo(after)), name);
}

// Uses setFolderSlot rather than setFolderSlotWithUndo; otherwise replaying a step would record
// another one.
bool DesktopBrowserWorkspace::applyBrowserFolderSlotState(BrowserFolderSlotState state)
{
    for (int index = DesktopBrowserConfiguration::firstFolderSlot; index <= DesktopBrowserConfiguration::lastFolderSlot;
         ++index)
    {
        const auto path = index < static_cast<int>(state.slotPaths.size())
                              ? state.slotPaths[static_cast<std::size_t>(index)]
                              : juce::String();
        // A juce::File must be built from an absolute path, so a blank or relative entry empties
        // the slot instead.
        setFolderSlot(index, path.isNotEmpty() && juce::File::isAbsolutePath(path) ? juce::File(path) : juce::File());
    }
    for (int index = DesktopBrowserConfiguration::firstFolderSlot; index <= DesktopBrowserConfiguration::lastFolderSlot;
         ++index)
        saveFolderSlotToConfig(index);
    repaint();
    return true;
}

// The search starts at the first folder slot, so the two category buttons before it are never drop
// targets. A null source component tells getLocalPoint that the point is in screen coordinates.
int DesktopBrowserWorkspace::categoryButtonAtScreenPosition(juce::Point<int> screenPosition) const
{
    const auto local = getLocalPoint(nullptr, screenPosition);
    for (std::size_t index = DesktopBrowserConfiguration::firstFolderSlot; index < categoryButtons_.size(); ++index)
        if (categoryButtons_[index]->getBounds().contains(local))
            return static_cast<int>(index);
    return -1;
}

void DesktopBrowserWorkspace::updateFolderDragPreview(juce::Point<int> screenPosition)
{
    if (draggedFolderName_.isNotEmpty())
    {
        const auto local = getLocalPoint(nullptr, screenPosition);
        folderDragPreview_.setCaption(draggedFolderName_);
        // The offset keeps the caption below and right of the pointer: a pointer at (100, 50) puts
        // its corner at (114, 62).
        folderDragPreview_.setBounds(local.x + 14, local.y + 12, 188, 34);
        folderDragPreview_.setVisible(true);
        // Passing false raises the caption without taking keyboard focus.
        folderDragPreview_.toFront(false);
        folderDragPreview_.repaint();
    }
    updateFolderSlotHoverAtScreenPosition(screenPosition);
}

void DesktopBrowserWorkspace::updateFolderSlotHoverAtScreenPosition(juce::Point<int> screenPosition)
{
    auto target = categoryButtonAtScreenPosition(screenPosition);
    // An assigned slot counts as no target, so it does not light up; a drop there is refused by
    // the same emptiness test.
    if (!isSlotIndex(target) || folderSlots_[static_cast<std::size_t>(target)] != juce::File())
        target = -1;
    if (target == hoveredFolderSlot_)
        return;
    // The value is -1 when nothing is lit. The lower bound also leaves the first two buttons
    // alone, whose selected look shows the current category.
    if (hoveredFolderSlot_ > 1)
        categoryButtons_[static_cast<std::size_t>(hoveredFolderSlot_)]->setSelected(false);
    hoveredFolderSlot_ = target;
    if (target >= DesktopBrowserConfiguration::firstFolderSlot)
        categoryButtons_[static_cast<std::size_t>(target)]->setSelected(true);
}

// A drop outside the slots, on an assigned slot or with a folder that no longer exists assigns
// nothing, but still ends the drag display.
void DesktopBrowserWorkspace::assignFolderToSlotAtScreenPosition(const juce::File& folder,
                                                                 juce::Point<int> screenPosition)
{
    const auto index = categoryButtonAtScreenPosition(screenPosition);
    const auto slotIsEmpty = isSlotIndex(index) && folderSlots_[static_cast<std::size_t>(index)] == juce::File();
    // The highlight goes first, so the assigned slot is not left underlined.
    clearFolderDragState();
    if (slotIsEmpty && folder.isDirectory())
        setFolderSlotWithUndo(index, folder, "Assign browser folder slot " + juce::String(index + 1));
    repaint();
}

// May be called when no drag is under way: with hoveredFolderSlot_ at -1 no button is touched.
void DesktopBrowserWorkspace::clearFolderDragState()
{
    folderDragPreview_.setVisible(false);
    folderDragPreview_.setCaption({});
    draggedFolderName_.clear();
    if (hoveredFolderSlot_ > 1)
        categoryButtons_[static_cast<std::size_t>(hoveredFolderSlot_)]->setSelected(false);
    hoveredFolderSlot_ = -1;
}

void DesktopBrowserWorkspace::showFolderEntryOptionsMenu(juce::Component& row, const juce::File& folder)
{
    if (optionsMenuOverlay_ == nullptr || !folder.isDirectory())
        return;
    std::vector<ui::DropdownMenuItem> items(1);
    items[0].id = analyzeTagsItem;
    items[0].text = "ANALYZE TAGS";
    items[0].enabled = !tagAnalysisRunning_;
    optionsMenuOverlay_->showMenu(
        row, std::move(items),
        [page = juce::Component::SafePointer<DesktopBrowserWorkspace>(this), folder](int id) {
            if (page != nullptr && id == analyzeTagsItem)
                page->beginAnalyzeTags(folder);
        },
        folderMenuPlacement());
}

void DesktopBrowserWorkspace::showFolderSlotOptionsMenu(int index)
{
    if (!isSlotIndex(index) || optionsMenuOverlay_ == nullptr)
        return;
    // The callback keeps this copy: tag analysis runs on the folder the menu was opened for, while
    // clearing acts on whatever the slot holds when the item is chosen.
    const auto folder = folderSlots_[static_cast<std::size_t>(index)];
    if (!folder.isDirectory())
        return;
    std::vector<ui::DropdownMenuItem> items(2);
    items[0].id = analyzeTagsItem;
    items[0].text = "ANALYZE TAGS";
    items[0].enabled = !tagAnalysisRunning_;
    items[1].id = clearItem;
    items[1].text = "CLEAR";
    optionsMenuOverlay_->showMenu(
        *categoryButtons_[static_cast<std::size_t>(index)], std::move(items),
        [page = juce::Component::SafePointer<DesktopBrowserWorkspace>(this), index, folder](int id) {
            if (page == nullptr)
                return;
            if (id == clearItem)
                page->clearFolderSlot(index);
            else if (id == analyzeTagsItem)
                page->beginAnalyzeTags(folder);
        },
        folderMenuPlacement());
}

} // namespace nolk::desktop
