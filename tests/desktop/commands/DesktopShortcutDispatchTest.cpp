// The 28 shortcut commands: which key runs which command, what counts as handled, the keyboard
// panel's reserved keys, and the keys the main window leaves to its menu.
#include "desktop/controller/DesktopShortcutDispatch.h"
#include "desktop/settings/SettingsShortcutItems.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using nolk::desktop::DesktopShortcutDispatch;
using Action = nolk::desktop::SettingsShortcutAction;

// Builds a dispatcher whose commands only write their names to a list, with each command's default
// key text. Tests may change a text before they call make, and then compare the list with what a
// key or command should have run.
class DesktopShortcutDispatchTest : public ::testing::Test
{
protected:
    DesktopShortcutDispatchTest()
    {
        // The action's value is the index into the texts, so the order of the settings items does
        // not matter.
        for (const auto& item : nolk::desktop::settingsShortcutItems)
            texts[static_cast<std::size_t>(item.action)] = item.defaultText;
    }

    DesktopShortcutDispatch make()
    {
        DesktopShortcutDispatch::Commands c;
        // The name is copied into the returned callback, as the parameter is gone by the time the
        // callback runs.
        const auto note = [this](std::string name) { return [this, name] { ran.push_back(name); }; };
        c.saveProject = note("save");
        c.saveProjectAs = note("saveAs");
        c.undo = note("undo");
        c.redo = note("redo");
        c.openSettings = note("settings");
        c.openRender = note("render");
        c.selectPage = [this](int page) { ran.push_back("page " + std::to_string(page)); };
        c.stepSongGrid = [this](int step) { ran.push_back("grid " + std::to_string(step)); };
        c.toggleWorkspace = note("workspace");
        c.toggleLoop = note("loop");
        // Like the plain ones, but with a result that says whether the operation did anything. It
        // is read when the command runs, so a test may set it before or after make.
        const auto operation = [this](std::string name) {
            return [this, name] {
                ran.push_back(name);
                return timelineOperationsDo;
            };
        };
        c.duplicate = operation("duplicate");
        c.bounceToNewTrack = operation("bounce");
        c.bounceInPlace = operation("bounceHere");
        c.reverseAudioClip = operation("reverse");
        c.menuStateChanged = note("menu");
        c.setEditTool = [this](int tool) { ran.push_back("tool " + std::to_string(tool)); };
        // Asked anew for each key, so a test can show the panel after the dispatcher was built.
        c.keyboardPanelShown = [this] { return panelShown; };
        c.focusKeyboardPanel = note("focusPanel");
        return DesktopShortcutDispatch(texts, std::move(c));
    }

    // JUCE's command modifier is Cmd on macOS and Ctrl elsewhere, matching the "CMND/CTRL" in the
    // key texts.
    static juce::KeyPress ctrl(int code) { return juce::KeyPress(code, juce::ModifierKeys::commandModifier, 0); }

    DesktopShortcutDispatch::KeyTexts texts;
    std::vector<std::string> ran;
    bool timelineOperationsDo = true;
    bool panelShown = false;
};

// Runs commands by id, without a key, and checks the exact calls each one makes. Pages and tools
// are passed as numbers counted from zero, grid steps as 1 or -1.
TEST_F(DesktopShortcutDispatchTest, EveryCommandRunsItsActionAndReportsItselfHandled)
{
    struct Case
    {
        Action action;
        std::vector<std::string> ran;
    };
    // The four timeline operations log a second entry, "menu", because the menu has to be
    // refreshed after the operation itself.
    const std::vector<Case> cases {
        { Action::saveProject, { "save" } },
        { Action::saveProjectAs, { "saveAs" } },
        { Action::undo, { "undo" } },
        { Action::redo, { "redo" } },
        { Action::openSettings, { "settings" } },
        { Action::openRender, { "render" } },
        { Action::openPads, { "page 0" } },
        { Action::openMixer, { "page 5" } },
        { Action::openBrowser, { "page 7" } },
        { Action::increaseTimelineGrid, { "grid 1" } },
        { Action::decreaseTimelineGrid, { "grid -1" } },
        { Action::toggleWorkspace, { "workspace" } },
        { Action::toggleTransportLoop, { "loop" } },
        { Action::duplicateTimelineSelection, { "duplicate", "menu" } },
        { Action::bounceTimelineSelection, { "bounce", "menu" } },
        { Action::bounceTimelineSelectionInPlace, { "bounceHere", "menu" } },
        { Action::reverseTimelineAudioClip, { "reverse", "menu" } },
        { Action::selectTimelineTool, { "tool 0" } },
        { Action::listenTimelineTool, { "tool 3" } },
        { Action::drawTimelineTool, { "tool 5" } },
    };
    auto dispatch = make();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.action));
        ran.clear();
        EXPECT_TRUE(dispatch.performShortcutAction(c.action));
        EXPECT_EQ(ran, c.ran);
    }
    ran.clear();
    // The ids run from 0 to 27, so 28 is the first value without a command; it runs nothing and is
    // reported as unhandled.
    EXPECT_FALSE(dispatch.performShortcutAction(static_cast<Action>(28)));
    EXPECT_TRUE(ran.empty());
}

// The result of a timeline operation is passed on as handled or unhandled, but the menu refresh
// follows in both cases.
TEST_F(DesktopShortcutDispatchTest, ATimelineOperationThatDidNothingIsUnhandledButStillRefreshesTheMenu)
{
    timelineOperationsDo = false;
    auto dispatch = make();
    for (const auto action : { Action::duplicateTimelineSelection, Action::bounceTimelineSelection,
                               Action::bounceTimelineSelectionInPlace, Action::reverseTimelineAudioClip })
    {
        ran.clear();
        EXPECT_FALSE(dispatch.performShortcutAction(action));
        // Stops here if the count is wrong, as reading the last entry of an empty list is
        // undefined.
        ASSERT_EQ(ran.size(), 2u);
        EXPECT_EQ(ran.back(), "menu");
    }
}

TEST_F(DesktopShortcutDispatchTest, KeysMatchTheirTextIgnoringCaseAndASharedTextRunsTheLowerId)
{
    // Two commands get the same keys in different case. Both match the key press, and the render
    // command wins because its id is lower than the loop command's.
    texts[static_cast<std::size_t>(Action::openRender)] = "cmnd/ctrl+shift+k";
    texts[static_cast<std::size_t>(Action::toggleTransportLoop)] = "CMND/CTRL+SHIFT+K";
    texts[static_cast<std::size_t>(Action::saveProject)] = "";
    auto dispatch = make();

    const auto shifted = juce::KeyPress('K', juce::ModifierKeys::commandModifier | juce::ModifierKeys::shiftModifier, 0);
    EXPECT_EQ(dispatch.shortcutActionForKey(shifted), Action::openRender);
    EXPECT_TRUE(dispatch.handleDesktopShortcut(shifted));
    EXPECT_EQ(ran, (std::vector<std::string> { "render" }));

    ran.clear();
    EXPECT_EQ(dispatch.shortcutActionForKey(ctrl('S')), std::nullopt) << "an empty text binds nothing";
    EXPECT_FALSE(dispatch.handleDesktopShortcut(ctrl('S')));
    EXPECT_FALSE(dispatch.handleDesktopShortcut(juce::KeyPress(juce::KeyPress::returnKey))) << "a key without a name";
    EXPECT_FALSE(dispatch.handleDesktopShortcut(ctrl('Q'))) << "a key no command has";
    EXPECT_TRUE(ran.empty());

    // The fourth tool key gives the tool passed on as number 3, the same counting from zero as for
    // pages.
    EXPECT_EQ(dispatch.shortcutActionForKey(juce::KeyPress('4')), Action::listenTimelineTool);
    EXPECT_EQ(dispatch.shortcutActionForKey(ctrl('=')), Action::increaseTimelineGrid);
}

TEST_F(DesktopShortcutDispatchTest, WhileTheKeyboardPanelShowsItsKeysFocusItAndPageCommandsChangeNothing)
{
    panelShown = true;
    // Bound on purpose to a key the panel reserves, so the check below shows that the panel goes
    // before a real binding.
    texts[static_cast<std::size_t>(Action::openSteps)] = "CMND/CTRL+Q";
    auto dispatch = make();
    // Q appears with and without the modifier, because the panel reserves the key itself and not
    // one combination.
    const std::vector<juce::KeyPress> reserved { juce::KeyPress('q'), ctrl('Q'), juce::KeyPress('2'),
                                                 juce::KeyPress(juce::KeyPress::tabKey),
                                                 juce::KeyPress(juce::KeyPress::leftKey),
                                                 juce::KeyPress(juce::KeyPress::rightKey) };
    for (const auto& key : reserved)
    {
        SCOPED_TRACE(key.getTextDescription());
        ran.clear();
        EXPECT_TRUE(dispatch.handleDesktopShortcut(key));
        EXPECT_EQ(ran, (std::vector<std::string> { "focusPanel" })) << "no command runs, whatever the modifiers";
    }

    ran.clear();
    // A page command is reported as handled although it changes nothing, so the key goes no
    // further. The same digit without the modifier is not reserved and runs its tool.
    EXPECT_TRUE(dispatch.handleDesktopShortcut(ctrl('1')));
    EXPECT_TRUE(ran.empty()) << "the page stays while the panel shows";
    EXPECT_TRUE(dispatch.handleDesktopShortcut(juce::KeyPress('1'))) << "SELECT still runs";
    EXPECT_EQ(ran, (std::vector<std::string> { "tool 0" }));
}

TEST_F(DesktopShortcutDispatchTest, TheMainWindowLeavesTheKeysOfMenuItemsToTheMenu)
{
    auto dispatch = make();
    // These keys have commands with menu items. The result is false and nothing runs here, which
    // leaves the key for the menu to act on.
    EXPECT_FALSE(dispatch.handleMainWindowShortcut(ctrl('B')));
    EXPECT_FALSE(dispatch.handleMainWindowShortcut(juce::KeyPress('4')));
    EXPECT_FALSE(dispatch.handleMainWindowShortcut(ctrl('Z')));
    EXPECT_TRUE(ran.empty());

    // Grid, loop and mixer have no menu item, so the window must run them itself or their keys
    // would do nothing.
    EXPECT_TRUE(dispatch.handleMainWindowShortcut(ctrl('=')));
    EXPECT_TRUE(dispatch.handleMainWindowShortcut(ctrl('L')));
    EXPECT_TRUE(dispatch.handleMainWindowShortcut(ctrl('6')));
    EXPECT_EQ(ran, (std::vector<std::string> { "grid 1", "loop", "page 5" }));

    // Switched on after the dispatcher was built. The panel check has to come before the menu
    // check, since the pads page has a menu item and its key would otherwise be left to the menu.
    panelShown = true;
    ran.clear();
    EXPECT_TRUE(dispatch.handleMainWindowShortcut(ctrl('1'))) << "the panel swallows a page key the menu would run";
    EXPECT_TRUE(ran.empty());

    // The commands without a menu item are the ones the window ran itself above; those in the
    // second loop are left to the menu.
    for (const auto action : { Action::openMixer, Action::increaseTimelineGrid, Action::decreaseTimelineGrid,
                               Action::toggleTransportLoop })
        EXPECT_FALSE(DesktopShortcutDispatch::hasMenuItem(action)) << static_cast<int>(action);
    for (const auto action : { Action::saveProject, Action::undo, Action::openPads, Action::bounceTimelineSelection,
                               Action::drawTimelineTool })
        EXPECT_TRUE(DesktopShortcutDispatch::hasMenuItem(action)) << static_cast<int>(action);
}

} // namespace
