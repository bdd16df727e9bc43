#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::ui
{

// A window's menu bar that the keyboard reaches as desktop menus are: F10 opens the first menu,
// Alt with a menu's first letter opens that menu (the letters are underlined while Alt is held),
// and a menu opened or moved to from the keys shows its first item highlighted. Inside a menu
// the framework's own keys hold: Up and Down between items, Left and Right between menus,
// Return chooses and Escape closes, leaving the keyboard focus where it was.
class KeyboardMenuBar final : public juce::MenuBarComponent
{
public:
    explicit KeyboardMenuBar(juce::MenuBarModel* model);

    // For the window to call with a key that nothing inside it took, so that the user's own
    // shortcuts and typing come first. True when the key opened a menu.
    bool keyPressedInWindow(const juce::KeyPress& key);

    // For the window to call when the modifier keys change anywhere inside it (the framework
    // tells the component under the mouse): the underlines follow Alt.
    void modifierKeysChanged(const juce::ModifierKeys& modifiers) override;

    // Left and Right from inside an open menu.
    bool keyPressed(const juce::KeyPress& key) override;

    // A menu's letter for Alt: the first of its name, upper-cased; 0 for an empty name.
    static juce::juce_wchar mnemonicOf(const juce::String& menuName);
    // Whether the menu bar shows its letters now: while Alt alone is held.
    static bool showsMnemonics();

private:
    void openFromKeyboard(int menuIndex);

    bool mnemonicsShown = false;
};

} // namespace nolk::ui
