/*
 * Turns key presses into shortcut texts such as "CMND/CTRL+SHIFT+Z". desktopShortcutTextForKey()
 * puts the modifiers in a fixed order before the name from desktopShortcutKeyName(), which first
 * normalises the press with desktopKeyPressByKey(). A press whose key has no name gives an empty
 * text, whatever modifiers are held.
 */
#include "desktop/settings/DesktopShortcutText.h"

#include <array>

namespace nolk::desktop
{

namespace
{
struct NamedKey
{
    int keyCode;
    const char* name;
};

bool isPrintableAscii(juce::juce_wchar c)
{
    // Space (32) stays out because the table names it "SPACE"; DEL (127) has no glyph.
    return c >= 33 && c <= 126;
}
} // namespace

juce::KeyPress desktopKeyPressByKey(const juce::KeyPress& key)
{
    constexpr int controlDelete = 0x7F;
    const auto modifiers = key.getModifiers();
    if (key.getKeyCode() != controlDelete || !modifiers.isCtrlDown())
        return key;
    // The text character is 0, so naming falls back to the key code given here. The modifiers are
    // kept: with Ctrl and Shift the text becomes "CMND/CTRL+SHIFT+?".
    return juce::KeyPress(modifiers.isShiftDown() ? '?' : '8', modifiers, 0);
}

juce::String desktopShortcutKeyName(const juce::KeyPress& pressed)
{
    const auto key = desktopKeyPressByKey(pressed);
    const std::array<NamedKey, 10> namedKeys { {
        { juce::KeyPress::spaceKey, "SPACE" },
        { juce::KeyPress::tabKey, "TAB" },
        { juce::KeyPress::upKey, "UP" },
        { juce::KeyPress::downKey, "DOWN" },
        { juce::KeyPress::leftKey, "LEFT" },
        { juce::KeyPress::rightKey, "RIGHT" },
        { juce::KeyPress::homeKey, "HOME" },
        { juce::KeyPress::endKey, "END" },
        { juce::KeyPress::pageUpKey, "PAGE UP" },
        { juce::KeyPress::pageDownKey, "PAGE DOWN" },
    } };
    const int code = key.getKeyCode();
    for (const auto& named : namedKeys)
        if (code == named.keyCode)
            return named.name;

    const std::array<int, 12> functionKeys {
        juce::KeyPress::F1Key, juce::KeyPress::F2Key, juce::KeyPress::F3Key,   juce::KeyPress::F4Key,
        juce::KeyPress::F5Key, juce::KeyPress::F6Key, juce::KeyPress::F7Key,   juce::KeyPress::F8Key,
        juce::KeyPress::F9Key, juce::KeyPress::F10Key, juce::KeyPress::F11Key, juce::KeyPress::F12Key,
    };
    for (std::size_t i = 0; i < functionKeys.size(); ++i)
        if (code == functionKeys[i])
            return "F" + juce::String(static_cast<int>(i) + 1);

    // The typed character first: it tells "+" from "=" on the same key.
    juce::juce_wchar character = key.getTextCharacter();
    // Under Ctrl the text character can be a control code, such as 1 for Ctrl+A; the key code then
    // supplies the letter.
    if (!isPrintableAscii(character))
        character = static_cast<juce::juce_wchar>(code);
    // Return ends here: 13 is unprintable both as character and as key code.
    if (!isPrintableAscii(character))
        return {};
    if (character >= 'a' && character <= 'z')
        character = character - 'a' + 'A';
    return juce::String::charToString(character);
}

juce::String desktopShortcutTextForKey(const juce::KeyPress& key)
{
    const auto name = desktopShortcutKeyName(key);
    if (name.isEmpty())
        return {};
    const auto modifiers = key.getModifiers();
    juce::StringArray parts;
    // On this platform the command modifier is Ctrl, so a Ctrl press is written CMND/CTRL.
    if (modifiers.isCommandDown())
        parts.add("CMND/CTRL");
    else if (modifiers.isCtrlDown())
        parts.add("CTRL");
    if (modifiers.isAltDown())
        parts.add("ALT");
    // A "+" typed with Ctrl and Shift therefore reads "CMND/CTRL++".
    if (modifiers.isShiftDown() && name != "+")
        parts.add("SHIFT");
    parts.add(name);
    return parts.joinIntoString("+");
}

} // namespace nolk::desktop
