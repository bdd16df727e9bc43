// The main menu built against a stand-in controller: its items, their enabled
// rules and shortcuts, and what choosing each one does.
#include "RecordingMenuTarget.h"
#include "desktop/shell/DesktopMainMenuModel.h"
#include "desktop/shell/DesktopUpdater.h"

#include <gtest/gtest.h>

namespace
{
using nolk::desktop::DesktopMainMenuModel;
using nolk::desktop::DesktopUpdater;
using nolk::test::RecordingMenuTarget;
using Action = nolk::desktop::SettingsShortcutAction;

// An updater whose answer a test can flip while the model is alive. The counter tells a check that
// was really started from a click that was ignored.
class SwitchableUpdater final : public DesktopUpdater
{
public:
    void checkForUpdates() override { ++checks; }
    bool canCheckForUpdates() const override { return canCheck; }

    bool canCheck = true;
    int checks = 0;
};

// One line per row: "id text [shortcut]", "(disabled)" when it is, "---" for a
// separator and "> text" for a submenu followed by its own rows indented.
juce::StringArray describe(const juce::PopupMenu& menu, const juce::String& indent = {})
{
    juce::StringArray rows;
    // The iterator stays on one level, so the rows of a submenu come from the recursive call below
    // and are not listed twice.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const auto& item = it.getItem();
        // A separator ends its row here, before the id and text are read, so it shows as bare
        // dashes.
        if (item.isSeparator)
        {
            rows.add(indent + "---");
            continue;
        }
        // A submenu row shows "> " in place of its item id, so a change to that id goes unnoticed
        // by these tests.
        juce::String row = indent + (item.subMenu != nullptr ? "> " : juce::String(item.itemID) + " ") + item.text;
        if (item.shortcutKeyDescription.isNotEmpty())
            row << " [" << item.shortcutKeyDescription << "]";
        if (!item.isEnabled)
            row << " (disabled)";
        rows.add(row);
        // The rows of a submenu are listed even when the submenu itself is disabled. That is how "
        // 9 No Recent Projects (disabled)" can be checked under a disabled "> Load Recent".
        if (item.subMenu != nullptr)
            rows.addArray(describe(*item.subMenu, indent + "  "));
    }
    return rows;
}

// Each test builds its own model from the controller and hooks(), after setting the controller as
// it needs. The model must not outlive the fixture, since the hooks point back into it.
class DesktopMainMenuModelTest : public ::testing::Test
{
protected:
    DesktopMainMenuModelTest()
    {
        // The shipped defaults of the shortcuts the menu shows.
        controller.shortcuts = {
            { Action::saveProject, "CMND/CTRL+S" },          { Action::saveProjectAs, "CMND/CTRL+SHIFT+S" },
            { Action::undo, "CMND/CTRL+Z" },                 { Action::redo, "CMND/CTRL+Y" },
            { Action::openSettings, "CMND/CTRL+," },         { Action::openRender, "CMND/CTRL+SHIFT+R" },
            { Action::openPads, "CMND/CTRL+1" },             { Action::openSteps, "CMND/CTRL+2" },
            { Action::openPiano, "CMND/CTRL+3" },            { Action::openSequence, "CMND/CTRL+4" },
            { Action::openPool, "CMND/CTRL+5" },             { Action::openLive, "CMND/CTRL+7" },
            { Action::openBrowser, "CMND/CTRL+8" },          { Action::toggleWorkspace, "=" },
            { Action::duplicateTimelineSelection, "CMND/CTRL+D" },
            { Action::bounceTimelineSelection, "CMND/CTRL+B" },
            { Action::bounceTimelineSelectionInPlace, "CMND/CTRL+SHIFT+B" },
            { Action::reverseTimelineAudioClip, "CMND/CTRL+R" },
            { Action::selectTimelineTool, "1" },             { Action::cutTimelineTool, "2" },
            { Action::eraseTimelineTool, "3" },              { Action::listenTimelineTool, "4" },
            { Action::bendTimelineTool, "5" },               { Action::drawTimelineTool, "6" },
        };
    }

    // The hooks write to applicationCalls and not to controller.calls, so a test can tell what
    // went to the application from what went to the controller.
    DesktopMainMenuModel::ApplicationHooks hooks()
    {
        DesktopMainMenuModel::ApplicationHooks result;
        result.quit = [this] { applicationCalls.add("quit"); };
        // The pointer is read at each call, not when the hooks are made. A test can therefore
        // install or change the updater after building the model, and until then the hook returns
        // null.
        result.updater = [this] { return updater.get(); };
        result.openUserGuide = [this](const juce::File& guide) { applicationCalls.add("open " + guide.getFullPathName()); };
        return result;
    }

    // Builds the named menu afresh on every call, which matters beyond the returned rows: the
    // model remembers the recent projects of the File menu it built last. A name not in the bar
    // gives index -1, and the model must cope with that.
    juce::StringArray menu(DesktopMainMenuModel& model, const juce::String& name)
    {
        return describe(model.getMenuForIndex(model.getMenuBarNames().indexOf(name), name));
    }

    // Declared first, so JUCE's GUI is initialised before the other members are built and shut
    // down only after they are destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    RecordingMenuTarget controller;
    std::unique_ptr<SwitchableUpdater> updater;
    juce::StringArray applicationCalls;
};

// Pins ids, order, texts and shortcuts together. The ids do not follow the order of the rows:
// "Import From App" is 36 but stands between the recent projects and Save. A new item needs an
// unused id, because menuItemSelected() has only the id to go by in these tests.
TEST_F(DesktopMainMenuModelTest, MenusHoldTheirItemsInOrder)
{
    DesktopMainMenuModel model(controller, hooks());
    EXPECT_EQ(model.getMenuBarNames(), juce::StringArray({ "File", "Edit", "View", "Help" }));

    // With no recent projects the submenu is disabled and holds one placeholder row, and with no
    // updater installed the update check is disabled too. Exit shows Ctrl+Q although the fixture's
    // shortcuts have no entry for it.
    EXPECT_EQ(menu(model, "File"), juce::StringArray({
                                        "1 New",
                                        "2 Load...",
                                        "> Load Recent (disabled)",
                                        "  9 No Recent Projects (disabled)",
                                        "36 Import From App",
                                        "---",
                                        "3 Save [ctrl + S]",
                                        "4 Save As... [ctrl + shift + S]",
                                        "---",
                                        "5 Render [ctrl + shift + R]",
                                        "---",
                                        "6 Preferences... [ctrl + ,]",
                                        "7 Check for Updates... (disabled)",
                                        "---",
                                        "8 Exit [ctrl + Q]",
                                    }));
    // Copy and Paste show a shortcut although the fixture sets none for them. The other shortcuts
    // here come from controller.shortcuts, with "CMND/CTRL" shown as "ctrl".
    EXPECT_EQ(menu(model, "Edit"), juce::StringArray({
                                        "10 Undo [ctrl + Z]",
                                        "11 Redo [ctrl + Y]",
                                        "---",
                                        "12 Select [1]",
                                        "13 Cut [2]",
                                        "14 Erase [3]",
                                        "15 Listen [4]",
                                        "16 Bend [5]",
                                        "17 Draw [6]",
                                        "---",
                                        "18 Copy [ctrl + C]",
                                        "19 Paste [ctrl + V]",
                                        "20 Duplicate [ctrl + D]",
                                        "21 Bounce To New Track [ctrl + B]",
                                        "---",
                                        "22 Bounce Here [ctrl + shift + B]",
                                        "23 Reverse [ctrl + R]",
                                    }));
    // The last four items have no shortcut, so their rows end after the text and have no empty
    // brackets.
    EXPECT_EQ(menu(model, "View"), juce::StringArray({
                                        "24 Pads [ctrl + 1]",
                                        "25 Steps [ctrl + 2]",
                                        "26 Piano [ctrl + 3]",
                                        "27 Sequence [ctrl + 4]",
                                        "28 Pool [ctrl + 5]",
                                        "29 Live [ctrl + 7]",
                                        "30 Browser [ctrl + 8]",
                                        "---",
                                        "31 Toggle Workspace [=]",
                                        "---",
                                        "32 Keyboard",
                                        "33 Metronome",
                                        "34 History",
                                        "35 Midi",
                                    }));
    // The guides start at 38, and 37 belongs to no menu. A later test relies on that gap when it
    // chooses 37 and expects nothing to happen.
    EXPECT_EQ(menu(model, "Help"), juce::StringArray({ "38 User guide (English)", "39 User guide (Polish)" }));
    EXPECT_EQ(menu(model, "Anything"), menu(model, "File")) << "an unknown name builds the File menu";
}

// While project actions are off, everything that would load, save, import or render is disabled,
// but Preferences and Exit stay usable. One recent project is set so that the disabled "Load
// Recent" is due to the running operation and not to an empty list.
TEST_F(DesktopMainMenuModelTest, ProjectItemsWaitWhileAProjectOperationOrRenderRuns)
{
    controller.recent = { { "Alpha", juce::File("/projects/Alpha") } };
    controller.projectActions = false;
    DesktopMainMenuModel model(controller, hooks());
    EXPECT_EQ(menu(model, "File"), juce::StringArray({
                                        "1 New (disabled)",
                                        "2 Load... (disabled)",
                                        "> Load Recent (disabled)",
                                        "  1000 Alpha (disabled)",
                                        "36 Import From App (disabled)",
                                        "---",
                                        "3 Save [ctrl + S] (disabled)",
                                        "4 Save As... [ctrl + shift + S] (disabled)",
                                        "---",
                                        "5 Render [ctrl + shift + R] (disabled)",
                                        "---",
                                        "6 Preferences... [ctrl + ,]",
                                        "7 Check for Updates... (disabled)",
                                        "---",
                                        "8 Exit [ctrl + Q]",
                                    }));

    // Chosen anyway (a menu opened before the render began): nothing starts.
    model.menuItemSelected(3, 0);
    // 1000 does stand for Alpha here, since the menu was built above, so it is the disabled state
    // that stops the load and not an unknown id.
    model.menuItemSelected(1000, 0);
    EXPECT_TRUE(controller.calls.isEmpty());
    model.menuItemSelected(6, 0);
    model.menuItemSelected(8, 0);
    // Preferences goes to the controller and Exit to the application hook, so each must turn up in
    // its own list and nowhere else.
    EXPECT_EQ(controller.calls, juce::StringArray({ "preferences" }));
    EXPECT_EQ(applicationCalls, juce::StringArray({ "quit" }));
}

// Turns off three conditions at once and checks every row in both directions: Undo, Copy and
// Bounce Here must be disabled, and all the others, separators included, must not be.
TEST_F(DesktopMainMenuModelTest, EditItemsFollowTheTimelineAndUndoState)
{
    controller.undo = controller.copy = controller.bounceInPlace = false;
    DesktopMainMenuModel model(controller, hooks());
    const auto edit = menu(model, "Edit");
    for (const auto& row : edit)
    {
        // The trailing space makes the whole id match, not just its first digits.
        const bool expectDisabled = row.startsWith("10 ") || row.startsWith("18 ") || row.startsWith("22 ");
        EXPECT_EQ(row.endsWith("(disabled)"), expectDisabled) << row;
    }
}

// The item depends on two things, an updater being present and its canCheckForUpdates(), and both
// are asked again each time the menu is built or the item chosen.
TEST_F(DesktopMainMenuModelTest, CheckForUpdatesNeedsAnUpdaterThatCanCheck)
{
    DesktopMainMenuModel model(controller, hooks());
    EXPECT_TRUE(menu(model, "File").contains("7 Check for Updates... (disabled)"));

    // Installed after the model was built: the model must ask the hook again and not keep the null
    // it would have got earlier.
    updater = std::make_unique<SwitchableUpdater>();
    EXPECT_TRUE(menu(model, "File").contains("7 Check for Updates..."));
    model.menuItemSelected(7, 0);
    EXPECT_EQ(updater->checks, 1);

    updater->canCheck = false;
    EXPECT_TRUE(menu(model, "File").contains("7 Check for Updates... (disabled)"));
    // The count stays at 1, so the model asks the updater on the click as well. A menu that was
    // already open when checking became impossible starts nothing.
    model.menuItemSelected(7, 0);
    EXPECT_EQ(updater->checks, 1);
}

// The table holds the ids that end in a controller call. Check for Updates, Exit and the two
// guides go through the application hooks and are checked separately, as are the ids that must do
// nothing.
TEST_F(DesktopMainMenuModelTest, EveryItemCallsItsAction)
{
    const struct
    {
        int id;
        const char* call;
    } cases[] = {
        { 1, "new" },         { 2, "load" },         { 36, "importFromPhone" },   { 3, "save" },
        { 4, "saveAs" },      { 5, "render" },       { 6, "preferences" },        { 10, "undo" },
        { 11, "redo" },       { 12, "selectTool" },  { 13, "cutTool" },           { 14, "eraseTool" },
        { 15, "listenTool" }, { 16, "bendTool" },    { 17, "drawTool" },          { 18, "copy" },
        { 19, "paste" },      { 20, "duplicate" },   { 21, "bounceToNewTrack" },  { 22, "bounceInPlace" },
        { 23, "reverse" },    { 24, "pads" },        { 25, "steps" },             { 26, "piano" },
        { 27, "sequence" },   { 28, "pool" },        { 29, "live" },              { 30, "browser" },
        { 31, "toggleWorkspace" }, { 32, "toggleKeyboard" }, { 33, "toggleMetronome" }, { 34, "history" },
        { 35, "toggleMidi" },
    };
    DesktopMainMenuModel model(controller, hooks());
    // The calls are cleared before each choice and the whole list is compared, so an item that
    // calls its action twice, or another one besides, fails. The menu index passed is 0 even for
    // Edit and View items: the id alone must decide.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.id);
        controller.calls.clear();
        model.menuItemSelected(c.id, 0);
        EXPECT_EQ(controller.calls, juce::StringArray(c.call));
    }

    controller.calls.clear();
    // 0 is what a JUCE menu reports when it is dismissed without a choice. 7 has no updater here,
    // 9 is the placeholder for an empty recent list, and 999 lies just below 1000, the first
    // recent project. The others belong to no item.
    for (const int nothing : { 0, 7, 9, 37, 40, 999, -1 })
        model.menuItemSelected(nothing, 0);
    EXPECT_TRUE(controller.calls.isEmpty());
    EXPECT_TRUE(applicationCalls.isEmpty());

    model.menuItemSelected(38, 3);
    model.menuItemSelected(39, 3);
    model.menuItemSelected(8, 0);
    // An assertion, not an expectation, because the lines below index into the list.
    ASSERT_EQ(applicationCalls.size(), 3);
    // The guides beside the executable, never a web address.
    const auto guides = juce::File::getSpecialLocation(juce::File::currentExecutableFile).getSiblingFile("guide");
    EXPECT_EQ(applicationCalls[0], "open " + guides.getChildFile("user-guide-en.html").getFullPathName());
    EXPECT_EQ(applicationCalls[1], "open " + guides.getChildFile("user-guide-pl.html").getFullPathName());
    EXPECT_EQ(applicationCalls[2], "quit");
}

// The ids from 1000 up are positions in the list as it stood when the File menu was built. The
// model has to keep the files from that moment, or a list that changes under an open menu would
// load a project other than the one shown.
TEST_F(DesktopMainMenuModelTest, RecentProjectsLoadTheFileTheyWereShownWith)
{
    controller.recent = { { "Alpha", juce::File("/projects/Alpha") }, { "Beta", juce::File("/projects/Beta") } };
    DesktopMainMenuModel model(controller, hooks());
    const auto file = menu(model, "File");
    // The submenu is enabled now that there is a project to show and project actions are allowed.
    EXPECT_EQ(file[2], "> Load Recent");
    EXPECT_EQ(file[3], "  1000 Alpha");
    EXPECT_EQ(file[4], "  1001 Beta");

    // The library changes order while the menu is open.
    std::swap(controller.recent[0], controller.recent[1]);
    // The controller's first project is now Beta, but 1000 was shown as Alpha and must still load
    // Alpha.
    model.menuItemSelected(1000, 0);
    // Even an empty controller list must not matter: 1001 still loads Beta. 1002 lies one past the
    // two shown rows and must be ignored.
    controller.recent.clear();
    model.menuItemSelected(1001, 0);
    model.menuItemSelected(1002, 0);
    EXPECT_EQ(controller.calls, juce::StringArray({ "loadRecent Alpha", "loadRecent Beta" }));

    // The next time it opens, it shows the list as it is then.
    EXPECT_TRUE(menu(model, "File").contains("  9 No Recent Projects (disabled)"));
    controller.calls.clear();
    // The rebuild above replaced the remembered projects with an empty list, so an id that loaded
    // Alpha a moment ago now means nothing.
    model.menuItemSelected(1000, 0);
    EXPECT_TRUE(controller.calls.isEmpty());
}

// A text that names no known key, such as F13, leaves the item without brackets but still present
// and enabled. A usable text is shown in normal form whatever its case and blanks, so "cmnd/ctrl"
// becomes "ctrl".
TEST_F(DesktopMainMenuModelTest, ShortcutTextsThatNameNoKeyShowNothing)
{
    // This replaces the fixture's whole shortcut map, so only these two actions have a text.
    controller.shortcuts = { { Action::saveProject, "F13" }, { Action::undo, "cmnd/ctrl + alt + page down" } };
    DesktopMainMenuModel model(controller, hooks());
    EXPECT_TRUE(menu(model, "File").contains("3 Save"));
    EXPECT_TRUE(menu(model, "Edit").contains("10 Undo [ctrl + alt + page down]"));
}

} // namespace
