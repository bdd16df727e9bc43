// Shortcut texts turned into key presses, and real key presses on a private X
// display reaching the menu's items through the window's key mappings.
#include "RecordingMenuTarget.h"
#include "desktop/shell/DesktopMainMenuModel.h"
#include "desktop/shell/DesktopMenuShortcut.h"
#include "tests/support/InProcessGuiTest.h"

#include <gtest/gtest.h>

namespace
{
using namespace std::chrono_literals;
using juce::KeyPress;
using juce::ModifierKeys;
using nolk::desktop::menuKeyPressForShortcutText;
using Action = nolk::desktop::SettingsShortcutAction;

TEST(DesktopMenuShortcutTest, ShortcutTextsToKeyPresses)
{
    const auto ctrl = ModifierKeys::ctrlModifier;
    const auto shift = ModifierKeys::shiftModifier;
    const auto alt = ModifierKeys::altModifier;
    const struct
    {
        const char* text;
        std::optional<KeyPress> expected;
    } cases[] = {
        { "cmnd/ctrl + shift + s", KeyPress('s', ctrl | shift, 0) },
        { "CMND/CTRL+F5", KeyPress(KeyPress::F5Key, ctrl, 0) },
        { "CMD/CTRL+F12", KeyPress(KeyPress::F12Key, ctrl, 0) },
        { "COMMAND+1", KeyPress('1', ctrl, 0) },
        { "CONTROL+OPTION+,", KeyPress(',', ctrl | alt, 0) },
        { "F", KeyPress('f', 0, 0) },
        { "F1", KeyPress(KeyPress::F1Key, 0, 0) },
        { "=", KeyPress('=', 0, 0) },
        { " PAGE DOWN ", KeyPress(KeyPress::pageDownKey, 0, 0) },
        { "alt+page up", KeyPress(KeyPress::pageUpKey, alt, 0) },
        { "SHIFT+SPACE", KeyPress(KeyPress::spaceKey, shift, 0) },
        { "TAB", KeyPress(KeyPress::tabKey, 0, 0) },
        { "up", KeyPress(KeyPress::upKey, 0, 0) },
        { "HOME", KeyPress(KeyPress::homeKey, 0, 0) },
        { "A+B", KeyPress('b', 0, 0) },
        { "F13", std::nullopt },
        { "F0", std::nullopt },
        { "CMND/CTRL+", std::nullopt },
        { "CMND/CTRL++", std::nullopt },
        { "SHIFT", std::nullopt },
        { "ESCAPE", std::nullopt },
        { "   ", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        const auto key = menuKeyPressForShortcutText(c.text);
        ASSERT_EQ(key.has_value(), c.expected.has_value());
        if (key)
        {
            EXPECT_EQ(key->getKeyCode(), c.expected->getKeyCode());
            EXPECT_EQ(key->getModifiers(), c.expected->getModifiers());
        }
    }

    // With Ctrl held the system reports a control character as the text: the
    // mapping still matches it.
    EXPECT_EQ(*menuKeyPressForShortcutText("CMND/CTRL+S"), KeyPress('s', ModifierKeys::ctrlModifier, 0x13));
    EXPECT_EQ(*menuKeyPressForShortcutText("CMND/CTRL+SHIFT+S"),
              KeyPress('S', ModifierKeys::ctrlModifier | ModifierKeys::shiftModifier, 0x13));
}

// A top-level window like the main one: the menu's key mappings listen at the
// top, and the keyboard focus is on a child.
class ShortcutWindow final : public juce::Component
{
public:
    explicit ShortcutWindow(nolk::desktop::DesktopMainMenuModel& modelToUse) : model(modelToUse)
    {
        child.setWantsKeyboardFocus(true);
        addAndMakeVisible(child);
        setBounds(40, 40, 400, 300);
        addToDesktop(juce::ComponentPeer::windowAppearsOnTaskbar);
        addKeyListener(&model.shortcutKeys());
        setVisible(true);
    }

    ~ShortcutWindow() override { removeKeyListener(&model.shortcutKeys()); }

    void resized() override { child.setBounds(getLocalBounds().reduced(20)); }

    juce::Component child;

private:
    nolk::desktop::DesktopMainMenuModel& model;
};

class DesktopMenuShortcutKeysTest : public nolk::test::InProcessGuiTest
{
protected:
    // Real key events through the X server's test extension, to the focused window.
    static void pressKeys(const std::vector<std::string>& keys)
    {
        std::vector<std::string> arguments { "key" };
        arguments.insert(arguments.end(), keys.begin(), keys.end());
        ASSERT_TRUE(xdotool(arguments));
    }
};

TEST_F(DesktopMenuShortcutKeysTest, AShortcutRunsAnEnabledItemOnceAndADisabledOneNotAtAll)
{
    nolk::test::RecordingMenuTarget controller;
    controller.shortcuts = { { Action::saveProject, "CMND/CTRL+S" }, { Action::undo, "CMND/CTRL+Z" } };
    nolk::desktop::DesktopMainMenuModel model(controller, {});
    ShortcutWindow window(model);
    ASSERT_TRUE(pumpUntil([&] {
        window.child.grabKeyboardFocus();
        return window.child.hasKeyboardFocus(false) && window.getPeer() != nullptr && window.getPeer()->isFocused();
    })) << "the window never got the keyboard focus";

    pressKeys({ "ctrl+s" });
    ASSERT_TRUE(pumpUntil([&] { return !controller.calls.isEmpty(); }));
    // Ctrl+Z follows as a marker: once it has arrived, every earlier key has been handled.
    pressKeys({ "ctrl+z" });
    ASSERT_TRUE(pumpUntil([&] { return controller.calls.size() >= 2; }));
    EXPECT_EQ(controller.calls, juce::StringArray({ "save", "undo" }));

    controller.projectActions = false;
    pressKeys({ "ctrl+s", "ctrl+z" });
    ASSERT_TRUE(pumpUntil([&] { return controller.calls.size() >= 3; }));
    EXPECT_EQ(controller.calls, juce::StringArray({ "save", "undo", "undo" })) << "no save while disabled";

    // The user moves Save to Ctrl+F5: the old key does nothing from then on.
    controller.projectActions = true;
    controller.shortcuts[Action::saveProject] = "CMND/CTRL+F5";
    model.menuStateChanged();
    pressKeys({ "ctrl+s", "ctrl+z", "ctrl+F5", "ctrl+z" });
    ASSERT_TRUE(pumpUntil([&] { return controller.calls.size() >= 6; }));
    EXPECT_EQ(controller.calls, juce::StringArray({ "save", "undo", "undo", "undo", "save", "undo" }));
}

} // namespace
