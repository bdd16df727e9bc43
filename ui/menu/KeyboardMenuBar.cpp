#include "ui/menu/KeyboardMenuBar.h"

#include <utility>

namespace nolk::ui
{
namespace
{
bool onlyAltHeld(const juce::ModifierKeys& modifiers)
{
    return modifiers.isAltDown() && !modifiers.isCtrlDown() && !modifiers.isCommandDown() && !modifiers.isShiftDown();
}

// The framework's menu windows go by this name, and one that has just opened is the modal
// component that takes the keys.
juce::Component* openMenuWindow()
{
    auto* modal = juce::Component::getCurrentlyModalComponent();
    return modal != nullptr && modal->getName() == "menu" ? modal : nullptr;
}
} // namespace

KeyboardMenuBar::KeyboardMenuBar(juce::MenuBarModel* model) : juce::MenuBarComponent(model)
{
}

bool KeyboardMenuBar::keyPressedInWindow(const juce::KeyPress& key)
{
    const auto names = getModel() != nullptr ? getModel()->getMenuBarNames() : juce::StringArray();
    if (names.isEmpty())
        return false;
    if (key == juce::KeyPress(juce::KeyPress::F10Key))
    {
        openFromKeyboard(0);
        return true;
    }
    if (!onlyAltHeld(key.getModifiers()))
        return false;
    const auto letter = juce::CharacterFunctions::toUpperCase(static_cast<juce::juce_wchar>(key.getKeyCode()));
    for (int index = 0; index < names.size(); ++index)
    {
        if (mnemonicOf(names[index]) == letter)
        {
            openFromKeyboard(index);
            return true;
        }
    }
    return false;
}

void KeyboardMenuBar::modifierKeysChanged(const juce::ModifierKeys&)
{
    // The base would hand the change to the window, which hands it back here.
    if (std::exchange(mnemonicsShown, showsMnemonics()) != mnemonicsShown)
        repaint();
}

bool KeyboardMenuBar::keyPressed(const juce::KeyPress& key)
{
    if (!juce::MenuBarComponent::keyPressed(key))
        return false;
    // The menu moved to opens with nothing highlighted; from the keys its first item is.
    if (auto* menu = openMenuWindow())
        menu->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
    return true;
}

juce::juce_wchar KeyboardMenuBar::mnemonicOf(const juce::String& menuName)
{
    return menuName.isEmpty() ? 0 : juce::CharacterFunctions::toUpperCase(menuName[0]);
}

bool KeyboardMenuBar::showsMnemonics()
{
    return onlyAltHeld(juce::ModifierKeys::currentModifiers);
}

void KeyboardMenuBar::openFromKeyboard(int menuIndex)
{
    // No menu is open here: an open one takes every key itself.
    showMenu(menuIndex);
    if (auto* menu = openMenuWindow())
        menu->keyPressed(juce::KeyPress(juce::KeyPress::downKey));
}

} // namespace nolk::ui
