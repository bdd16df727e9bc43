#pragma once

#include "desktop/browser/DesktopBrowserWorkspace.h"

#include <vector>

namespace nolk::desktop
{

// The page's state that only the user can set, and its parts.
class DesktopBrowserWorkspaceTestAccess
{
public:
    static void setCurrentFolder(DesktopBrowserWorkspace& page, const juce::File& folder)
    {
        page.currentFolder_ = folder;
        page.refreshEntries();
    }
    static void setTagFilters(DesktopBrowserWorkspace& page, std::vector<juce::String> filters,
                              std::vector<DesktopBrowserAudioTagAssignment> assignments)
    {
        page.tags_.activeTagFilters = std::move(filters);
        page.tags_.audioTagAssignments = std::move(assignments);
    }
    static void setFolderSlot(DesktopBrowserWorkspace& page, int index, const juce::File& folder)
    {
        page.folderSlots_[static_cast<std::size_t>(index)] = folder;
    }
    static void clearSelection(DesktopBrowserWorkspace& page) { page.selectedEntryIndex_ = -1; }
    static juce::TextEditor& searchEditor(DesktopBrowserWorkspace& page) { return page.searchEditor_; }
    static juce::Viewport& listViewport(DesktopBrowserWorkspace& page) { return page.listViewport_; }
    static juce::Viewport& tagViewport(DesktopBrowserWorkspace& page) { return page.tagViewport_; }
    static BrowserFileListContent& list(DesktopBrowserWorkspace& page) { return page.fileListContent_; }
    static SettingsUnderlineButton& categoryButton(DesktopBrowserWorkspace& page, int index)
    {
        return *page.categoryButtons_.at(static_cast<std::size_t>(index));
    }
    static juce::Component& padsClip(DesktopBrowserWorkspace& page) { return page.padsClip_; }
    static void setAudioFileDragStarter(DesktopBrowserWorkspace& page,
                                        std::function<void(const juce::File&, juce::Component&)> starter)
    {
        page.audioFileDragStarter_ = std::move(starter);
    }
};

} // namespace nolk::desktop
