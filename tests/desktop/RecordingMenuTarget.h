/*
 * Lets a test drive the main menu without a running desktop. The test sets the public fields, the
 * menu reads them through the const queries, and each action appends its word to one shared list
 * in the order the calls arrive. The two halves are independent: an action neither checks the flag
 * that would enable it nor changes one, so with undo set to false a call to undoFromEditMenu()
 * still adds "undo".
 */
#pragma once

// A stand-in for the desktop controller behind the main menu: it answers the
// menu's questions from plain fields and records every action it is asked for.
#include "desktop/shell/DesktopMainMenuTarget.h"

#include <map>

namespace nolk::test
{

class RecordingMenuTarget final : public desktop::DesktopMainMenuTarget
{
public:
    using Action = desktop::SettingsShortcutAction;

    bool projectActions = true;
    // Everything starts enabled, so a test clears just the flag whose disabled state it wants to
    // see. The two bounce flags are separate because the menu asks about each bounce on its own.
    bool undo = true, redo = true, copy = true, paste = true, duplicate = true, bounce = true, bounceInPlace = true,
         reverse = true;
    std::vector<RecentProjectMenuItem> recent;
    // An action without an entry here has an empty shortcut text.
    std::map<Action, juce::String> shortcuts;
    // Repeats are kept and nothing in this class empties the list, so a test that checks a later
    // action has to clear it first or expect the earlier words too.
    juce::StringArray calls;

    bool canPerformProjectMenuAction() const override { return projectActions; }
    std::vector<RecentProjectMenuItem> recentProjectMenuItems() const override { return recent; }
    juce::String shortcutTextForMenuAction(Action action) const override
    {
        // Looked up with find because operator[] would insert missing actions and cannot be called
        // on a const map.
        const auto found = shortcuts.find(action);
        return found != shortcuts.end() ? found->second : juce::String();
    }

    void beginNewProjectFromMenu() override { calls.add("new"); }
    void beginLoadProjectFromMenu() override { calls.add("load"); }
    void beginLoadRecentProjectFromMenu(const juce::File& project) override
    {
        // Only the file name is kept, extension included: /a/Song.x is recorded as "loadRecent
        // Song.x", and so is /b/Song.x.
        calls.add("loadRecent " + project.getFileName());
    }
    void importFromPhoneFromMenu() override { calls.add("importFromPhone"); }
    void beginSaveProjectFromMenu() override { calls.add("save"); }
    void beginSaveProjectAsFromMenu() override { calls.add("saveAs"); }
    void openRenderFromMenu() override { calls.add("render"); }
    void openPreferencesFromMenu() override { calls.add("preferences"); }

    bool canUndoFromEditMenu() const override { return undo; }
    bool canRedoFromEditMenu() const override { return redo; }
    void undoFromEditMenu() override { calls.add("undo"); }
    void redoFromEditMenu() override { calls.add("redo"); }
    void selectTimelineToolFromEditMenu() override { calls.add("selectTool"); }
    void cutTimelineToolFromEditMenu() override { calls.add("cutTool"); }
    void eraseTimelineToolFromEditMenu() override { calls.add("eraseTool"); }
    void listenTimelineToolFromEditMenu() override { calls.add("listenTool"); }
    void bendTimelineToolFromEditMenu() override { calls.add("bendTool"); }
    void drawTimelineToolFromEditMenu() override { calls.add("drawTool"); }
    bool canCopyFromEditMenu() const override { return copy; }
    bool canPasteFromEditMenu() const override { return paste; }
    bool canDuplicateFromEditMenu() const override { return duplicate; }
    bool canBounceFromEditMenu() const override { return bounce; }
    bool canBounceInPlaceFromEditMenu() const override { return bounceInPlace; }
    bool canReverseAudioClipFromEditMenu() const override { return reverse; }
    void copyFromEditMenu() override { calls.add("copy"); }
    void pasteFromEditMenu() override { calls.add("paste"); }
    void duplicateFromEditMenu() override { calls.add("duplicate"); }
    void bounceToNewTrackFromEditMenu() override { calls.add("bounceToNewTrack"); }
    void bounceInPlaceFromEditMenu() override { calls.add("bounceInPlace"); }
    void reverseAudioClipFromEditMenu() override { calls.add("reverse"); }

    void openPadsFromViewMenu() override { calls.add("pads"); }
    void openStepsFromViewMenu() override { calls.add("steps"); }
    void openPianoFromViewMenu() override { calls.add("piano"); }
    void openSequenceFromViewMenu() override { calls.add("sequence"); }
    void openPoolFromViewMenu() override { calls.add("pool"); }
    void openLiveFromViewMenu() override { calls.add("live"); }
    void openBrowserFromViewMenu() override { calls.add("browser"); }
    // The toggles hold no on or off state: two calls leave two equal entries.
    void toggleWorkspaceFromViewMenu() override { calls.add("toggleWorkspace"); }
    void toggleKeyboardFromViewMenu() override { calls.add("toggleKeyboard"); }
    void toggleMetronomeFromViewMenu() override { calls.add("toggleMetronome"); }
    void openHistoryFromViewMenu() override { calls.add("history"); }
    void toggleMidiFromViewMenu() override { calls.add("toggleMidi"); }
};

} // namespace nolk::test
