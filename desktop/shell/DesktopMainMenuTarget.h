#pragma once

#include "desktop/settings/SettingsShortcutAction.h"

#include <juce_core/juce_core.h>

#include <utility>
#include <vector>

namespace nolk::desktop
{

// What the main menu asks of the desktop controller: whether items are enabled,
// the recent projects and shortcut texts it shows, and the actions its items run.
class DesktopMainMenuTarget
{
public:
    using RecentProjectMenuItem = std::pair<juce::String, juce::File>;

    virtual ~DesktopMainMenuTarget() = default;

    // No project operation, render or export is running.
    virtual bool canPerformProjectMenuAction() const = 0;
    // Label and project location, in the order the menu lists them.
    virtual std::vector<RecentProjectMenuItem> recentProjectMenuItems() const = 0;
    // The user's current text for the action ("CMND/CTRL+SHIFT+S"); empty when
    // the action has no shortcut.
    virtual juce::String shortcutTextForMenuAction(SettingsShortcutAction action) const = 0;

    virtual void beginNewProjectFromMenu() = 0;
    virtual void beginLoadProjectFromMenu() = 0;
    virtual void beginLoadRecentProjectFromMenu(const juce::File& project) = 0;
    virtual void importFromPhoneFromMenu() = 0;
    virtual void beginSaveProjectFromMenu() = 0;
    virtual void beginSaveProjectAsFromMenu() = 0;
    virtual void openRenderFromMenu() = 0;
    virtual void openPreferencesFromMenu() = 0;

    virtual bool canUndoFromEditMenu() const = 0;
    virtual bool canRedoFromEditMenu() const = 0;
    virtual void undoFromEditMenu() = 0;
    virtual void redoFromEditMenu() = 0;
    virtual void selectTimelineToolFromEditMenu() = 0;
    virtual void cutTimelineToolFromEditMenu() = 0;
    virtual void eraseTimelineToolFromEditMenu() = 0;
    virtual void listenTimelineToolFromEditMenu() = 0;
    virtual void bendTimelineToolFromEditMenu() = 0;
    virtual void drawTimelineToolFromEditMenu() = 0;
    virtual bool canCopyFromEditMenu() const = 0;
    virtual bool canPasteFromEditMenu() const = 0;
    virtual bool canDuplicateFromEditMenu() const = 0;
    virtual bool canBounceFromEditMenu() const = 0;
    virtual bool canBounceInPlaceFromEditMenu() const = 0;
    virtual bool canReverseAudioClipFromEditMenu() const = 0;
    virtual void copyFromEditMenu() = 0;
    virtual void pasteFromEditMenu() = 0;
    virtual void duplicateFromEditMenu() = 0;
    virtual void bounceToNewTrackFromEditMenu() = 0;
    virtual void bounceInPlaceFromEditMenu() = 0;
    virtual void reverseAudioClipFromEditMenu() = 0;

    virtual void openPadsFromViewMenu() = 0;
    virtual void openStepsFromViewMenu() = 0;
    virtual void openPianoFromViewMenu() = 0;
    virtual void openSequenceFromViewMenu() = 0;
    virtual void openPoolFromViewMenu() = 0;
    virtual void openLiveFromViewMenu() = 0;
    virtual void openBrowserFromViewMenu() = 0;
    virtual void toggleWorkspaceFromViewMenu() = 0;
    virtual void toggleKeyboardFromViewMenu() = 0;
    virtual void toggleMetronomeFromViewMenu() = 0;
    virtual void openHistoryFromViewMenu() = 0;
    virtual void toggleMidiFromViewMenu() = 0;
};

} // namespace nolk::desktop
