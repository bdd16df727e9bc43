/*
 * Holds the rows of the four top-level menus as constant tables and finds a row by its id. Each
 * table is a function-local static, built on the first call and then shared by reference, so row
 * pointers stay valid until the program's statics are destroyed. Controller rows carry pointers to
 * members of the target, so the tables need no controller instance; a caller supplies one when it
 * tests or runs a row. Rows of other kinds hold neither pointer, and the caller has to act on
 * their kind.
 */
#include "desktop/shell/DesktopMainMenuTable.h"

#include "desktop/settings/SettingsShortcutAction.h"

namespace nolk::desktop
{
namespace
{
using Kind = DesktopMainMenuEntry::Kind;
using Target = DesktopMainMenuTarget;
using Action = SettingsShortcutAction;
using EnabledRule = bool (Target::*)() const;
using ItemAction = void (Target::*)();

// A null member pointer stands for "no condition", so code that reads a row must test the pointer
// before calling through it.
constexpr EnabledRule always = nullptr;
// The member is virtual, so a call through this pointer reaches the override of the controller it
// is applied to.
constexpr EnabledRule project = &Target::canPerformProjectMenuAction;

// The type of the last argument picks the overload: none for no shortcut, an Action for one the
// user can change, a string for a fixed one. No overload fills both shortcut fields.
DesktopMainMenuEntry item(int id, const char* text, EnabledRule enabled, ItemAction action)
{
    return { Kind::controllerItem, id, text, -1, nullptr, enabled, action };
}

// The action is kept as an int so that -1 can mean "none"; a reader must rule out -1 before
// casting back.
DesktopMainMenuEntry item(int id, const char* text, EnabledRule enabled, ItemAction action, Action shortcut)
{
    return { Kind::controllerItem, id, text, static_cast<int>(shortcut), nullptr, enabled, action };
}

DesktopMainMenuEntry item(int id, const char* text, EnabledRule enabled, ItemAction action, const char* fixedShortcut)
{
    return { Kind::controllerItem, id, text, -1, fixedShortcut, enabled, action };
}

// The id stays 0, which findMainMenuEntry refuses, so a separator can never be looked up.
DesktopMainMenuEntry separator()
{
    return { Kind::separator };
}

const std::vector<DesktopMainMenuEntry>& fileMenu()
{
    // Row order is display order and is independent of the ids: 36 stands between 2 and 3. A new
    // id must be unique across all four menus, because the lookup knows only the id, and must also
    // avoid 9 and the range from 1000, which mainMenuIds reserves. The "Load Recent" row keeps id
    // 0 because its projects are numbered separately.
    static const std::vector<DesktopMainMenuEntry> entries {
        item(1, "New", project, &Target::beginNewProjectFromMenu),
        item(2, "Load...", project, &Target::beginLoadProjectFromMenu),
        { Kind::recentProjects, 0, "Load Recent" },
        item(36, "Import From App", project, &Target::importFromPhoneFromMenu),
        separator(),
        item(3, "Save", project, &Target::beginSaveProjectFromMenu, Action::saveProject),
        item(4, "Save As...", project, &Target::beginSaveProjectAsFromMenu, Action::saveProjectAs),
        separator(),
        item(5, "Render", project, &Target::openRenderFromMenu, Action::openRender),
        separator(),
        item(6, "Preferences...", always, &Target::openPreferencesFromMenu, Action::openSettings),
        { Kind::checkForUpdates, mainMenuIds::checkForUpdates, "Check for Updates..." },
        separator(),
        { Kind::exit, mainMenuIds::exit, "Exit", -1, quitShortcutText },
    };
    return entries;
}

const std::vector<DesktopMainMenuEntry>& editMenu()
{
    // Copy and Paste pass a string and so get fixed shortcuts; the other items here follow the
    // user's settings. The six tool rows have no enabling rule, while the editing rows each ask
    // the controller through their own.
    static const std::vector<DesktopMainMenuEntry> entries {
        item(10, "Undo", &Target::canUndoFromEditMenu, &Target::undoFromEditMenu, Action::undo),
        item(11, "Redo", &Target::canRedoFromEditMenu, &Target::redoFromEditMenu, Action::redo),
        separator(),
        item(12, "Select", always, &Target::selectTimelineToolFromEditMenu, Action::selectTimelineTool),
        item(13, "Cut", always, &Target::cutTimelineToolFromEditMenu, Action::cutTimelineTool),
        item(14, "Erase", always, &Target::eraseTimelineToolFromEditMenu, Action::eraseTimelineTool),
        item(15, "Listen", always, &Target::listenTimelineToolFromEditMenu, Action::listenTimelineTool),
        item(16, "Bend", always, &Target::bendTimelineToolFromEditMenu, Action::bendTimelineTool),
        item(17, "Draw", always, &Target::drawTimelineToolFromEditMenu, Action::drawTimelineTool),
        separator(),
        item(18, "Copy", &Target::canCopyFromEditMenu, &Target::copyFromEditMenu, "CMND/CTRL+C"),
        item(19, "Paste", &Target::canPasteFromEditMenu, &Target::pasteFromEditMenu, "CMND/CTRL+V"),
        item(20, "Duplicate", &Target::canDuplicateFromEditMenu, &Target::duplicateFromEditMenu,
             Action::duplicateTimelineSelection),
        item(21, "Bounce To New Track", &Target::canBounceFromEditMenu, &Target::bounceToNewTrackFromEditMenu,
             Action::bounceTimelineSelection),
        separator(),
        item(22, "Bounce Here", &Target::canBounceInPlaceFromEditMenu, &Target::bounceInPlaceFromEditMenu,
             Action::bounceTimelineSelectionInPlace),
        item(23, "Reverse", &Target::canReverseAudioClipFromEditMenu, &Target::reverseAudioClipFromEditMenu,
             Action::reverseTimelineAudioClip),
    };
    return entries;
}

// There is no item for the mixer page.
const std::vector<DesktopMainMenuEntry>& viewMenu()
{
    // The last four rows use the overload without a shortcut, which leaves shortcutAction at -1
    // and fixedShortcut null.
    static const std::vector<DesktopMainMenuEntry> entries {
        item(24, "Pads", always, &Target::openPadsFromViewMenu, Action::openPads),
        item(25, "Steps", always, &Target::openStepsFromViewMenu, Action::openSteps),
        item(26, "Piano", always, &Target::openPianoFromViewMenu, Action::openPiano),
        item(27, "Sequence", always, &Target::openSequenceFromViewMenu, Action::openSequence),
        item(28, "Pool", always, &Target::openPoolFromViewMenu, Action::openPool),
        item(29, "Live", always, &Target::openLiveFromViewMenu, Action::openLive),
        item(30, "Browser", always, &Target::openBrowserFromViewMenu, Action::openBrowser),
        separator(),
        item(31, "Toggle Workspace", always, &Target::toggleWorkspaceFromViewMenu, Action::toggleWorkspace),
        separator(),
        item(32, "Keyboard", always, &Target::toggleKeyboardFromViewMenu),
        item(33, "Metronome", always, &Target::toggleMetronomeFromViewMenu),
        item(34, "History", always, &Target::openHistoryFromViewMenu),
        item(35, "Midi", always, &Target::toggleMidiFromViewMenu),
    };
    return entries;
}

const std::vector<DesktopMainMenuEntry>& helpMenu()
{
    // These rows have null action pointers, so choosing one must be handled by its kind and never
    // by calling action.
    static const std::vector<DesktopMainMenuEntry> entries {
        { Kind::userGuideEnglish, mainMenuIds::userGuideEnglish, "User guide (English)" },
        { Kind::userGuidePolish, mainMenuIds::userGuidePolish, "User guide (Polish)" },
    };
    return entries;
}
} // namespace

const std::vector<DesktopMainMenuEntry>& mainMenuEntries(int topLevelMenuIndex)
{
    // Indexes start at 0 for File, which is also the answer to any index out of range, such as -1
    // or 4. A further menu therefore needs both its own case here and a higher mainMenuCount; with
    // only the count raised, File would be returned twice.
    switch (topLevelMenuIndex)
    {
        case 1: return editMenu();
        case 2: return viewMenu();
        case 3: return helpMenu();
        default: return fileMenu();
    }
}

const DesktopMainMenuEntry* findMainMenuEntry(int id)
{
    // Id 0 is shared by all separators, so without this test a lookup of 0 would return the first
    // separator in File.
    if (id <= 0)
        return nullptr;
    // Menus are searched in display order and the first match wins. Id 18, for example, matches
    // nothing in File and is found in Edit as "Copy".
    for (int menu = 0; menu < mainMenuCount; ++menu)
        for (const auto& entry : mainMenuEntries(menu))
            if (entry.id == id && entry.kind != DesktopMainMenuEntry::Kind::recentProjects)
                return &entry;
    // Id 9 and the ids from 1000 have no row, so they end here and the caller must recognise them
    // itself.
    return nullptr;
}

} // namespace nolk::desktop
