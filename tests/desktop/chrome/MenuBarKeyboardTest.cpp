// The main menus from the keyboard in a real window on the private display: F10 and Alt with a
// menu's letter open them, the arrows move between menus and items, Return chooses and Escape
// closes, leaving the keyboard focus where it was. Every item of every menu is chosen by keys.
#include "desktop/shell/DesktopMainMenuModel.h"
#include "tests/desktop/RecordingMenuTarget.h"
#include "tests/support/InProcessGuiTest.h"
#include "ui/menu/KeyboardMenuBar.h"

#include <gtest/gtest.h>

namespace
{
using namespace nolk::desktop;
using nolk::test::RecordingMenuTarget;
using nolk::ui::KeyboardMenuBar;

// Takes the keyboard focus and notes the keys that reach it, passing them on.
class FocusedContent final : public juce::Component
{
public:
    FocusedContent() { setWantsKeyboardFocus(true); }
    bool keyPressed(const juce::KeyPress& key) override
    {
        keys.add(key.getTextDescription());
        return false;
    }
    juce::StringArray keys;
};

// The main window's wiring of its menu bar: the keyboard bar in place of the framework's, and the
// keys that nothing inside took handed to it.
class MenuWindow final : public juce::DocumentWindow
{
public:
    explicit MenuWindow(juce::MenuBarModel& model) : juce::DocumentWindow("menu keys", juce::Colours::black, 0)
    {
        setUsingNativeTitleBar(false);
        setTitleBarHeight(0);
        setMenuBar(&model);
        setMenuBarComponent(new KeyboardMenuBar(&model));
        setContentNonOwned(&content, false);
        setBounds(100, 100, 700, 300);
        setVisible(true);
        addToDesktop();
    }
    void closeButtonPressed() override {}
    bool keyPressed(const juce::KeyPress& key) override
    {
        return bar().keyPressedInWindow(key) || juce::DocumentWindow::keyPressed(key);
    }
    KeyboardMenuBar& bar() { return *dynamic_cast<KeyboardMenuBar*>(getMenuBarComponent()); }

    FocusedContent content;
};

bool aMenuIsOpen()
{
    auto* modal = juce::Component::getCurrentlyModalComponent();
    return modal != nullptr && modal->getName() == "menu";
}

const juce::KeyPress down(juce::KeyPress::downKey);
const juce::KeyPress left(juce::KeyPress::leftKey);
const juce::KeyPress right(juce::KeyPress::rightKey);
const juce::KeyPress returnKey(juce::KeyPress::returnKey);
const juce::KeyPress escape(juce::KeyPress::escapeKey);
const juce::KeyPress f10(juce::KeyPress::F10Key);

juce::KeyPress alt(char letter)
{
    return juce::KeyPress(letter, juce::ModifierKeys::altModifier, 0);
}

class MenuBarKeyboardTest : public nolk::test::InProcessGuiTest
{
protected:
    void SetUp() override
    {
        InProcessGuiTest::SetUp();
        // A recent project makes Load Recent a submenu to walk into; there is no updater, so
        // Check for Updates is disabled and the keys pass over it.
        controller.recent = { { "Alpha", juce::File("/projects/Alpha") } };
        hooks.quit = [this] { controller.calls.add("quit"); };
        hooks.updater = [] { return nullptr; };
        hooks.openUserGuide = [this](const juce::File& guide) { controller.calls.add("guide " + guide.getFileName()); };
        model = std::make_unique<DesktopMainMenuModel>(controller, hooks);
        window = std::make_unique<MenuWindow>(*model);
        ASSERT_TRUE(pumpUntil([&] { return window->isShowing(); }));
        ASSERT_TRUE(focusWindow(*window));
        window->content.grabKeyboardFocus();
        ASSERT_TRUE(window->content.hasKeyboardFocus(false));
    }

    void TearDown() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        pumpUntil([] { return !aMenuIsOpen(); });
        window.reset();
    }

    // Presses the keys in turn, each once the framework has handled the one before.
    void press(std::initializer_list<juce::KeyPress> keys)
    {
        nolk::test::PeerInput input(*window);
        for (const auto& key : keys)
        {
            input.key(key);
            pumpPendingMessages();
        }
    }

    // The action of the keys, once the menu they chose from has closed.
    juce::String chosenBy(std::initializer_list<juce::KeyPress> keys)
    {
        controller.calls.clear();
        press(keys);
        if (!pumpUntil([&] { return !controller.calls.isEmpty() && !aMenuIsOpen(); }, std::chrono::seconds(10)))
            return "nothing";
        return controller.calls.joinIntoString(", ");
    }

    RecordingMenuTarget controller;
    DesktopMainMenuModel::ApplicationHooks hooks;
    std::unique_ptr<DesktopMainMenuModel> model;
    std::unique_ptr<MenuWindow> window;
};

TEST_F(MenuBarKeyboardTest, EveryItemOfEveryMenuIsChosenWithF10TheArrowsAndReturn)
{
    // Each menu's items as Down reaches them from its first, which opens highlighted; the
    // disabled Check for Updates is passed over, Load Recent opens to the right.
    const std::vector<std::vector<juce::String>> menus {
        { "new", "load", "loadRecent", "importFromPhone", "save", "saveAs", "render", "preferences", "quit" },
        { "undo", "redo", "selectTool", "cutTool", "eraseTool", "listenTool", "bendTool", "drawTool", "copy", "paste",
          "duplicate", "bounceToNewTrack", "bounceInPlace", "reverse" },
        { "pads", "steps", "piano", "sequence", "pool", "live", "browser", "toggleWorkspace", "toggleKeyboard",
          "toggleMetronome", "history", "toggleMidi" },
        { "guide user-guide-en.html", "guide user-guide-pl.html" },
    };
    for (size_t menu = 0; menu < menus.size(); ++menu)
    {
        for (size_t item = 0; item < menus[menu].size(); ++item)
        {
            SCOPED_TRACE(menus[menu][item]);
            std::vector<juce::KeyPress> keys { f10 };
            keys.insert(keys.end(), menu, right);
            keys.insert(keys.end(), item, down);
            const bool submenu = menus[menu][item] == "loadRecent";
            if (submenu)
                keys.push_back(right);
            controller.calls.clear();
            for (const auto& key : keys)
                press({ key });
            const auto expected = submenu ? juce::String("loadRecent Alpha") : menus[menu][item];
            EXPECT_EQ(chosenBy({ returnKey }), expected);
        }
    }
}

TEST_F(MenuBarKeyboardTest, AltWithAMenusLetterOpensItAndTheArrowsWrapAround)
{
    const struct
    {
        const char* name;
        std::vector<juce::KeyPress> keys;
        const char* chosen;
    } cases[] = {
        { "Alt+F", { alt('f') }, "new" },
        { "Alt+E", { alt('e') }, "undo" },
        { "Alt+V, upper case", { alt('V') }, "pads" },
        { "Alt+H", { alt('h') }, "guide user-guide-en.html" },
        { "Left from the first menu", { f10, left }, "guide user-guide-en.html" },
        { "Right from the last menu", { alt('h'), right }, "new" },
        { "Up from the first item", { alt('v'), juce::KeyPress(juce::KeyPress::upKey) }, "toggleMidi" },
        { "Left out of a submenu", { alt('f'), down, down, right, left, down }, "importFromPhone" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const auto& key : c.keys)
            press({ key });
        EXPECT_TRUE(aMenuIsOpen());
        EXPECT_EQ(chosenBy({ returnKey }), c.chosen);
    }

    for (const auto& other : { juce::KeyPress('f', juce::ModifierKeys::altModifier | juce::ModifierKeys::ctrlModifier, 0),
                               juce::KeyPress('f', juce::ModifierKeys::altModifier | juce::ModifierKeys::shiftModifier, 0),
                               alt('x'), juce::KeyPress('f'), juce::KeyPress(juce::KeyPress::F9Key) })
    {
        SCOPED_TRACE(other.getTextDescription());
        press({ other });
        EXPECT_FALSE(aMenuIsOpen());
    }
}

TEST_F(MenuBarKeyboardTest, EscapeClosesTheMenuAndTheFocusStaysWhereItWas)
{
    for (const auto& opening : { f10, alt('f') })
    {
        SCOPED_TRACE(opening.getTextDescription());
        press({ opening, down, right });
        ASSERT_TRUE(aMenuIsOpen());
        window->content.keys.clear();
        press({ escape });
        ASSERT_TRUE(pumpUntil([] { return !aMenuIsOpen(); }, std::chrono::seconds(10)));
        EXPECT_TRUE(controller.calls.isEmpty()) << "Escape chose something";
        EXPECT_TRUE(window->content.hasKeyboardFocus(false));
        EXPECT_TRUE(window->content.keys.isEmpty()) << "the menu's keys reached the window";
        press({ juce::KeyPress('2', juce::ModifierKeys::ctrlModifier, 0) });
        EXPECT_EQ(window->content.keys, juce::StringArray("ctrl + 2")) << "the next key did not reach the window";
    }
}

} // namespace
