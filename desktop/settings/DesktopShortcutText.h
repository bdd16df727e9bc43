#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace nolk::desktop
{

// The key of a key press alone as a shortcut text's key name: "SPACE", "TAB", the arrows,
// "HOME", "END", "PAGE UP", "PAGE DOWN", "F1".."F12", or one printable ASCII character (letters
// upper-cased). Empty for a key without a name (Return, Escape, Backspace, Delete, F13 ...).
juce::String desktopShortcutKeyName(const juce::KeyPress& key);

// The key press as a shortcut text: "CMND/CTRL" (else "CTRL"), "ALT", "SHIFT" and the key name,
// joined with "+". SHIFT is left out of "+", which needs it to be typed. Empty when the key has
// no name.
juce::String desktopShortcutTextForKey(const juce::KeyPress& key);

} // namespace nolk::desktop
