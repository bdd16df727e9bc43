/*
 * Turns a shortcut text into a JUCE key press. The text is normalised and split at "+", modifier
 * words are gathered into flags, and the remaining word is looked up as a key. A word without a
 * key code makes the whole text yield nothing, so no partial shortcut comes out.
 */
#include "desktop/shell/DesktopMenuShortcut.h"

#include <array>

namespace nolk::desktop
{
namespace
{
struct NamedKey
{
    const char* name;
    int keyCode;
};

// Expects a token already trimmed and in upper case, since names are compared exactly.
std::optional<int> keyCodeForToken(const juce::String& token)
{
    // JUCE defines these codes per platform as variables rather than compile-time constants, so
    // the tables are filled on first use.
    static const std::array<NamedKey, 10> namedKeys { {
        { "SPACE", juce::KeyPress::spaceKey },
        { "TAB", juce::KeyPress::tabKey },
        { "UP", juce::KeyPress::upKey },
        { "DOWN", juce::KeyPress::downKey },
        { "LEFT", juce::KeyPress::leftKey },
        { "RIGHT", juce::KeyPress::rightKey },
        { "HOME", juce::KeyPress::homeKey },
        { "END", juce::KeyPress::endKey },
        { "PAGE UP", juce::KeyPress::pageUpKey },
        { "PAGE DOWN", juce::KeyPress::pageDownKey },
    } };
    static const std::array<int, 12> functionKeys {
        juce::KeyPress::F1Key, juce::KeyPress::F2Key, juce::KeyPress::F3Key,  juce::KeyPress::F4Key,
        juce::KeyPress::F5Key, juce::KeyPress::F6Key, juce::KeyPress::F7Key,  juce::KeyPress::F8Key,
        juce::KeyPress::F9Key, juce::KeyPress::F10Key, juce::KeyPress::F11Key, juce::KeyPress::F12Key,
    };

    for (const auto& key : namedKeys)
        if (token == key.name)
            return key.keyCode;

    // The length test lets a plain "F" through to the single-character case below.
    if (token.length() > 1 && token.startsWithChar('F') && token.substring(1).containsOnly("0123456789"))
    {
        const auto number = token.substring(1).getIntValue();
        // "F5" gives 5 and so index 4. The length limit refuses forms such as "F012", whose value
        // alone would pass.
        if (number >= 1 && number <= 12 && token.length() <= 3)
            return functionKeys[static_cast<size_t>(number - 1)];
        return std::nullopt;
    }

    if (token.length() == 1)
        return static_cast<int>(juce::CharacterFunctions::toLowerCase(token[0]));
    return std::nullopt;
}
} // namespace

std::optional<juce::KeyPress> menuKeyPressForShortcutText(const juce::String& shortcutText)
{
    const auto text = shortcutText.trim().toUpperCase();
    if (text.isEmpty())
        return std::nullopt;

    juce::StringArray tokens;
    // Since "+" always splits, "CTRL++" leaves only "CTRL" once the empty pieces are removed, and
    // so has no key.
    tokens.addTokens(text, "+", {});
    tokens.trim();
    tokens.removeEmptyStrings();

    int modifiers = 0;
    juce::String keyToken;
    // "CMND/CTRL+SHIFT+S" sets the command and shift flags and leaves "S", which becomes the code
    // of 's'. Modifiers may come in any order; of several other words the last one counts.
    for (const auto& token : tokens)
    {
        if (token == "CMND/CTRL" || token == "CMD/CTRL" || token == "COMMAND")
            modifiers |= juce::ModifierKeys::commandModifier;
        else if (token == "CTRL" || token == "CONTROL")
            modifiers |= juce::ModifierKeys::ctrlModifier;
        else if (token == "ALT" || token == "OPTION")
            modifiers |= juce::ModifierKeys::altModifier;
        else if (token == "SHIFT")
            modifiers |= juce::ModifierKeys::shiftModifier;
        else
            keyToken = token;
    }

    // A text of modifiers alone leaves the token empty, which has no code either.
    const auto keyCode = keyCodeForToken(keyToken);
    if (!keyCode)
        return std::nullopt;
    // No text character: with Ctrl held the system reports a control character
    // as the text, and a key press with no text matches any.
    return juce::KeyPress(*keyCode, juce::ModifierKeys(modifiers), 0);
}

} // namespace nolk::desktop
