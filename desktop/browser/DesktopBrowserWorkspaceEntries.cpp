// The BROWSER page's list: building the entries, selection, clicks, categories and arrow keys.
#include "desktop/browser/DesktopBrowserWorkspace.h"

#include "desktop/browser/BrowserEntryListing.h"
#include "desktop/browser/BrowserInstrumentEntries.h"
#include "desktop/browser/BrowserPageLayout.h"

#include <algorithm>

namespace nolk::desktop
{

// Fills entries_, the list that the page's rows, selection and arrow keys work on, from the
// current folder or from the instrument provider. refreshEntries picks the source by category_; a
// folder read goes through showFolderContent, which filters it by tags and search, restores the
// selection and hands the same content to the folder watch. Selection is held in two places:
// selectedEntryIndex_, a position that goes stale once the list is rebuilt, and
// selectedAudioFile_, the last file that could be read as audio.
bool DesktopBrowserWorkspace::isSupportedAudioFile(const juce::File& file)
{
    return BrowserEntryListing::isSupportedAudioFile(file);
}

juce::String DesktopBrowserWorkspace::entryDisplayName(const BrowserEntry& entry)
{
    return BrowserInstrumentEntries::entryDisplayName(entry);
}

void DesktopBrowserWorkspace::refreshEntries()
{
    if (category_ == instrumentsCategory)
    {
        folderWatch_.watch({}, {});
        // Taken before the clear, since the key is read out of entries_. The clear itself is
        // needed because refreshInstrumentEntries appends.
        const auto remembered = rememberSelectedEntry();
        entries_.clear();
        return refreshInstrumentEntries(remembered.pluginKey);
    }
    showFolderContent(BrowserEntryListing::readFolder(currentFolder_));
}

// Identifies the selected row by path, parent flag and plugin key, because its index means nothing
// in a rebuilt list. With no valid selection the result is blank.
DesktopBrowserWorkspace::RememberedEntry DesktopBrowserWorkspace::rememberSelectedEntry() const
{
    if (selectedEntryIndex_ < 0 || selectedEntryIndex_ >= static_cast<int>(entries_.size()))
        return {};
    const auto& selected = entries_[static_cast<std::size_t>(selectedEntryIndex_)];
    return { selected.file.getFullPathName(), selected.isParent, instrumentKey(selected.plugin) };
}

void DesktopBrowserWorkspace::showFolderContent(BrowserFolderContent content)
{
    const auto remembered = rememberSelectedEntry();
    // Pruning comes before the filter below, so rows are matched against the tags that remain.
    pruneAudioTagAssignmentsToAvailableTags();
    entries_ = BrowserEntryListing::entriesFor(currentFolder_, content, [this](const juce::File& file) {
        return audioFilePassesActiveTagFilters(file) && audioFilePassesSearch(file);
    });
    restoreSelectedEntry(remembered.path, remembered.parent);
    // The content is moved away last, after entriesFor has read it, and the watch gets the very
    // snapshot the rows were built from.
    folderWatch_.watch(currentFolder_, std::move(content));
    fileListContent_.rebuildRows();
    resized();
    repaint();
}

// The category test keeps folder content that arrives after a switch to the instruments from
// replacing their rows.
void DesktopBrowserWorkspace::showChangedFolderContent(BrowserFolderContent content)
{
    // The rows are rebuilt: never under a press or a drag that one of them holds. The next look
    // finds the change again.
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown() || category_ != filesCategory)
        return;
    showFolderContent(std::move(content));
}

void DesktopBrowserWorkspace::restoreSelectedEntry(const juce::String& path, bool parentRow)
{
    selectedEntryIndex_ = BrowserEntryListing::entryToRestore(entries_, path, parentRow, selectedAudioFile_);
}

bool DesktopBrowserWorkspace::audioFilePassesSearch(const juce::File& file) const
{
    return BrowserEntryListing::audioNamePassesSearch(file.getFileName(), searchEditor_.getText());
}

bool DesktopBrowserWorkspace::audioFilePassesActiveTagFilters(const juce::File& file) const
{
    if (tags_.activeTagFilters.empty())
        return true;
    return BrowserEntryListing::tagsPassFilters(audioTagsOf(file), tags_.activeTagFilters);
}

bool DesktopBrowserWorkspace::isRowDrawnSelected(int rowIndex) const
{
    return BrowserEntryListing::rowDrawnSelected(entries_, selectedEntryIndex_, selectedAudioFile_, rowIndex);
}

void DesktopBrowserWorkspace::selectEntryIndex(int index, bool previewAudio)
{
    if (index < 0 || index >= static_cast<int>(entries_.size()))
        return;
    selectedEntryIndex_ = index;
    scrollRowIntoView(index);
    // A copy, so it does not depend on entries_ staying unchanged during the calls below. Folders
    // and instrument rows fail existsAsFile and are selected without a preview.
    const auto file = entries_[static_cast<std::size_t>(index)].file;
    if (previewAudio && file.existsAsFile())
        selectAudioFile(file);
    repaintRows();
}

void DesktopBrowserWorkspace::scrollRowIntoView(int index)
{
    const auto visibleTop = listViewport_.getViewPositionY();
    const auto visibleHeight = listViewport_.getViewHeight();
    if (visibleHeight <= 0)
        return;
    // Scrolls no further than needed. With the view at 100 and 200 high, a slot from 290 to 320
    // ends below 300, so the view moves to 120.
    const auto slot = BrowserPageLayout::rowScrollSlot(index);
    if (slot.getStart() < visibleTop)
        listViewport_.setViewPosition(listViewport_.getViewPositionX(), slot.getStart());
    else if (slot.getEnd() > visibleTop + visibleHeight)
        listViewport_.setViewPosition(listViewport_.getViewPositionX(), slot.getEnd() - visibleHeight);
}

void DesktopBrowserWorkspace::scrollListToTop()
{
    listViewport_.setViewPosition(listViewport_.getViewPositionX(), 0);
}

void DesktopBrowserWorkspace::selectAudioFile(const juce::File& file)
{
    const auto probe = audioFileProbe_.probe(file);
    // A truncated file counts as unreadable although the probe returned a value.
    // selectedAudioFile_ then keeps the previous file.
    if (!probe.has_value() || probe->truncated)
    {
        samplePreview_.showUnreadable(file, probe.has_value() ? audio::AudioFileProbe::truncatedFileMessage
                                                              : "THIS FILE CANNOT BE DECODED AS AUDIO.");
        return;
    }
    selectedAudioFile_ = file;
    samplePreview_.setSample(file, *probe, true);
    repaintRows();
}

void DesktopBrowserWorkspace::openEntry(std::size_t index)
{
    if (index >= entries_.size())
        return;
    // A copy is needed: refreshEntries below replaces entries_, which would leave a reference
    // dangling.
    const auto entry = entries_[index];
    if (entry.isInstrument)
    {
        selectedEntryIndex_ = static_cast<int>(index);
        scrollRowIntoView(selectedEntryIndex_);
        repaintRows();
        return;
    }
    if (entry.isParent || entry.file.isDirectory())
    {
        currentFolder_ = entry.file;
        scrollListToTop();
        refreshEntries();
        return;
    }
    selectEntryIndex(static_cast<int>(index), true);
}

void DesktopBrowserWorkspace::selectCategoryButtons(int selectedIndex)
{
    for (std::size_t index = 0; index < categoryButtons_.size(); ++index)
        categoryButtons_[index]->setSelected(static_cast<int>(index) == selectedIndex);
}

// A folder slot acts as a shortcut: it switches to the files category and lights that button, not
// its own. A slot without an existing folder ignores the click, and so does an index outside the
// known buttons.
void DesktopBrowserWorkspace::handleCategoryClick(int index)
{
    if (index >= DesktopBrowserConfiguration::firstFolderSlot && index <= DesktopBrowserConfiguration::lastFolderSlot)
    {
        const auto folder = folderSlots_[static_cast<std::size_t>(index)];
        if (!folder.isDirectory())
            return;
        category_ = filesCategory;
        selectCategoryButtons(filesCategory);
        currentFolder_ = folder;
        scrollListToTop();
        refreshEntries();
        return;
    }
    if (index != filesCategory && index != instrumentsCategory)
        return;
    const auto previous = category_;
    category_ = index;
    selectCategoryButtons(index);
    // Clicking the category already shown does not rebuild the list, whereas a slot click does so
    // each time.
    if (previous != category_)
        refreshEntries();
}

bool DesktopBrowserWorkspace::handleListArrowKey(const juce::KeyPress& key)
{
    const auto down = key.isKeyCode(juce::KeyPress::downKey);
    const auto up = key.isKeyCode(juce::KeyPress::upKey);
    if (!down && !up)
        return false;
    // The arrow key still counts as handled when there is nothing to select.
    if (entries_.empty())
        return true;
    const auto last = static_cast<int>(entries_.size()) - 1;
    const auto hasSelection = selectedEntryIndex_ >= 0 && selectedEntryIndex_ <= last;
    // With five rows, last is 4: down from 4 stays at 4 and up from 0 stays at 0. Without a
    // selection, down starts at 0 and up at 4.
    int next = 0;
    if (down)
        next = hasSelection ? std::min(selectedEntryIndex_ + 1, last) : 0;
    else
        next = hasSelection ? std::max(selectedEntryIndex_ - 1, 0) : last;
    selectEntryIndex(next, true);
    return true;
}

} // namespace nolk::desktop
